// Qt's own texts in the language in force: the buttons of message boxes and the captions
// of the file dialog, which Qt otherwise writes in English in a German window.

#include "shell/ui/standard_texts.h"

#include <gtest/gtest.h>

#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTreeView>

#include "modal_driver.h"
#include "program_fixture.h"
#include "shell/ui/qt_prompts.h"

namespace corvane::shell::ui {
namespace {

using platform::MessageAnswer;
using platform::MessageButtons;

class StandardTextsTest : public ProgramTest {
protected:
  StandardTextsTest() { InstallStandardTexts(Context()); }
  // The texts follow this test's context only: the next test has a context of its own.
  ~StandardTextsTest() override {
    for (StandardTexts* texts : qApp->findChildren<StandardTexts*>(Qt::FindDirectChildrenOnly)) {
      QCoreApplication::removeTranslator(texts);
      delete texts;
    }
  }

  // The captions of a message box's buttons, as a question with these buttons shows them.
  std::set<QString> ButtonTexts(MessageButtons buttons) {
    std::set<QString> texts;
    ModalDriver driver;
    driver.When<QMessageBox>("read the buttons", [&texts](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons())
        texts.insert(button->text());
      box.reject();
    });
    QtPrompts prompts;
    (void)prompts.ShowMessage({"Text", "Caption", buttons, platform::MessageIcon::kQuestion});
    return texts;
  }
};

TEST_F(StandardTextsTest, MessageBoxButtonsSpeakTheLanguage) {
  struct Case {
    const char* language;
    std::set<QString> yesNo;
    std::set<QString> okCancel;
  };
  const Case cases[] = {{"English", {"&Yes", "&No"}, {"OK", "Cancel"}},
                        {"Deutsch", {"&Ja", "&Nein"}, {"OK", "Abbrechen"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Context().Languages().ChangeLanguage(c.language);
    EXPECT_EQ(ButtonTexts(MessageButtons::kYesNo), c.yesNo);
    EXPECT_EQ(ButtonTexts(MessageButtons::kOkCancel), c.okCancel);
  }
}

// Every caption of the save dialog that Qt writes itself is German: no label, button,
// tool tip or column heading keeps Qt's English.
TEST_F(StandardTextsTest, TheSaveDialogSpeaksGerman) {
  Context().Languages().ChangeLanguage("Deutsch");
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDirectory(QString::fromStdString(prefixRoot_.string()));
  dialog.show();
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->isVisible()) texts << label->text();
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    texts << button->text() << button->toolTip();
  }
  const QTreeView& details = *dialog.findChild<QTreeView*>("treeView");
  for (int column = 0; column < details.model()->columnCount(); ++column)
    texts << details.model()->headerData(column, Qt::Horizontal).toString();
  const QStringList english = {
      "Look in:", "File &name:",      "Files of type:",    "&Save",     "Cancel",      "Back",
      "Forward",  "Parent Directory", "Create New Folder", "List View", "Detail View", "Size",
      "Type",     "Date Modified"};
  for (const QString& text : texts)
    EXPECT_FALSE(english.contains(text)) << text.toStdString();
  EXPECT_TRUE(texts.contains("Suchen in:")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("&Speichern")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Abbrechen")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Geändert am")) << texts.join('|').toStdString();
}

} // namespace
} // namespace corvane::shell::ui
