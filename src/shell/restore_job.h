#pragma once

// The restore job: reading an archive into the identity and item lists a restore offers,
// the selections handed to the restore dispatchers, the wait for the environment's Wine
// before a direct restore writes the registry, and the outcome.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/backup_selection.h"
#include "platform/prompts.h"
#include "shell/job_outcome.h"

namespace corvane::shell {

class ProgramContext;

// What an archive offers a restore.
struct ArchiveForRestore {
  // The archive's own client code; 0 when it names none (or is no archive of ours).
  archive::ClientCode clientCode = 0;
  std::vector<std::string> identities;
  std::vector<std::string> items;
  // By item position (from 0): the item is in the archive.
  std::vector<bool> available;
  // Captions of the archive's manifest that name no item of `items` in any language: a
  // restore cannot bring them back and fails naming them.
  std::vector<std::string> itemsNotPlaced;
  // Whether the user may change the item ticks at all.
  bool itemsSelectable = false;
};

// Choosing an archive: a path whose extension is not ".cvb" or that names no file reads
// as nothing (code 0). Otherwise the job password is cleared (a newly chosen archive asks
// for its own), the manifest read (which may ask for the password once) and the lists
// filled, listed by the client's family.
ArchiveForRestore ReadArchiveForRestore(ProgramContext& context, std::string_view archivePath);

// Every identity ticked, and every item the archive holds.
archive::BackupSelection RestoreSelectionOf(const ArchiveForRestore& contents,
                                            std::string_view archivePath);

enum class RestoreTarget { kClient, kFolder };

// One restore with the selection: the session's flags cleared, then the direct-restore
// dispatcher or, for kFolder, the restore into selection.TargetFolder. itemsNotPlaced are
// the archive's items that no item of the client's list stands for in any language
// (ArchiveForRestore::itemsNotPlaced of the archive read): they are not restored, and the
// outcome is then a failure that names them. A direct restore
// first waits up to the environment's time for Wine to let the registry go; when it does
// not, nothing is written and the outcome is a failure that says why.
JobOutcome RunRestoreJob(ProgramContext& context, archive::BackupSelection selection,
                         RestoreTarget target, std::vector<std::string> itemsNotPlaced);

// Waits while Wine runs for the environment, up to `patience`; true when it no longer runs.
bool WaitForWineToEnd(ProgramContext& context, std::chrono::milliseconds patience);

// Says on standard error, when Wine runs for the environment, that a command-line job
// waits for it to end; true when it runs.
bool AnnounceWineWait(ProgramContext& context);

// What the user is told when an archive chosen for a restore offers nothing: that the
// restore was aborted when a request while it was read (a volume, the password) was
// cancelled, since that is the user's own choice and no fault of the archive; otherwise
// the failure with its reason (the engine's error, a missing file, a format the program
// cannot read).
std::string UnreadArchiveText(ProgramContext& context, std::string_view archivePath);

// Before a direct restore started from a window: says which client's data (and which
// items) the archive replaces and asks once, Yes or No, with No the default. True for Yes.
// The command line and the scheduled run do not ask: their user chose the restore in
// advance.
bool ConfirmDirectRestore(ProgramContext& context, const archive::BackupSelection& selection);
// The question itself.
platform::MessageRequest DirectRestoreQuestion(ProgramContext& context,
                                               const archive::BackupSelection& selection);

// "/r": reads the archive, selects what it holds, runs the guard for a restore, and
// restores directly or, when the user cancels the guard, into `folder` (a Windows folder
// ending with a backslash, which exists). Returns whether the restore succeeded.
bool RestoreFromCommandLine(ProgramContext& context, const std::string& archivePath,
                            const std::string& folder);

} // namespace corvane::shell
