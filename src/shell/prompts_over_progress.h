#pragma once

// The program's prompts with the terminal's progress line taken away before each
// question. A password or volume request during a command-line job asks on the same
// terminal that the line is drawn on; without this, the question would be written into
// the middle of the line.

#include <memory>

#include "platform/prompts.h"

namespace corvane::shell {

class TerminalProgress;

class PromptsOverProgress final : public platform::Prompts {
public:
  explicit PromptsOverProgress(std::unique_ptr<platform::Prompts> prompts)
      : prompts_(std::move(prompts)) {}

  // The line drawn while a job runs; nullptr when none is. It must outlive its use.
  void SetLine(TerminalProgress* line) { line_ = line; }

  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override;
  std::optional<std::string> AskPassword(const platform::PasswordRequest& request) override;
  platform::RunningProgramsChoice
  AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) override;
  std::optional<std::string> AskForVolume(const platform::VolumeRequest& request) override;
  bool CanAskUser() const override { return prompts_->CanAskUser(); }

private:
  void ClearLine();

  std::unique_ptr<platform::Prompts> prompts_;
  TerminalProgress* line_ = nullptr;
};

} // namespace corvane::shell
