#pragma once

// Prompts answered from a script, for tests of code that asks the user. The test queues
// the answers in the order the questions should come; every question asked is recorded.
// A question that the script does not expect next, or an answer left unused when the
// object goes away, fails the running test.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/prompts.h"

namespace corvane::testing {

using AskedQuestion = std::variant<platform::MessageRequest, platform::PasswordRequest,
                                   platform::RunningProgramsRequest, platform::VolumeRequest>;

class ScriptedPrompts final : public platform::Prompts {
public:
  ScriptedPrompts() = default;
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;
  ~ScriptedPrompts() override;

  // The answer must be one of the box's buttons.
  ScriptedPrompts& AnswerMessage(platform::MessageAnswer answer);
  // nullopt cancels.
  ScriptedPrompts& AnswerPassword(std::optional<std::string> password);
  ScriptedPrompts& AnswerRunningPrograms(platform::RunningProgramsChoice choice);
  // nullopt cancels; otherwise the path to go on with.
  ScriptedPrompts& AnswerVolume(std::optional<std::string> path);

  const std::vector<AskedQuestion>& Asked() const { return asked_; }
  std::size_t UnusedAnswers() const { return answers_.size(); }

  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override;
  std::optional<std::string> AskPassword(const platform::PasswordRequest& request) override;
  platform::RunningProgramsChoice
  AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) override;
  std::optional<std::string> AskForVolume(const platform::VolumeRequest& request) override;

private:
  struct PasswordAnswer {
    std::optional<std::string> password;
  };
  struct VolumeAnswer {
    std::optional<std::string> path;
  };
  using Answer = std::variant<platform::MessageAnswer, PasswordAnswer,
                              platform::RunningProgramsChoice, VolumeAnswer>;

  // The next answer when it is of the kind asked; otherwise the test fails and nullopt
  // tells the caller to give the prompt's cancel answer.
  template <class T> std::optional<T> Next(const std::string& question);

  std::deque<Answer> answers_;
  std::vector<AskedQuestion> asked_;
};

} // namespace corvane::testing
