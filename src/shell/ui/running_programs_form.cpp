/*
 * Shows the window titles from the request and returns which of three choices the user made. Each
 * visible button passes its answer to Choose, which stores it and closes the dialog; Ask reads
 * choice_ once exec() has returned, so the answer must be stored before closing.
 */
#include "shell/ui/running_programs_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::shell::ui {
TForm5::TForm5(const platform::RunningProgramsRequest& request, const CaptionSource* captions,
               QWidget* parent)
    : PromptDialog("Form5", parent) {
  auto* layout = new QVBoxLayout(this);

  auto* label1 = new QLabel(this);
  label1->setObjectName("Label1");
  QFont bold = label1->font();
  bold.setBold(true);
  label1->setFont(bold);
  layout->addWidget(label1);

  listBox1_ = new QListWidget(this);
  listBox1_->setObjectName("ListBox1");
  listBox1_->setSelectionMode(QAbstractItemView::NoSelection);
  for (const std::string& title : request.windowTitles)
    listBox1_->addItem(QString::fromStdString(title));
  layout->addWidget(listBox1_);

  auto* row = new QHBoxLayout;
  row->addStretch();
  const auto addButton = [&](const char* name) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    // With auto-default off, Enter goes to button1 even while another button has the focus.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
  };
  QPushButton* button1 = addButton("Button1");
  // Waiting a while is no choice the guard offers; the button stays for the language
  // files' sake, hidden.
  QPushButton* button2 = addButton("Button2");
  button2->hide();
  QPushButton* button3 = addButton("Button3");
  QPushButton* button4 = addButton("Button4");
  button1->setDefault(true);
  layout->addLayout(row);

  using platform::RunningProgramsChoice;
  connect(button1, &QPushButton::clicked, this,
          [this] { Choose(RunningProgramsChoice::kCheckAgain); });
  connect(button3, &QPushButton::clicked, this,
          [this] { Choose(RunningProgramsChoice::kCloseAll); });
  connect(button4, &QPushButton::clicked, this, [this] { Choose(RunningProgramsChoice::kCancel); });

  // The language's captions come first, and the non-empty texts of the request then replace them;
  // the other way round the request's wording would be lost.
  ShowCaptions(captions, request.caption);
  SetTextWhenGiven(*label1, request.label);
  SetTextWhenGiven(*button1, request.checkAgainCaption);
  SetTextWhenGiven(*button3, request.closeAllCaption);
  SetTextWhenGiven(*button4, request.cancelCaption);
}

platform::RunningProgramsChoice TForm5::Ask() {
  // Clears the answer of an earlier run, and cancel is what remains if the dialog ends without a
  // choice.
  choice_ = platform::RunningProgramsChoice::kCancel;
  exec();
  return choice_;
}

void TForm5::Choose(platform::RunningProgramsChoice choice) {
  choice_ = choice;
  QDialog::accept();
}

// Escape and the title bar's close button arrive here, so both count as cancelling.
void TForm5::reject() {
  choice_ = platform::RunningProgramsChoice::kCancel;
  QDialog::reject();
}

} // namespace corvane::shell::ui
