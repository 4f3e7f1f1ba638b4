#pragma once

// The password prompt `Tpasswordform1`, opened when an archive needs a password that the
// job does not know yet: a label, a masked field, OK and Cancel.

#include <optional>
#include <string>

#include "platform/prompts.h"
#include "shell/ui/prompt_dialog.h"

class QLineEdit;

namespace corvane::shell::ui {

class Tpasswordform1 : public PromptDialog {
  Q_OBJECT
public:
  // The request's caption and label win over the language's captions when they are given.
  Tpasswordform1(const platform::PasswordRequest& request, const CaptionSource* captions,
                 QWidget* parent = nullptr);

  // Shows the prompt modally: the text typed on OK (empty is an answer), nothing when the
  // prompt was closed any other way.
  std::optional<std::string> Ask();

private:
  QLineEdit* edit1_ = nullptr;
};

} // namespace corvane::shell::ui
