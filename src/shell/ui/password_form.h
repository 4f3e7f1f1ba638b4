#pragma once

// The password prompt `Tpasswordform1`, opened when an archive needs a password that the
// job does not know yet: a label, a masked field and OK.

#include <optional>
#include <string>

#include <QDialog>

#include "platform/prompts.h"
#include "shell/caption_source.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::shell::ui {

class Tpasswordform1 : public QDialog {
  Q_OBJECT
public:
  // The request's caption and label win over the language's captions when they are given.
  Tpasswordform1(const platform::PasswordRequest& request, const CaptionSource* captions,
                 QWidget* parent = nullptr);

  // Shows the prompt modally: the text typed on OK (empty is an answer), nothing when the
  // prompt was closed any other way.
  std::optional<std::string> Ask();

private:
  QLabel* label1_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QPushButton* button1_ = nullptr;
};

} // namespace corvane::shell::ui
