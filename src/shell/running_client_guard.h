#pragma once

// The guard that runs before a backup or a restore touches a client's files: it looks for
// windows of the client's program, lists their titles in the running-programs dialog and
// lets the user close them by hand and look again ("OK"), have them terminated ("Close
// all"), or cancel the job. In the window and the wizard it then looks for Wine running
// for the environment, the same way: a running Wine server owns the registry, so a
// backup would miss its latest changes and a restore could not write.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/backup_selection.h"
#include "archive/message_source.h"
#include "platform/processes.h"
#include "platform/prompts.h"
#include "platform/result.h"
#include "platform/wine_server.h"
#include "shell/caption_source.h"
#include "shell/window_list.h"

namespace corvane::shell {

enum class JobKind { kBackup, kRestore };

// The executable names watched before a job of a client variant, in the order they are
// checked; none for a job that goes on without looking. Beyond the long-standing table,
// Thunderbird (11) is watched before both jobs, and PocoMail 4 (74) and Opera 9 (88)
// before a restore, since a restore that writes into a running client corrupts its data.
std::vector<std::string> WatchedExecutables(archive::ClientCode code, JobKind kind,
                                            std::string_view windowsVersion);

// Ends a process that the user asked to close: opened with the right to terminate,
// terminated, waited for without a time limit. Fails when it cannot be opened.
using TerminateProcess = std::function<platform::Status(platform::ProcessId)>;
platform::Status TerminateAndWait(platform::ProcessId id);

// How the guard sees and ends Wine running for the environment. Unset functions watch
// nothing.
struct WineWatch {
  // The line the dialog lists for it.
  std::string title;
  std::function<bool()> running;
  // Ends the environment's Wine, its server and programs, and waits for the server's end.
  std::function<platform::Status()> end;
};

// How long "Close all" waits for Wine's server to write the hives and end.
inline constexpr std::chrono::seconds kWineEndPatience{30};

// The watch over the Wine server of the prefix at `prefixRoot`.
WineWatch WatchWineOf(const std::filesystem::path& prefixRoot,
                      const platform::WineServerFolders& folders);

// Whether a job's guard asks about Wine too. The window and the wizard do; the command
// line and the scheduled run, where nobody may be there to answer, wait for Wine to end
// and say in the outcome when it did not.
enum class WineCheck { kAsk, kLeaveToJob };

class RunningClientGuard {
public:
  // Everything referred to must outlive the guard. `captions` gives the dialog's texts
  // (window "Form5"); a missing caption keeps its built-in text.
  RunningClientGuard(TWinList& windows, platform::Prompts& prompts,
                     std::function<std::optional<CaptionSource>()> captions,
                     TerminateProcess terminate = TerminateAndWait, WineWatch wine = {});

  // True when the job is cancelled and must not start.
  bool GuardJob(archive::ClientCode code, JobKind kind, std::string_view windowsVersion,
                WineCheck wine = WineCheck::kAsk);
  // Whether the last GuardJob had the client's programs terminated through "Close all": the
  // wizard then keeps its page, so that the user sees them gone before the job starts.
  bool ClosedAll() const { return closedAll_; }
  // The loop for one executable name; true when the job is cancelled.
  bool GuardExecutable(std::string_view executable);
  // The same loop for Wine; true when the job is cancelled.
  bool GuardWine();

private:
  std::vector<std::string> MatchingTitles(std::string_view executable);
  void CloseAll(const std::vector<std::string>& titles);
  platform::RunningProgramsRequest Request(std::vector<std::string> titles) const;

  TWinList& windows_;
  platform::Prompts& prompts_;
  std::function<std::optional<CaptionSource>()> captions_;
  TerminateProcess terminate_;
  WineWatch wine_;
  bool closedAll_ = false;
};

} // namespace corvane::shell
