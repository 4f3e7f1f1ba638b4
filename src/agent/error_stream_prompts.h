#pragma once

// The agent's error boxes when nobody can be shown a box: each becomes one line on
// standard error, which the desktop session keeps in its log. The agent asks nothing
// else, so every other prompt takes its cancel answer.

#include <ostream>

#include "platform/prompts.h"

namespace corvane::agent {

class ErrorStreamPrompts final : public platform::Prompts {
public:
  explicit ErrorStreamPrompts(std::ostream& stream) : stream_(stream) {}

  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override;
  std::optional<std::string> AskPassword(const platform::PasswordRequest&) override {
    return std::nullopt;
  }
  platform::RunningProgramsChoice
  AskAboutRunningPrograms(const platform::RunningProgramsRequest&) override {
    return platform::RunningProgramsChoice::kCancel;
  }
  std::optional<std::string> AskForVolume(const platform::VolumeRequest&) override {
    return std::nullopt;
  }

private:
  std::ostream& stream_;
};

} // namespace corvane::agent
