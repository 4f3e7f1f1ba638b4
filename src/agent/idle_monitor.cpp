/*
 * Turns timer ticks into checks of the stored schedule and starts the main program when a backup
 * is due. Once the waiting ticks are used up, each tick runs Check, which first writes any moment
 * still owed from an earlier start, then reads the schedule and passes a due one to
 * StartDueBackup. That method decides again inside a registry batch, starts the program and
 * records the new moment. Failures go through Fail, which remembers the last text shown.
 */
#include "agent/idle_monitor.h"

#include "settings/schedule.h"
#include "settings/setting_values.h"
#include "settings/settings_store.h"

namespace corvane::agent {
namespace {

constexpr std::string_view kMainProgram = "Corvane.exe";
constexpr std::string_view kAutoParameters = "\"/auto\"";

} // namespace

IdleMonitor::IdleMonitor(platform::Registry& registry, platform::ProgramFiles programFiles,
                         platform::Prompts& prompts, ErrorRepeat repeat, Clock clock,
                         Starter starter, const archive::MessageSource* messages)
    : registry_(registry), settingsKey_(registry.Key(platform::RootKey::kCurrentUser,
                                                     settings::SettingsStore::kKeyPath)),
      programFiles_(std::move(programFiles)), prompts_(prompts), repeat_(repeat),
      clock_(std::move(clock)), starter_(std::move(starter)), messages_(messages) {}

IdleMonitor::Outcome IdleMonitor::OnTimer() {
  if (ticks_ < kWaitingTicks) {
    ++ticks_;
    return Outcome::kWaiting;
  }
  return Check();
}

// Gives an error when a value cannot be read and an empty optional when one is missing. All four
// reads are tested for errors first, because a missing value stops the agent for good and a failed
// read must not.
platform::Result<std::optional<IdleMonitor::Schedule>> IdleMonitor::ReadSchedule() const {
  platform::Result<std::optional<double>> last =
      settings::ReadDateTime(settingsKey_, settings::kLastBackupDate);
  if (!last) return last.error();
  // The time of day plays no part here, but the schedule is incomplete without it.
  platform::Result<std::optional<double>> time = settings::ReadDateTime(settingsKey_, "BackupTime");
  if (!time) return time.error();
  platform::Result<std::optional<uint32_t>> period = settingsKey_.ReadDword("BackupPeriod");
  if (!period) return period.error();
  platform::Result<std::optional<uint32_t>> interval = settingsKey_.ReadDword("BackupInterval");
  if (!interval) return interval.error();
  if (!*last || !*time || !*period || !*interval) return std::optional<Schedule>();
  // A stored 0xFFFFFFFF becomes -1 here: as an interval it counts as 1, as a period it is never
  // due.
  return std::optional<Schedule>(
      Schedule{**last, static_cast<int32_t>(**period), static_cast<int32_t>(**interval)});
}

IdleMonitor::Outcome IdleMonitor::Check() {
  // Until this moment is written, the registry still holds the old one, which would be due again
  // and start a second backup. So a failure here ends the check.
  if (pendingLast_) {
    if (platform::Status recorded = RecordPending(); !recorded) {
      return Fail(Outcome::kNotRecorded, NotRecordedText(kPendingNotRecorded, recorded.error()));
    }
  }
  platform::Result<std::optional<Schedule>> schedule = ReadSchedule();
  if (!schedule) return Fail(Outcome::kUnreadable, "Auto Backup: " + schedule.message());
  if (!*schedule) {
    stopped_ = true;
    return Outcome::kStopped;
  }
  const double now = clock_();
  if (!CheckDue((*schedule)->last, (*schedule)->period, (*schedule)->interval, now).due) {
    // Forgetting the failure lets the same text be shown again if the trouble returns later, even
    // when each failure is reported once.
    shownFailure_.reset();
    return Outcome::kNotDue;
  }
  return StartDueBackup(now);
}

IdleMonitor::Outcome IdleMonitor::StartDueBackup(double now) {
  std::string failure;
  Outcome outcome = Outcome::kStarted;
  int32_t period = 0;
  {
    // The lock is held from before the start until the new moment is written, and is let
    // go before any error box, which may wait for the user.
    platform::Result<platform::RegistryBatch> batch = registry_.BeginBatch();
    // Without the batch nothing is started, and the next tick tries again.
    if (!batch) {
      return Fail(Outcome::kNotRecorded, NotRecordedText(kDueNotStarted, batch.error()));
    }
    // The main program may have saved a new schedule since the values were read.
    platform::Result<std::optional<Schedule>> schedule = ReadSchedule();
    if (!schedule) return Fail(Outcome::kUnreadable, "Auto Backup: " + schedule.message());
    if (!*schedule) {
      stopped_ = true;
      return Outcome::kStopped;
    }
    const Schedule& current = **schedule;
    period = current.period;
    // Uses the same `now` as the first check, but the values read under the lock. With a daily
    // schedule, a last moment of 100.5 and a `now` of 103.75, three whole days have passed, so one
    // backup starts and nextLast is 103.5.
    const DueCheck due = CheckDue(current.last, current.period, current.interval, now);
    if (!due.due) return Outcome::kNotDue;

    // The start comes before the write: if it fails, the stored moment stays as it is and the
    // backup remains due at the next tick.
    const platform::StartOutcome started =
        starter_(programFiles_.PathOf(kMainProgram), kAutoParameters);
    if (!started.ok()) {
      outcome = Outcome::kStartFailed;
    } else {
      platform::Status written =
          settings::WriteDateTime(settingsKey_, settings::kLastBackupDate, due.nextLast);
      if (written) written = batch->Commit();
      if (!written) {
        // The program is already running, so the moment is kept in memory for RecordPending to
        // write at a later tick.
        pendingLast_ = due.nextLast;
        failure = NotRecordedText(kStartedNotRecorded, written.error());
      }
    }
  }
  if (outcome == Outcome::kStartFailed) {
    return Fail(outcome, std::string(period == 0 ? kHourlyStartFailed : kStartFailed));
  }
  if (!failure.empty()) {
    // The result of Fail is dropped because the backup did start, and the caller is told so.
    Fail(Outcome::kNotRecorded, failure);
    return Outcome::kStarted;
  }
  shownFailure_.reset();
  return Outcome::kStarted;
}

// Needs a value in pendingLast_, which Check makes sure of. The value is cleared only after the
// commit, so each failure on the way leaves it for the next tick.
platform::Status IdleMonitor::RecordPending() {
  platform::Result<platform::RegistryBatch> batch = registry_.BeginBatch();
  if (!batch) return batch.error();
  if (platform::Status written =
          settings::WriteDateTime(settingsKey_, settings::kLastBackupDate, *pendingLast_);
      !written) {
    return written;
  }
  if (platform::Status committed = batch->Commit(); !committed) return committed;
  pendingLast_.reset();
  return platform::Status::Ok();
}

// Falls back to the English text when there is no message source or it has nothing usable for the
// key.
std::string IdleMonitor::Text(std::string_view key, std::string_view english) const {
  std::string text = messages_ != nullptr ? messages_->Text(key) : std::string();
  // A language file older than the key says "ERROR" for it.
  if (text.empty() || text == "ERROR") text = english;
  return text;
}

std::string IdleMonitor::NotRecordedText(const AgentMessage& message,
                                         const platform::Error& error) const {
  std::string reason = error.message;
  // While Wine runs, its own message replaces the error's reason; the reason stays if that message
  // has no translation.
  if (registry_.WineRunning()) reason = Text("MessageWineRunning", reason);
  return Text(message.key, message.english) + reason;
}

IdleMonitor::Outcome IdleMonitor::Fail(Outcome outcome, std::string text) {
  // Texts are compared, not outcomes, so a failure with a new reason is shown even when repeats
  // are held back.
  if (repeat_ == ErrorRepeat::kEveryCheck || shownFailure_ != text) {
    prompts_.ShowMessage({text, std::string(kErrorCaption), platform::MessageButtons::kOk,
                          platform::MessageIcon::kError});
    shownFailure_ = std::move(text);
  }
  return outcome;
}

} // namespace corvane::agent
