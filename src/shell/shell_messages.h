#pragma once

// The message keys of the texts that the jobs and the windows show when they refuse a
// step. The numbered texts of old name a cause only loosely ("Disk is full" for a path
// without a drive, "Select a email client!" for a client that is chosen but not
// installed); these say what is wrong and what the user can do next.

#include <span>
#include <string_view>

namespace corvane::shell {

// The backup path field is empty.
inline constexpr std::string_view kMessageBackupPathEmpty = "MessageBackupPathEmpty";
// The backup path does not begin with a drive letter (a share or a relative name).
inline constexpr std::string_view kMessageBackupPathNoDrive = "MessageBackupPathNoDrive";
// The folder of the backup file cannot be made, or a file cannot be written there; the
// folder follows the text.
inline constexpr std::string_view kMessageFolderNotWritable = "MessageFolderNotWritable";
// A client is chosen, but it is not installed, so it has nothing to back up.
inline constexpr std::string_view kMessageClientNotInstalled = "MessageClientNotInstalled";
// The password and its repetition differ.
inline constexpr std::string_view kMessagePasswordsDiffer = "MessagePasswordsDiffer";
// The rule for a backup password, shown beside the password fields before anything is typed.
inline constexpr std::string_view kMessagePasswordRule = "MessagePasswordRule";

// The figures beside a job's bars: the captions of the lines, and the texts that put the
// figures in ("%1 of %2").
inline constexpr std::string_view kMessageProgressFile = "MessageProgressFile";
inline constexpr std::string_view kMessageProgressDone = "MessageProgressDone";
inline constexpr std::string_view kMessageProgressSpeed = "MessageProgressSpeed";
inline constexpr std::string_view kMessageProgressTimeLeft = "MessageProgressTimeLeft";
inline constexpr std::string_view kMessageProgressBytesOf = "MessageProgressBytesOf";
inline constexpr std::string_view kMessageProgressFilesOf = "MessageProgressFilesOf";
inline constexpr std::string_view kMessageProgressPerSecond = "MessageProgressPerSecond";
inline constexpr std::string_view kMessageProgressEstimating = "MessageProgressEstimating";
// The caption of the wizard's bar for the whole backup, below the bar of the item in work.
inline constexpr std::string_view kMessageProgressWholeBackup = "MessageProgressWholeBackup";
// The terminal's progress line: a percentage, a size below one KiB, and the time left.
inline constexpr std::string_view kMessageProgressPercent = "MessageProgressPercent";
inline constexpr std::string_view kMessageProgressByteCount = "MessageProgressByteCount";
inline constexpr std::string_view kMessageProgressLeft = "MessageProgressLeft";

// The summary on the wizard's pages that come before a job: what it will do.
inline constexpr std::string_view kMessageSummaryClient = "MessageSummaryClient";
inline constexpr std::string_view kMessageSummaryIdentities = "MessageSummaryIdentities";
inline constexpr std::string_view kMessageSummaryItems = "MessageSummaryItems";
inline constexpr std::string_view kMessageSummaryBackupFile = "MessageSummaryBackupFile";
inline constexpr std::string_view kMessageSummaryPassword = "MessageSummaryPassword";
inline constexpr std::string_view kMessageSummaryVolumes = "MessageSummaryVolumes";
inline constexpr std::string_view kMessageSummaryRestoreTo = "MessageSummaryRestoreTo";
inline constexpr std::string_view kMessageSummaryIntoClient = "MessageSummaryIntoClient";
inline constexpr std::string_view kMessageSummaryYes = "MessageSummaryYes";
inline constexpr std::string_view kMessageSummaryNo = "MessageSummaryNo";

// A job that ended without reporting its outcome, which therefore counts as failed.
inline constexpr std::string_view kMessageJobNoOutcome = "MessageJobNoOutcome";
// The verify dialog's title and status line while it reads the archive back, and the
// verdict on a verify stopped before its end.
inline constexpr std::string_view kMessageVerifyTitle = "MessageVerifyTitle";
inline constexpr std::string_view kMessageVerifyStatus = "MessageVerifyStatus";
inline constexpr std::string_view kMessageVerifyAborted = "MessageVerifyAborted";

// Every key above, for the checks that each language file holds them.
std::span<const std::string_view> ShellMessageKeys();

} // namespace corvane::shell
