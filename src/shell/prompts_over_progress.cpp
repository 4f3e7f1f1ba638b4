/*
 * Wraps another set of prompts: each question first clears the progress line, then goes to the
 * wrapped object, whose answer is returned unchanged.
 */
#include "shell/prompts_over_progress.h"

#include "shell/terminal_progress.h"

namespace corvane::shell {

void PromptsOverProgress::ClearLine() {
  // Without a line set, the question is simply passed on.
  if (line_ != nullptr) line_->Clear();
}

platform::MessageAnswer PromptsOverProgress::ShowMessage(const platform::MessageRequest& request) {
  ClearLine();
  return prompts_->ShowMessage(request);
}

std::optional<std::string>
PromptsOverProgress::AskPassword(const platform::PasswordRequest& request) {
  ClearLine();
  return prompts_->AskPassword(request);
}

platform::RunningProgramsChoice
PromptsOverProgress::AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) {
  // Clearing must come first, as the call below returns only with the answer.
  ClearLine();
  return prompts_->AskAboutRunningPrograms(request);
}

std::optional<std::string>
PromptsOverProgress::AskForVolume(const platform::VolumeRequest& request) {
  ClearLine();
  return prompts_->AskForVolume(request);
}

} // namespace corvane::shell
