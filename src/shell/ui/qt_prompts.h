#pragma once

// The questions to the user as dialogs: message boxes, the password prompt
// `Tpasswordform1`, the running-programs dialog `TForm5` and the volume requests. Used
// whenever the program has a display.

#include "platform/prompts.h"

namespace corvane::shell::ui {

class QtPrompts final : public platform::Prompts {
public:
  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override;
  std::optional<std::string> AskPassword(const platform::PasswordRequest& request) override;
  platform::RunningProgramsChoice
  AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) override;
  std::optional<std::string> AskForVolume(const platform::VolumeRequest& request) override;
};

} // namespace corvane::shell::ui
