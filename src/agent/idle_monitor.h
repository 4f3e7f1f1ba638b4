#pragma once

// The agent's one object: counts the timer's ticks, and from the thirteenth on compares
// the schedule with the clock at every tick. When a backup is due it starts the main
// program with "/auto" from the agent's own folder and moves "LastBackupDate" on; when a
// schedule value is gone it asks the agent to stop.
//
// The registry is kept for the agent's whole run: it loads the user's hive again only
// when the file changed, so an idle check costs a few file-status calls, not a parse.
//
// The main program is never started twice for one due moment. The new "LastBackupDate"
// is written under the registry lock taken before the start, so that a refused write
// (Wine holding the hives) means no start; and when the write fails after a start, the
// moment is kept in memory and written at the next checks before anything else is done.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agent/due_check.h"
#include "archive/message_source.h"
#include "platform/program_files.h"
#include "platform/program_start.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "platform/result.h"

namespace corvane::agent {

// How often a failure's error box comes: at every check while the failure lasts (a box
// the user closes, which blocks the agent meanwhile), or once until something else
// happens (a line on standard error, which nobody closes).
enum class ErrorRepeat { kEveryCheck, kOncePerFailure };

inline constexpr int kWaitingTicks = 12;
inline constexpr std::string_view kErrorCaption = "Error!";
inline constexpr std::string_view kHourlyStartFailed = "Auto Backup: Brindle not found!";
inline constexpr std::string_view kStartFailed = "Auto Backup: Corvane File not found!";

// The failures to record a backup's moment, by message key with the English wording for a
// language file that lacks the key; the reason follows the text.
struct AgentMessage {
  std::string_view key;
  std::string_view english;
};
inline constexpr AgentMessage kPendingNotRecorded{
    "MessageAgentNotRecorded", "Auto Backup: the last backup's time cannot be recorded, so no "
                               "further backup is started until it is: "};
inline constexpr AgentMessage kDueNotStarted{
    "MessageAgentDueNotStarted", "Auto Backup: a backup is due but is not started, since the "
                                 "time of the next one cannot be recorded now: "};
inline constexpr AgentMessage kStartedNotRecorded{
    "MessageAgentStartedNotRecorded",
    "Auto Backup: the backup was started, but the time of the next one cannot be recorded: "};

class IdleMonitor {
public:
  // The current date-time value.
  using Clock = std::function<double()>;
  // Starts a program with a Windows parameter string.
  using Starter = std::function<platform::StartOutcome(const std::filesystem::path& program,
                                                       std::string_view parameters)>;

  enum class Outcome {
    kWaiting,     // one of the first ticks: nothing checked
    kStopped,     // a schedule value is missing: the agent ends
    kNotDue,      //
    kStarted,     // the main program started and "LastBackupDate" moved on
    kStartFailed, // the main program could not be started; the schedule stays
    kNotRecorded, // "LastBackupDate" could not be written, so nothing was started
    kUnreadable,  // a schedule value could not be read
  };

  // The registry, prompts and messages must outlive the monitor. Without messages (the
  // language files) the texts are the English ones.
  IdleMonitor(platform::Registry& registry, platform::ProgramFiles programFiles,
              platform::Prompts& prompts, ErrorRepeat repeat, Clock clock, Starter starter,
              const archive::MessageSource* messages = nullptr);

  // One timer tick.
  Outcome OnTimer();
  // The schedule's check at the clock's current moment.
  Outcome Check();

  bool stopped() const { return stopped_; }
  int ticks() const { return ticks_; }

private:
  struct Schedule {
    double last = 0;
    int32_t period = 0;
    int32_t interval = 0;
  };
  // The four values, or nothing when one is missing.
  platform::Result<std::optional<Schedule>> ReadSchedule() const;
  // Starts the main program for a due backup and records the new moment.
  Outcome StartDueBackup(double now);
  // Writes a moment that a start already used but that could not be written then.
  platform::Status RecordPending();
  Outcome Fail(Outcome outcome, std::string text);
  // A failure to record a moment: the message, then why (Wine holding the hives, in the
  // language's words, or the registry's own error).
  std::string NotRecordedText(const AgentMessage& message, const platform::Error& error) const;
  std::string Text(std::string_view key, std::string_view english) const;

  platform::Registry& registry_;
  platform::RegistryKey settingsKey_;
  platform::ProgramFiles programFiles_;
  platform::Prompts& prompts_;
  ErrorRepeat repeat_;
  Clock clock_;
  Starter starter_;
  const archive::MessageSource* messages_;

  int ticks_ = 0;
  bool stopped_ = false;
  std::optional<double> pendingLast_;
  // The text of the failure last shown, until a check succeeds or another failure comes.
  std::optional<std::string> shownFailure_;
};

} // namespace corvane::agent
