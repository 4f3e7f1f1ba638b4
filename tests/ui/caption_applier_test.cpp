/*
 * Checks how ApplyCaptions puts the texts of a language file on a window's controls. Each test
 * builds a small widget tree whose object names match the keys of an ini section named after the
 * window, applies the captions and reads the controls back. CaptionsOf makes the caption source
 * from literal text, and Add creates the named controls. The tests cover the choice of section,
 * the font size adjustment and the source for an unreadable file.
 */
#include "shell/ui/caption_applier.h"

#include <fstream>
#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "support/temp_folder.h"

namespace corvane::shell::ui {
namespace {

using testing::TempFolder;

CaptionSource CaptionsOf(const TempFolder& folder, const char* text) {
  const std::filesystem::path file = folder.path() / "Test.lng";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // IniFile opens it. Another call with the same folder would overwrite the file.
  std::ofstream(file) << text;
  return CaptionSource::FromFile(platform::IniFile(file));
}

// The parent must already have a layout, as its pointer is used unchecked. The parent also owns
// the control, so the returned pointer is valid only as long as the window.
template <class Control> Control* Add(QWidget& parent, const char* name) {
  auto* control = new Control(&parent);
  control->setObjectName(name);
  parent.layout()->addWidget(control);
  return control;
}

TEST(CaptionApplierTest, EachKindOfControlTakesItsCaptionFromItsOwnWindowsSection) {
  TempFolder folder;
  const CaptionSource captions = CaptionsOf(folder, "[Form1]\n"
                                                    "Form1=Main\n"
                                                    "Button1=Go\n"
                                                    "Label1=Name:\n"
                                                    "CheckBox1=Ticked\n"
                                                    "GroupBox1=\" Group \"\n"
                                                    "TabSheet1=First\n"
                                                    "Edit1=not a caption\n"
                                                    "[Form9]\n"
                                                    "Button1=Dialog's\n");
  // Declared before its controls and kept on the stack; its destructor deletes them all, the
  // dialog included.
  QWidget window;
  window.setObjectName("Form1");
  window.setLayout(new QVBoxLayout);
  QPushButton* button = Add<QPushButton>(window, "Button1");
  QLabel* label = Add<QLabel>(window, "Label1");
  QCheckBox* check = Add<QCheckBox>(window, "CheckBox1");
  QGroupBox* group = Add<QGroupBox>(window, "GroupBox1");
  QLineEdit* edit = Add<QLineEdit>(window, "Edit1");
  // Edit1 has an entry in the file too, so this text shows that an input field is left alone.
  edit->setText("typed");
  QTabWidget* tabs = Add<QTabWidget>(window, "PageControl1");
  auto* page = new QWidget;
  // The page carries the name, but its caption is expected on the tab.
  page->setObjectName("TabSheet1");
  tabs->addTab(page, "design");
  // A dialog owned by the main window keeps the captions of its own section.
  auto* dialog = new QDialog(&window);
  dialog->setObjectName("Form9");
  auto* dialogButton = new QPushButton("design", dialog);
  // The same name as the main window's button: getting "Go" or "Dialog's" here would mean that
  // ApplyCaptions had gone into the dialog.
  dialogButton->setObjectName("Button1");

  ApplyCaptions(window, captions);

  EXPECT_EQ(window.windowTitle(), "Main");
  EXPECT_EQ(button->text(), "Go");
  EXPECT_EQ(label->text(), "Name:");
  EXPECT_EQ(check->text(), "Ticked");
  // The quotes in the file keep the outer spaces, which the title must still have.
  EXPECT_EQ(group->title(), " Group ");
  EXPECT_EQ(tabs->tabText(0), "First");
  EXPECT_EQ(edit->text(), "typed");
  EXPECT_EQ(dialogButton->text(), "design");
}

TEST(CaptionApplierTest, SmallFontsGrowOnceForAnotherCharacterSetAndShrinkBackForTheDefault) {
  TempFolder folder;
  const CaptionSource russian =
      CaptionsOf(folder, "[Language]\nLanguage=Russian\n[Form1]\nLabel1=A\nLabel2=B\n");
  QWidget window;
  window.setObjectName("Form1");
  window.setLayout(new QVBoxLayout);
  QLabel* small = Add<QLabel>(window, "Label1");
  QFont smallFont = small->font();
  smallFont.setPointSize(8);
  small->setFont(smallFont);
  QLabel* large = Add<QLabel>(window, "Label2");
  QFont largeFont = large->font();
  largeFont.setPointSize(12);
  large->setFont(largeFont);

  ApplyCaptions(window, russian);
  // The second pass must not enlarge the font again: 8 points become 9 on the first and stay 9,
  // while 12 points never change.
  ApplyCaptions(window, russian);
  EXPECT_EQ(small->font().pointSize(), 9);
  EXPECT_EQ(large->font().pointSize(), 12);

  // A folder of its own, so that the Russian file is not overwritten.
  TempFolder other;
  ApplyCaptions(window, CaptionsOf(other, "[Language]\nLanguage=English\n[Form1]\nLabel1=A\n"));
  // Back from 9 to the original 8, so the enlargement is undone rather than kept.
  EXPECT_EQ(small->font().pointSize(), 8);
}

TEST(CaptionApplierTest, AnUnreadableFileShowsErrorOnEveryCaptionedControl) {
  QWidget window;
  window.setObjectName("Form2");
  window.setLayout(new QVBoxLayout);
  QPushButton* button = Add<QPushButton>(window, "Button1");
  // This source needs no file; the button has no text before, so "ERROR" can only come from this
  // call.
  ApplyCaptions(window, CaptionSource::Unreadable());
  EXPECT_EQ(button->text(), "ERROR");
}

} // namespace
} // namespace corvane::shell::ui
