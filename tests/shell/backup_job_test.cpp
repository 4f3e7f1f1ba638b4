/*
 * Follows a backup from the check of its target, through the interactive start with its refusals,
 * to the job that writes the archive and removes earlier ones. The tests built on the fixture work
 * on a Windows prefix laid out on disk, and prompts are answered from a queue that must be filled
 * before the call that asks. Within a test the context and the folder are shared, so settings and
 * archives left by one step are the starting point of the next. Two plain tests cover the target
 * check and the naming of versions without that fixture.
 */
#include "shell/backup_job.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "clients/client_codes.h"
#include "shell/program_fixture.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;

// D: leads to a mounted disc, F: to a folder that does not exist, and G: is never mapped here. An
// empty expected key means that the target is accepted.
TEST(BackupTargetTest, RefusesTargetsWithoutRoomOrDrive) {
  testing::TempFolder temp;
  const testing::PrefixFiles files(temp.path() / "prefix");
  // The mount table below names this path as text, so it is resolved first. A temporary folder
  // reached through a symbolic link could otherwise differ from the mount point written there.
  const fs::path base = fs::canonical(temp.path());
  files.MapDrive('D', base / "cd");
  const fs::path mountInfo = base / "mountinfo";
  // The second entry has the first as its parent and is mounted read-only at the folder behind D:.
  // That makes D: a disc although the folder itself could be written.
  std::ofstream(mountInfo) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           << "2 1 11:0 / " << (base / "cd").string()
                           << " ro - iso9660 /dev/sr0 ro\n";
  // An unplugged disk: its drive still points at the mount point, which is not there.
  fs::create_directory_symlink(base / "unplugged", files.Root() / "dosdevices" / "f:");
  // The folder "no-sys" is never created, so no facts about the devices of the machine running the
  // test can come from there.
  const platform::FileSystem fileSystem(platform::Prefix(files.Root()),
                                        {mountInfo, base / "no-sys"});
  // The byte count is captured by value because the returned source outlives this call. The drive
  // letter is ignored, so a refusal that depends on the drive has to come from the path or the
  // mount table.
  const auto room = [](std::uint64_t bytes) -> FreeBytesSource {
    return [bytes](char) { return std::optional<std::uint64_t>(bytes); };
  };
  // An empty answer is not the same as zero bytes: it is expected to read as a missing drive, not
  // as too little room.
  const FreeBytesSource unknown = [](char) { return std::optional<std::uint64_t>(); };

  struct Case {
    const char* path;
    FreeBytesSource freeBytes;
    std::string_view expected;
  };
  // The two rows with kMinimumFreeBytes fix the limit: one byte less is refused with Message15,
  // exactly the minimum is accepted. A share and a relative path are refused alike, as neither
  // begins with a drive letter.
  const Case cases[] = {
      {"", room(1u << 30), "MessageBackupPathEmpty"},
      {"D:\\x.cvb", room(1u << 30), "Message17"},
      {"\\\\server\\share\\x.cvb", room(1u << 30), "MessageBackupPathNoDrive"},
      {"Backups\\x.cvb", room(1u << 30), "MessageBackupPathNoDrive"},
      {"C:\\x.cvb", room(kMinimumFreeBytes - 1), "Message15"},
      {"C:\\x.cvb", unknown, "MessageDriveMissing"},
      {"C:\\x.cvb", room(kMinimumFreeBytes), ""},
      {"F:\\Backups\\x.cvb", room(1u << 30), "MessageDriveMissing"},
      {"G:\\x.cvb", room(1u << 30), "MessageDriveMissing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckBackupTarget(fileSystem, c.path, c.freeBytes), c.expected) << c.path;
}

class BackupJobTest : public ProgramTest {
protected:
  // The client's files are written here so that they are in the prefix before a test body asks for
  // its context.
  BackupJobTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  // The figure is 4 GiB. It needs the 64-bit literal, since a shift by 32 does not fit a 32-bit
  // integer.
  static FreeBytesSource Plenty() {
    return [](char) { return std::optional<std::uint64_t>(1ull << 32); };
  }
};

// One request is filled in step by step, so each start gets past the check that refused the one
// before, until the last one runs the job.
TEST_F(BackupJobTest, InteractiveStartChecksTheListsThenBacksUpAndPrunes) {
  ProgramContext& context = Context();
  context.Job().currentBackupFolder = "C:\\Backups\\";
  context.Settings().BackupMode = 1;
  // Neither file is a real archive; the text is just a marker. After a successful run the
  // Thunderbird one must be gone and the Eudora one still there, since pruning keeps to the
  // archives of the client backed up.
  prefix_.WriteFile("C:\\Backups\\ThunderbirdBackup 01-01-2008.cvb", "older");
  prefix_.WriteFile("C:\\Backups\\EudoraBackup 01-01-2008.cvb", "other client");

  // No client chosen asks for one; a chosen client that lists nothing is not installed.
  InteractiveBackup request{"C:\\Backups\\", 0, {}, {}};
  // One answer for each of the three refused starts below. They are queued together, and none is
  // meant for the start that succeeds.
  prompts_->AnswerMessage(MessageAnswer::kOk)
      .AnswerMessage(MessageAnswer::kOk)
      .AnswerMessage(MessageAnswer::kOk);
  EXPECT_EQ(StartInteractiveBackup(context, request, Plenty()).refusedWith, "Message4");
  request.clientCode = clients::kThunderbird;
  EXPECT_EQ(StartInteractiveBackup(context, request, Plenty()).refusedWith,
            "MessageClientNotInstalled");
  // The identity is listed but its flag is false, so it is not ticked. That is refused differently
  // from an empty list.
  request.identities = {{false, "Identities"}};
  EXPECT_EQ(StartInteractiveBackup(context, request, Plenty()).refusedWith, "Message5");

  request.identities = {{true, "Identities"}};
  request.items = {{true, "Settings"}, {true, "Emails"}};
  const InteractiveBackupResult result = StartInteractiveBackup(context, request, Plenty());
  // This must stop the test on failure, because the next lines dereference the outcome.
  ASSERT_TRUE(result.outcome.has_value());
  EXPECT_EQ(result.outcome->state, OutcomeState::kSucceeded) << result.outcome->statusLine;
  EXPECT_EQ(result.outcome->statusLine, "Backup successfully completed.");
  // The request gave just the folder, so the file name is made by the start itself from the
  // client's stem and the date.
  EXPECT_EQ(context.Job().currentArchivePath, "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb");
  EXPECT_TRUE(fs::exists(prefix_.HostPath("C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb")));
  EXPECT_FALSE(fs::exists(prefix_.HostPath("C:\\Backups\\ThunderbirdBackup 01-01-2008.cvb")));
  EXPECT_TRUE(fs::exists(prefix_.HostPath("C:\\Backups\\EudoraBackup 01-01-2008.cvb")));
}

TEST_F(BackupJobTest, RunningClientCancelsTheStartAndAFailureKeepsEarlierArchives) {
  ProgramContext& context = Context();
  context.Job().currentBackupFolder = "C:\\Backups\\";
  context.Settings().BackupMode = 1;
  prefix_.WriteFile("C:\\Backups\\ThunderbirdBackup 01-01-2008.cvb", "older");
  // The window is added after the context was obtained, so the start has to look at the windows
  // when it is called.
  windows_ = {{7, "Inbox - Mozilla Thunderbird", 70, "thunderbird.exe", true}};
  prompts_->AnswerRunningPrograms(platform::RunningProgramsChoice::kCancel);
  const InteractiveBackupResult cancelled = StartInteractiveBackup(context,
                                                                   {"C:\\Backups\\Mail.cvb",
                                                                    clients::kThunderbird,
                                                                    {{true, "Identities"}},
                                                                    {{true, "Settings"}}},
                                                                   Plenty());
  // A cancelled start is told apart from a failed one by its flag: it has no outcome at all, since
  // no job ran.
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(cancelled.outcome.has_value());

  // An archive that cannot be written fails the job, and nothing is pruned.
  prefix_.MakeFolder("C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb");
  archive::BackupSelection selection;
  // This is the path just made as a folder, so no file can take its place.
  selection.ArchivePath = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";
  selection.ClientCode = clients::kThunderbird;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}};
  const JobOutcome failed = RunBackupJob(context, selection, PruneRule{1, 3});
  EXPECT_EQ(failed.state, OutcomeState::kFailed);
  // Only the beginning is compared, because the rest depends on the error that came up.
  EXPECT_TRUE(failed.statusLine.starts_with("There was an error: ")) << failed.statusLine;
  EXPECT_TRUE(fs::exists(prefix_.HostPath("C:\\Backups\\ThunderbirdBackup 01-01-2008.cvb")));
}

// The salt of each encrypted entry, read from the local headers front to back (the entries
// of a Thunderbird backup are small, so their sizes stand in their headers).
std::map<std::string, std::string> SaltsOf(const fs::path& archive) {
  std::ifstream in(archive, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads two bytes, low byte first: 34 12 gives 0x1234. Without the casts a byte from 0x80 up
  // could be negative where char is signed and would spoil the higher bits.
  const auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  std::map<std::string, std::string> salts;
  // A local header has 30 fixed bytes before its name. The walk ends at the first record with
  // another signature, which after the last entry is the central directory.
  for (size_t at = 0; at + 30 <= bytes.size() && bytes.compare(at, 4, "PK\3\4") == 0;) {
    // The 32-bit stored size is put together from two halves. With a header at 0, a name of 8, an
    // extra field of 11 and 100 stored bytes, the data begins at 49 and the next header at 149.
    const size_t stored = u16(at + 18) | (u16(at + 20) << 16);
    const size_t name = u16(at + 26);
    const size_t extra = u16(at + 28);
    const size_t data = at + 30 + name + extra;
    // The salt is the first 16 bytes of an entry's data. An entry without data gets an empty
    // string, which the comparison in the test leaves out.
    salts[bytes.substr(at + 30, name)] = bytes.substr(data, stored > 0 ? 16 : 0);
    at = data + stored;
  }
  return salts;
}

// A salt is drawn anew whenever an entry is encrypted, so an equal salt before and after shows
// that the entry was copied as it stood.
TEST_F(BackupJobTest, RepeatBackupCopiesUnchangedEntriesUnlessAFullOneIsAsked) {
  ProgramContext& context = Context();
  // Without a password the entries would not be encrypted and there would be no salts to compare.
  context.Session().SetBackupPassword("geheim");
  archive::BackupSelection selection;
  selection.ArchivePath = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";
  selection.ClientCode = clients::kThunderbird;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}, {true, "Emails"}};
  const fs::path archive = prefix_.HostPath(selection.ArchivePath);
  ASSERT_EQ(RunBackupJob(context, selection, std::nullopt).state, OutcomeState::kSucceeded);

  struct Case {
    const char* what;
    bool setting;
    bool fullBackup;
    bool copied;
  };
  const Case cases[] = {
      {"reuse", true, false, true},
      {"the switch for a full backup", true, true, false},
      {"the setting off", false, false, false},
  };
  // The cases build on each other: each run replaces the archive the previous one left, so the
  // salts have to be read before the job starts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = SaltsOf(archive);
    context.Settings().ReuseEarlierBackup = c.setting;
    const JobOutcome outcome = RunBackupJob(context, selection, std::nullopt, {}, c.fullBackup);
    EXPECT_EQ(outcome.statusLine, "Backup successfully completed.");
    // The earlier archive is a matter of one job; if it stayed in the session, a later job could
    // pick it up.
    EXPECT_TRUE(context.Session().ReuseArchive().empty());
    const auto after = SaltsOf(archive);
    ASSERT_EQ(after.size(), before.size());
    // With at least four entries, half of them is at least two, so the check for reuse below
    // cannot pass with nothing copied.
    ASSERT_GE(after.size(), 4u);
    size_t same = 0;
    // The lookup with at() throws for a name that the earlier archive lacks, so a changed set of
    // entries fails the test even when the counts agree.
    for (const auto& [name, salt] : after)
      if (!salt.empty() && before.at(name) == salt) ++same;
    // With reuse, the mail and settings files keep their entries; a full backup gives
    // every entry a salt of its own.
    if (c.copied) {
      EXPECT_GE(same, after.size() / 2);
    } else {
      EXPECT_EQ(same, 0u);
    }
  }
}

// A folder that cannot be made is said to be so, naming it, before any client is asked;
// the old text would have sent the user looking for a full disk.
TEST_F(BackupJobTest, AFolderThatCannotBeMadeIsNamedInTheRefusal) {
  ProgramContext& context = Context();
  // A regular file takes the place of the parent folder, so "Backups" cannot be made beneath it.
  prefix_.WriteFile("C:\\Blocked", "a file where the folder should be");
  context.Job().currentBackupFolder = "C:\\Blocked\\Backups\\";
  prompts_->AnswerMessage(MessageAnswer::kOk);
  const InteractiveBackupResult result = StartInteractiveBackup(context,
                                                                {"C:\\Blocked\\Backups\\Mail.cvb",
                                                                 clients::kThunderbird,
                                                                 {{true, "default"}},
                                                                 {{true, "Accounts Settings"}}},
                                                                Plenty());
  EXPECT_EQ(result.refusedWith, "MessageFolderNotWritable");
  EXPECT_FALSE(result.outcome.has_value());
  // Exactly one prompt shows that the refusal was the only thing asked.
  ASSERT_EQ(prompts_->Asked().size(), 1u);
  EXPECT_EQ(std::get<platform::MessageRequest>(prompts_->Asked().front()).text,
            context.Text("MessageFolderNotWritable") + " C:\\Blocked\\Backups\\");
  // The file in the way must be left as it is, not replaced by a folder.
  EXPECT_TRUE(fs::is_regular_file(prefix_.HostPath("C:\\Blocked")));
}

// The two Netscape versions belong to one family and would share a name, so both need a text: the
// first keeps its own and the empty one is filled with "4.x". Opera stands alone in its family, so
// its "7.x" is cleared.
TEST(VersionNamingTest, OnlyVersionsThatShareARunCarryTheirVersion) {
  std::vector<PlannedBackup> plan = {{clients::kNetscape6, "6.x/7.x"},
                                     {clients::kNetscape4, ""},
                                     {clients::kOpera7, "7.x"},
                                     {clients::kThunderbird, ""}};
  NameVersionsApart(plan);
  EXPECT_EQ(plan[0].versionText, "6.x/7.x");
  EXPECT_EQ(plan[1].versionText, "4.x");
  EXPECT_EQ(plan[2].versionText, "");
  EXPECT_EQ(plan[3].versionText, "");
}

} // namespace
} // namespace corvane::shell
