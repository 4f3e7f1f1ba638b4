#pragma once

// The scheduled backup that the agent starts with "/auto": every client ticked in the
// schedule backed up into its own new archive in the scheduled-backups folder, the
// earlier archives of the same client pruned by the backup mode, and one message at the
// end that the run is complete.

namespace corvane::shell {

class ProgramContext;

// Said, with the client and the captions, of entries ticked in the schedule that the
// client lists under no name in any language: an item fails the client's backup, since
// it was asked for and is not in the archive; an identity the client no longer has is a
// note, as its data is gone from the client too.
inline constexpr char kMessageScheduledItemNotListed[] = "MessageScheduledItemNotListed";
inline constexpr char kMessageScheduledIdentityNotListed[] = "MessageScheduledIdentityNotListed";

// The text of the closing message.
inline constexpr char kScheduledRunCompleted[] = "Automatic scheduled backup completed";

// Returns whether every backup the schedule asked for succeeded; a failed one does not
// stop the run, and the run shows no backup's error. Wine is waited for first
// (WaitForWineBeforeBackup); a backup made while it still runs has the note in the log.
bool RunScheduledBackups(ProgramContext& context);

} // namespace corvane::shell
