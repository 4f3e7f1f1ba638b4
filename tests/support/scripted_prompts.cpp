/*
 * Answers the four prompts from one queue, whatever their kind. The Answer methods append to it
 * and return the object for chaining. Each prompt records its request and then takes the front
 * entry through Next, which insists on the matching type. A mismatch fails the running test but
 * still yields a cancel or dismiss result, so the code under test can carry on to its end.
 */
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvane::testing {
namespace {

using platform::MessageAnswer;
using platform::MessageButtons;

// Tells whether a box with these buttons could return this answer: kYes fits kYesNo but not
// kOkCancel.
bool Offers(MessageButtons buttons, MessageAnswer answer) {
  switch (buttons) {
  case MessageButtons::kOk:
    return answer == MessageAnswer::kOk;
  case MessageButtons::kOkCancel:
    return answer == MessageAnswer::kOk || answer == MessageAnswer::kCancel;
  case MessageButtons::kYesNo:
    return answer == MessageAnswer::kYes || answer == MessageAnswer::kNo;
  }
  return false;
}

} // namespace

ScriptedPrompts::~ScriptedPrompts() {
  // Entries that Next refused are still queued and are counted here as well.
  if (!answers_.empty()) {
    ADD_FAILURE() << answers_.size() << " scripted answer(s) left unused: a question the "
                  << "test expected was never asked";
  }
}

ScriptedPrompts& ScriptedPrompts::AnswerMessage(MessageAnswer answer) {
  answers_.emplace_back(answer);
  return *this;
}

ScriptedPrompts& ScriptedPrompts::AnswerPassword(std::optional<std::string> password) {
  // The wrapper struct keeps passwords and volume paths apart in the variant, as both are optional
  // strings.
  answers_.emplace_back(PasswordAnswer{std::move(password)});
  return *this;
}

ScriptedPrompts& ScriptedPrompts::AnswerRunningPrograms(platform::RunningProgramsChoice choice) {
  answers_.emplace_back(choice);
  return *this;
}

ScriptedPrompts& ScriptedPrompts::AnswerVolume(std::optional<std::string> path) {
  answers_.emplace_back(VolumeAnswer{std::move(path)});
  return *this;
}

// Defined here rather than in the header because only the prompts below instantiate it.
template <class T> std::optional<T> ScriptedPrompts::Next(const std::string& question) {
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected question, no answer scripted: " << question;
    return std::nullopt;
  }
  // The refused answer stays at the front, so a later question of its kind can still take it.
  if (!std::holds_alternative<T>(answers_.front())) {
    ADD_FAILURE() << "unexpected question, another kind of answer is scripted next: " << question;
    return std::nullopt;
  }
  T answer = std::get<T>(std::move(answers_.front()));
  answers_.pop_front();
  return answer;
}

MessageAnswer ScriptedPrompts::ShowMessage(const platform::MessageRequest& request) {
  // Recorded before the script is consulted, so Asked() also lists questions that fail the test.
  asked_.emplace_back(request);
  const std::optional<MessageAnswer> answer =
      Next<MessageAnswer>("message box \"" + request.caption + "\": " + request.text);
  if (!answer) return platform::DismissAnswer(request.buttons);
  // Next has already removed this answer, so it is not reported as unused too.
  if (!Offers(request.buttons, *answer)) {
    ADD_FAILURE() << "scripted answer is not a button of the box: " << request.text;
    return platform::DismissAnswer(request.buttons);
  }
  return *answer;
}

std::optional<std::string> ScriptedPrompts::AskPassword(const platform::PasswordRequest& request) {
  asked_.emplace_back(request);
  const std::optional<PasswordAnswer> answer =
      Next<PasswordAnswer>("password request \"" + request.caption + "\": " + request.label);
  // A scripted cancel and a failed Next both give nullopt; only the latter has failed the test.
  return answer ? answer->password : std::nullopt;
}

platform::RunningProgramsChoice
ScriptedPrompts::AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) {
  asked_.emplace_back(request);
  std::string titles;
  for (const std::string& title : request.windowTitles)
    titles += " \"" + title + "\"";
  const auto answer = Next<platform::RunningProgramsChoice>("running programs:" + titles);
  return answer.value_or(platform::RunningProgramsChoice::kCancel);
}

std::optional<std::string> ScriptedPrompts::AskForVolume(const platform::VolumeRequest& request) {
  asked_.emplace_back(request);
  const std::optional<VolumeAnswer> answer =
      Next<VolumeAnswer>("volume " + std::to_string(request.volumeNumber) + " at " + request.path);
  return answer ? answer->path : std::nullopt;
}

} // namespace corvane::testing
