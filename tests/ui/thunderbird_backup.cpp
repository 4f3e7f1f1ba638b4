/*
 * Describes a full Thunderbird backup and runs it as a real job, giving other tests an archive to
 * work on.
 */
#include "thunderbird_backup.h"

#include <gtest/gtest.h>

#include <optional>

#include "clients/client_codes.h"
#include "shell/backup_job.h"

namespace corvane::shell::ui {

archive::BackupSelection WholeThunderbird() {
  archive::BackupSelection selection;
  selection.ArchivePath = kThunderbirdArchive;
  selection.ClientCode = clients::kThunderbird;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}, {true, "Emails"}};
  return selection;
}

void BackUpThunderbird(ProgramContext& context, const testing::PrefixFiles& prefix) {
  prefix.MakeFolder("C:\\Backups");
  const JobOutcome outcome = RunBackupJob(context, WholeThunderbird(), std::nullopt);
  // The job's status line goes into the failure message, so a failed setup shows how the job
  // ended.
  ASSERT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;
}

} // namespace corvane::shell::ui
