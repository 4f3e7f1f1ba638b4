#include "shell/ui/password_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::shell::ui {

Tpasswordform1::Tpasswordform1(const platform::PasswordRequest& request,
                               const CaptionSource* captions, QWidget* parent)
    : PromptDialog("passwordform1", parent) {
  auto* layout = new QVBoxLayout(this);
  // The dialog opens at the size its texts need and may be made larger, never smaller.
  layout->setSizeConstraint(QLayout::SetMinimumSize);

  auto* label1 = new QLabel(this);
  label1->setObjectName("Label1");
  layout->addWidget(label1);

  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setEchoMode(QLineEdit::Password);
  // The mask shows one star per character typed.
  edit1_->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
  edit1_->setMinimumWidth(240);
  label1->setBuddy(edit1_);
  layout->addWidget(edit1_);

  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* button1 = new QPushButton(this);
  button1->setObjectName("Button1");
  button1->setDefault(true);
  row->addWidget(button1);
  // Every question may be declined: "Cancel" (and Escape) answers nothing, and the job
  // then stops as it does for a wrong password.
  auto* button2 = new QPushButton(this);
  button2->setObjectName("Button2");
  button2->setAutoDefault(false);
  button2->setText("Cancel");
  row->addWidget(button2);
  layout->addLayout(row);
  connect(button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(button2, &QPushButton::clicked, this, &QDialog::reject);

  ShowCaptions(captions, request.caption);
  SetTextWhenGiven(*label1, request.label);
}

std::optional<std::string> Tpasswordform1::Ask() {
  // Clearing first keeps text from an earlier call out of the next answer, should one form be
  // asked twice.
  edit1_->clear();
  edit1_->setFocus();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return edit1_->text().toStdString();
}

} // namespace corvane::shell::ui
