#pragma once

// The agent only ever shows errors: it asks no password, no volume and nothing about
// running programs, so each of those takes its cancel answer. Its error outputs differ
// only in where a message goes.

#include "platform/prompts.h"

namespace corvane::agent {

class MessageOnlyPrompts : public platform::Prompts {
public:
  std::optional<std::string> AskPassword(const platform::PasswordRequest&) final {
    return std::nullopt;
  }
  platform::RunningProgramsChoice
  AskAboutRunningPrograms(const platform::RunningProgramsRequest&) final {
    return platform::RunningProgramsChoice::kCancel;
  }
  std::optional<std::string> AskForVolume(const platform::VolumeRequest&) final {
    return std::nullopt;
  }
};

} // namespace corvane::agent
