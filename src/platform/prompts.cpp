/*
 * Chooses who answers the program's questions, trying the caller's dialogs, then the terminal,
 * then fixed answers that return at once without asking.
 */
#include "platform/prompts.h"

#include <utility>

namespace corvane::platform {
namespace {

class UnattendedPrompts final : public Prompts {
public:
  MessageAnswer ShowMessage(const MessageRequest& request) override {
    return DismissAnswer(request.buttons);
  }

  std::optional<std::string> AskPassword(const PasswordRequest&) override { return std::nullopt; }

  RunningProgramsChoice AskAboutRunningPrograms(const RunningProgramsRequest&) override {
    return RunningProgramsChoice::kCancel;
  }

  std::optional<std::string> AskForVolume(const VolumeRequest& request) override {
    // A caller that repeats this request gets the same path again at once, so a retry loop must
    // check CanAskUser to end.
    if (request.direction == VolumeDirection::kWriting) return request.path;
    return std::nullopt;
  }

  bool CanAskUser() const override { return false; }
};

} // namespace

MessageAnswer DismissAnswer(MessageButtons buttons) {
  switch (buttons) {
  case MessageButtons::kOk:
    return MessageAnswer::kOk;
  case MessageButtons::kOkCancel:
    return MessageAnswer::kCancel;
  case MessageButtons::kYesNo:
    return MessageAnswer::kNo;
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return MessageAnswer::kCancel;
}

bool Prompts::Confirm(const std::string& text, const std::string& caption) {
  // End of input at the terminal and the unattended answers both give kNo here, so an unanswered
  // question counts as false.
  return ShowMessage({text, caption, MessageButtons::kYesNo, MessageIcon::kQuestion}) ==
         MessageAnswer::kYes;
}

std::unique_ptr<Prompts> MakeUnattendedPrompts() {
  return std::make_unique<UnattendedPrompts>();
}

std::unique_ptr<Prompts> MakePrompts(std::unique_ptr<Prompts> displayPrompts) {
  if (displayPrompts) return displayPrompts;
  Result<std::unique_ptr<Prompts>> terminal = MakeTerminalPrompts();
  // A unique_ptr cannot be copied, hence the move; on an error its text is dropped and the
  // unattended answers take over.
  if (terminal) return std::move(terminal).value();
  return MakeUnattendedPrompts();
}

} // namespace corvane::platform
