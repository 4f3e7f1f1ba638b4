#include "shell/ui/password_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/caption_applier.h"

namespace corvane::shell::ui {

Tpasswordform1::Tpasswordform1(const platform::PasswordRequest& request,
                               const CaptionSource* captions, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("passwordform1");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  layout->addWidget(label1_);

  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setEchoMode(QLineEdit::Password);
  // The mask shows one star per character typed.
  edit1_->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
  edit1_->setMinimumWidth(240);
  label1_->setBuddy(edit1_);
  layout->addWidget(edit1_);

  auto* row = new QHBoxLayout;
  row->addStretch();
  button1_ = new QPushButton(this);
  button1_->setObjectName("Button1");
  button1_->setDefault(true);
  row->addWidget(button1_);
  layout->addLayout(row);
  connect(button1_, &QPushButton::clicked, this, &QDialog::accept);

  if (captions != nullptr) ApplyCaptions(*this, *captions);
  if (!request.caption.empty()) setWindowTitle(QString::fromStdString(request.caption));
  if (!request.label.empty()) label1_->setText(QString::fromStdString(request.label));
}

std::optional<std::string> Tpasswordform1::Ask() {
  edit1_->clear();
  edit1_->setFocus();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return edit1_->text().toStdString();
}

} // namespace corvane::shell::ui
