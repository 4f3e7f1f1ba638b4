#include "shell/shell_messages.h"

namespace corvane::shell {

std::span<const std::string_view> ShellMessageKeys() {
  static constexpr std::string_view kKeys[] = {
      kMessageBackupPathEmpty,    kMessageBackupPathNoDrive,  kMessageFolderNotWritable,
      kMessageClientNotInstalled, kMessagePasswordsDiffer,    kMessagePasswordRule,
      kMessageProgressFile,       kMessageProgressDone,       kMessageProgressSpeed,
      kMessageProgressTimeLeft,   kMessageProgressBytesOf,    kMessageProgressFilesOf,
      kMessageProgressPerSecond,  kMessageProgressEstimating, kMessageProgressWholeBackup,
      kMessageSummaryClient,      kMessageSummaryIdentities,  kMessageSummaryItems,
      kMessageSummaryBackupFile,  kMessageSummaryPassword,    kMessageSummaryVolumes,
      kMessageSummaryRestoreTo,   kMessageSummaryIntoClient,  kMessageSummaryYes,
      kMessageSummaryNo,          kMessageJobNoOutcome,       kMessageVerifyTitle,
      kMessageVerifyStatus,       kMessageVerifyAborted,
  };
  return kKeys;
}

} // namespace corvane::shell
