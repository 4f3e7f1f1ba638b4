/*
 * Runs backup and restore jobs end to end on a Wine prefix that holds a Thunderbird profile, and
 * checks what comes back against the fixture's files. Each test first calls BackUp to write
 * kArchive, then ReadArchiveForRestore lists its contents and RestoreSelectionOf turns them into a
 * selection. Three of the four tests pass that selection to RunRestoreJob, into a folder or into
 * the client itself. The steps of a test share one program context and its session.
 */
#include "shell/restore_job.h"

#include <gtest/gtest.h>

#include "archive/progress.h"
#include "clients/client_codes.h"
#include "shell/backup_job.h"
#include "shell/program_fixture.h"
#include "support/fake_wine_server.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

constexpr char kArchive[] = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";

class RestoreJobTest : public ProgramTest {
protected:
  RestoreJobTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  // A failed ASSERT returns from this helper only, so the calling test would run on without an
  // archive and fail at its own checks.
  void BackUp(const std::string& password) {
    ProgramContext& context = Context();
    prefix_.MakeFolder("C:\\Backups");
    context.Session().SetBackupPassword(password);
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = clients::kThunderbird;
    // This caption is no profile name; the archive still lists the profile "default", as the first
    // test checks.
    selection.Identities = {{true, "Identities"}};
    selection.Items = {{true, "Settings"}, {true, "Emails"}};
    const JobOutcome outcome = RunBackupJob(context, selection, std::nullopt);
    ASSERT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;
  }
};

TEST_F(RestoreJobTest, ReadsTheArchiveByItsClientAndRefusesOtherFiles) {
  BackUp("");
  ProgramContext& context = Context();
  const ArchiveForRestore contents = ReadArchiveForRestore(context, kArchive);
  EXPECT_EQ(contents.clientCode, clients::kThunderbird);
  EXPECT_EQ(contents.identities, std::vector<std::string>{"default"});
  EXPECT_EQ(contents.items, (std::vector<std::string>{"Settings", "Emails"}));
  EXPECT_EQ(contents.available, (std::vector<bool>{true, true}));

  const archive::BackupSelection selection = RestoreSelectionOf(contents, kArchive);
  EXPECT_EQ(selection.ClientCode, clients::kThunderbird);
  // Positions count from 1: with one identity and two items, 1 is "default" and 2 is "Emails".
  EXPECT_TRUE(selection.IdentityTicked(1));
  EXPECT_TRUE(selection.ItemTicked(2));

  prefix_.WriteFile("C:\\Backups\\notes.txt", "x");
  prefix_.WriteFile("C:\\Backups\\Empty.cvb", "not an archive");
  // A file with another extension, an absent file and a folder each give client code 0.
  for (const char* path : {"C:\\Backups\\notes.txt", "C:\\Backups\\Missing.cvb", "C:\\Backups"})
    EXPECT_EQ(ReadArchiveForRestore(context, path).clientCode, 0) << path;
  // The right extension is not enough: the content must be an archive too.
  EXPECT_EQ(ReadArchiveForRestore(context, "C:\\Backups\\Empty.cvb").clientCode, 0);
}

TEST_F(RestoreJobTest, PasswordIsAskedOnceForReadingAndRestoring) {
  BackUp("secret");
  ProgramContext& context = Context();
  prompts_->AnswerPassword("secret");
  const ArchiveForRestore contents = ReadArchiveForRestore(context, kArchive);
  ASSERT_EQ(contents.clientCode, clients::kThunderbird);

  archive::BackupSelection selection = RestoreSelectionOf(contents, kArchive);
  selection.TargetFolder = "C:\\Restored\\";
  prefix_.MakeFolder("C:\\Restored");
  const JobOutcome outcome =
      RunRestoreJob(context, selection, RestoreTarget::kFolder, contents.itemsNotPlaced);
  EXPECT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;
  // One prompt covers both calls, so the restore must reuse the password given for reading.
  EXPECT_EQ(prompts_->Asked().size(), 1u);
  EXPECT_EQ(FilesBelow(prefix_.HostPath("C:\\Restored")), testing::ThunderbirdFiles());
}

TEST_F(RestoreJobTest, DirectRestoreWaitsForWineAndWritesNothingWhileItStays) {
  BackUp("");
  ProgramContext& context = Context();
  // With the profile gone, any file found there later can only come from the restore.
  fs::remove_all(prefix_.HostPath(ThunderbirdFolder()));
  const ArchiveForRestore contents = ReadArchiveForRestore(context, kArchive);
  const archive::BackupSelection selection = RestoreSelectionOf(contents, kArchive);

  testing::FakeWineServer server(prefixRoot_, registryOptions_);
  ASSERT_TRUE(server.locked());
  const JobOutcome refused =
      RunRestoreJob(context, selection, RestoreTarget::kClient, contents.itemsNotPlaced);
  EXPECT_EQ(refused.state, OutcomeState::kFailed);
  EXPECT_NE(refused.statusLine.find("Wine is running"), std::string::npos) << refused.statusLine;
  EXPECT_FALSE(fs::exists(prefix_.HostPath(ThunderbirdFolder())));

  // The second attempt reuses the same contents and selection, so a refusal must leave both
  // usable.
  server.Stop();
  const JobOutcome restored =
      RunRestoreJob(context, selection, RestoreTarget::kClient, contents.itemsNotPlaced);
  EXPECT_EQ(restored.state, OutcomeState::kSucceeded) << restored.statusLine;
  EXPECT_EQ(restored.statusLine, "Restore successfully completed.");
  EXPECT_EQ(FilesBelow(prefix_.HostPath(ThunderbirdFolder())), testing::ThunderbirdFiles());
}

// What a restore shows beside its bar, as a terminal line reads it.
class BytesSeen : public archive::ArchiveProgress {
public:
  void SetProgressFigures(const archive::ProgressFigures& figures) override {
    seen_.push_back(figures);
  }
  const std::vector<archive::ProgressFigures>& Seen() const { return seen_; }

private:
  std::vector<archive::ProgressFigures> seen_;
};

// A restore counts bytes, as a backup does: the library names each entry's size as it
// comes, and the listing gave their sum.
TEST_F(RestoreJobTest, ARestoreCountsTheBytesOfItsEntriesUpToTheirSum) {
  BackUp("");
  ProgramContext& context = Context();
  const ArchiveForRestore contents = ReadArchiveForRestore(context, kArchive);
  archive::BackupSelection selection = RestoreSelectionOf(contents, kArchive);
  selection.TargetFolder = "C:\\Restored\\";
  prefix_.MakeFolder("C:\\Restored");
  BytesSeen seen;
  context.Session().SetProgress(&seen);
  const JobOutcome outcome =
      RunRestoreJob(context, selection, RestoreTarget::kFolder, contents.itemsNotPlaced);
  // The session holds a pointer to the local `seen`, so it is cleared before the ASSERTs below,
  // which can leave the test early.
  context.Session().SetProgress(nullptr);
  ASSERT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;
  ASSERT_FALSE(seen.Seen().empty());
  uint64_t files = 0;
  for (const auto& [name, bytes] : testing::ThunderbirdFiles()) {
    (void)name;
    files += bytes.size();
  }
  // Bytes only grow, never past the whole, and every file restored is counted.
  uint64_t before = 0;
  for (const archive::ProgressFigures& figures : seen.Seen()) {
    // Reports without a total are skipped, so they neither fail the checks nor reset `before`.
    if (figures.bytesTotal == 0) continue;
    // Equal counts may repeat: 0, 40, 40, 100 of 100 passes, while 40 followed by 30 fails.
    EXPECT_GE(figures.bytesDone, before) << figures.currentFile;
    EXPECT_LE(figures.bytesDone, figures.bytesTotal) << figures.currentFile;
    before = figures.bytesDone;
  }
  const archive::ProgressFigures& last = seen.Seen().back();
  // These are lower bounds, because the archive holds its manifest besides the profile's files.
  // The last report is taken unfiltered, so one with a zero total fails here.
  EXPECT_GE(last.bytesTotal, files);
  EXPECT_GE(last.bytesDone, files);
}

} // namespace
} // namespace corvane::shell
