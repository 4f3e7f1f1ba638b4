/*
 * Checks what a user can browse when looking for backups: the client told from an archive's name,
 * the drives of the environment, the entries of a folder and the backups found in it. The name
 * test needs no files. The others build links, folders and files in the environment of the program
 * fixture and ask through its FileSystem.
 */
#include "shell/backup_browsing.h"

#include <gtest/gtest.h>

#include <chrono>

#include "shell/program_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

TEST(ClientOfArchiveNameTest, NamesTheClientByTheProgramsOwnStems) {
  // Stem and extension match in any letter case, and the order of day, month and year in the date
  // does not matter.
  const struct {
    const char* fileName;
    const char* client;
  } cases[] = {
      {"ThunderbirdBackup 31-12-2008.cvb", "Thunderbird"},
      {"thunderbirdbackup 2008-12-31.CVB", "Thunderbird"},
      {"OExpressBackup31-12-2008.cvb", "Outlook Express"},
      {"WindowsMailBackup31-12-2008.cvb", "Windows Mail"},
      // A scheduled backup puts the user's name first.
      {"Maria EudoraBackup 31-12-2008.cvb", "Eudora"},
      // Two versions of one family backed up in one run carry their version text.
      {"NetscapeBackup 6.x-7.x 31-12-2008.cvb", "Netscape Messenger 6.x-7.x"},
      {"FavoritesBackup 1-2-2009.cvb", "Internet Explorer Favorites"},
      // A stem inside another word, a renamed archive, another extension: nobody.
      {"MyThunderbirdBackup 1.cvb", ""},
      {"Mail of May.cvb", ""},
      {"ThunderbirdBackup 31-12-2008.zip", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClientOfArchiveName(c.fileName), c.client) << c.fileName;
}

class BackupBrowsingTest : public ProgramTest {};

TEST_F(BackupBrowsingTest, DrivesAreTheEnvironmentsWithAFolderBehindThem) {
  const fs::path devices = prefixRoot_ / "dosdevices";
  // A relative link target is resolved from the folder of the link, so d: points to a missing
  // folder inside the prefix and must not be listed.
  fs::create_symlink("../no-such-folder", devices / "d:");
  fs::create_directories(temp_.path() / "second");
  fs::create_symlink(temp_.path() / "second", devices / "e:");
  EXPECT_EQ(EnvironmentDrives(Context().Files()),
            (std::vector<std::string>{"C:\\", "E:\\", "Z:\\"}));
}

TEST_F(BackupBrowsingTest, FolderEntriesAndBackupsLeaveOutWhatIsNoArchive) {
  const fs::path old = prefix_.WriteFile("C:\\Backups\\EudoraBackup 1-1-2008.cvb", "old");
  const fs::path newer = prefix_.WriteFile("C:\\Backups\\ThunderbirdBackup 2-1-2008.CVB", "newer!");
  const fs::path renamed = prefix_.WriteFile("C:\\Backups\\Mine.cvb", "mid");
  prefix_.WriteFile("C:\\Backups\\notes.txt", "x");
  prefix_.WriteFile("C:\\Backups\\.hidden.cvb", "x");
  prefix_.MakeFolder("C:\\Backups\\Older");
  prefix_.MakeFolder("C:\\Backups\\.cache");
  const auto now = fs::file_time_type::clock::now();
  // The three archives get distinct times, as FindBackups is expected to return the newest first.
  // Name order would put the Eudora archive first instead of last.
  fs::last_write_time(old, now - std::chrono::hours(48));
  fs::last_write_time(renamed, now - std::chrono::hours(24));
  fs::last_write_time(newer, now);
  const platform::FileSystem& files = Context().Files();

  std::vector<std::string> paths;
  // With true, archives are listed along with folders, in one order by name. The text file and
  // both dot names are left out, and a folder's path ends in a backslash.
  for (const FolderEntry& entry : FolderEntries(files, "C:\\Backups", true))
    paths.push_back(entry.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Backups\\EudoraBackup 1-1-2008.cvb",
                                             "C:\\Backups\\Mine.cvb", "C:\\Backups\\Older\\",
                                             "C:\\Backups\\ThunderbirdBackup 2-1-2008.CVB"}));
  paths.clear();
  // With false only folders remain. The backslash already at the end of the argument must not be
  // doubled in the paths.
  for (const FolderEntry& entry : FolderEntries(files, "C:\\Backups\\", false))
    paths.push_back(entry.path);
  EXPECT_EQ(paths, std::vector<std::string>{"C:\\Backups\\Older\\"});
  EXPECT_TRUE(FolderEntries(files, "C:\\No such folder", true).empty());

  const std::vector<FoundBackup> found = FindBackups(files, "C:\\Backups\\");
  // Stops here on a wrong count, since the lines below index three elements.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].fileName, "ThunderbirdBackup 2-1-2008.CVB");
  EXPECT_EQ(found[0].client, "Thunderbird");
  // The size is in bytes: "newer!" has six.
  EXPECT_EQ(found[0].size, 6u);
  EXPECT_EQ(found[1].fileName, "Mine.cvb");
  EXPECT_EQ(found[1].client, "");
  EXPECT_EQ(found[2].path, "C:\\Backups\\EudoraBackup 1-1-2008.cvb");
  EXPECT_EQ(found[2].client, "Eudora");
  EXPECT_TRUE(FindBackups(files, "").empty());
  // A drive that is not there gives an empty list, not an error.
  EXPECT_TRUE(FindBackups(files, "Q:\\Backups").empty());
}

} // namespace
} // namespace corvane::shell
