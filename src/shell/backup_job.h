#pragma once

// The backup job that the Backup tab, the wizard, the command line and the scheduled run
// share: the checks of the target, the selections handed to the backup dispatcher, the
// outcome, and the pruning of earlier archives by the backup mode.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/backup_selection.h"
#include "platform/file_system.h"
#include "shell/archive_naming.h"
#include "shell/job_outcome.h"

namespace corvane::shell {

class ProgramContext;

// A drive needs this many free bytes before a backup is started on it.
inline constexpr std::uint64_t kMinimumFreeBytes = 500000;

// The bytes free on a drive by letter; nothing when the drive cannot be asked.
using FreeBytesSource = std::function<std::optional<std::uint64_t>(char drive)>;

// Why a backup may not go to archivePath, as a message key: "MessageBackupPathEmpty" for
// an empty path, "MessageBackupPathNoDrive" for a path without a drive letter (a network
// share), "Message17" for a CD-ROM drive, "MessageDriveMissing" for a drive that is not
// there or cannot be asked, "Message15" for too little room. Empty when the target is fine.
std::string_view CheckBackupTarget(const platform::FileSystem& files, std::string_view archivePath,
                                   const FreeBytesSource& freeBytes = {});

// Whether the backup folder exists or can be made, and takes a new file. An empty folder
// (the path names only a file) passes.
bool BackupFolderWritable(const platform::FileSystem& files, const std::string& folder);

// Every caption as a ticked entry, in list order.
std::vector<archive::selected> AllTicked(const std::vector<std::string>& captions);

// The prune rule of the options in force.
PruneRule PruneRuleOf(const ProgramContext& context);

// One backup with the selection as it stands: the session's flags cleared, the backup
// dispatcher called, and, when it ended without failure or abort and `prune` is given,
// the earlier archives of the same client pruned. The job password is the session's.
// Unless fullBackup is set or the setting "ReuseEarlierBackup" is off, the archive copies
// the unchanged entries of the newest earlier archive of the same client (see
// EarlierArchiveToReuse).
JobOutcome RunBackupJob(ProgramContext& context, archive::BackupSelection selection,
                        std::optional<PruneRule> prune, std::string_view userPrefix = {},
                        bool fullBackup = false);

// The Backup tab's "Create BackUp!": the checks in their order (path, drive, free space,
// folder made, archive name completed, identities listed and ticked), the guard, and the
// job. An error box is shown for a refused start; nothing when the guard is cancelled.
struct InteractiveBackup {
  std::string pathField;
  archive::ClientCode clientCode = 0;
  std::vector<archive::selected> identities;
  std::vector<archive::selected> items;
};
struct InteractiveBackupResult {
  // The key of the error shown, or empty.
  std::string_view refusedWith;
  bool cancelled = false;
  std::optional<JobOutcome> outcome;
};
// Runs the job once the checks and the guard have passed: the progress dialog does, with
// its timer; unset, the job runs at once without a window.
using BackupJobRunner =
    std::function<JobOutcome(archive::BackupSelection selection, std::optional<PruneRule> prune)>;
InteractiveBackupResult StartInteractiveBackup(ProgramContext& context, InteractiveBackup request,
                                               const FreeBytesSource& freeBytes = {},
                                               const BackupJobRunner& runJob = {});

// One archive a run is to write: the client variant and the version text its name
// carries when another version of its family is written in the same run.
struct PlannedBackup {
  archive::ClientCode code = 0;
  std::string versionText;
};

// Gives every planned backup whose family has a second variant in the plan its version
// text (the detected one when known, otherwise the variant's own).
void NameVersionsApart(std::vector<PlannedBackup>& plan);

// Before the backups of the command line or the scheduled run: waits up to the
// environment's time for Wine to end, saying on the diagnostics stream that it waits.
// Empty when Wine has ended or never ran; otherwise the note that each backup's outcome
// carries, since Wine writes the registry only every half minute and the hives copied
// may lack its latest changes.
std::string WaitForWineBeforeBackup(ProgramContext& context);

// "/b": backs up each client of the keyword list into `folder` (a Windows folder ending
// with a backslash, which exists), without progress window and without pruning. Family
// keywords back up every installed version. Returns whether every backup succeeded. Wine
// is waited for first (WaitForWineBeforeBackup), and a backup made while it still runs
// is followed by the note.
// fullBackup: every file is compressed anew (see RunBackupJob).
bool BackupClientsFromCommandLine(ProgramContext& context,
                                  const std::vector<archive::ClientCode>& codes,
                                  const std::string& folder, bool fullBackup = false);

} // namespace corvane::shell
