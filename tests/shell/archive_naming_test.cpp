/*
 * Checks the names proposed for new archives, the key left of a name once user prefix and date are
 * gone, and which earlier archives are deleted or reused. The naming tests work on plain strings.
 * The pruning tests write files below a temporary folder that stands in for a Windows environment,
 * give them fixed ages, call the function and then list what is left. Age there comes from the
 * file time, set by the position in the written list, and not from the date in the name.
 */
#include "shell/archive_naming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "clients/client_codes.h"
#include "platform/file_system.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

TEST(ArchiveNamingTest, DefaultNamesByClient) {
  struct Case {
    archive::ClientCode code;
    const char* windowsVersion;
    const char* versionText;
    const char* name;
  };
  // The version text goes between stem and date with its slash turned into a dash, since a slash
  // would split the path: "6.x/7.x" gives "6.x-7.x".
  const Case cases[] = {
      {clients::kOutlookExpress, "OsWinXP", "", "OExpressBackup31-12-2008.cvb"},
      {clients::kOutlookExpress, "OsWinVista", "", "WindowsMailBackup31-12-2008.cvb"},
      {clients::kEudora, "OsWinXP", "", "EudoraBackup 31-12-2008.cvb"},
      {clients::kThunderbird, "OsWinXP", "", "ThunderbirdBackup 31-12-2008.cvb"},
      {clients::kPocoMail20, "OsWinXP", "", "PocoMailBackup 31-12-2008.cvb"},
      {clients::kNetscape6, "OsWinXP", "6.x/7.x", "NetscapeBackup 6.x-7.x 31-12-2008.cvb"},
      {clients::kNetscape4, "OsWinXP", "4.x", "NetscapeBackup 4.x 31-12-2008.cvb"},
      // Families and the archive-only variant have no stem.
      {clients::kOpera, "OsWinXP", "", ""},
      {clients::kPocoMail4, "OsWinXP", "", ""},
      {0, "OsWinXP", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultArchiveName(c.code, c.windowsVersion, "31-12-2008", c.versionText), c.name)
        << c.code;
  }
  EXPECT_EQ(DigitsAndDashes("31/12/2008"), "31-12-2008");
  // The trailing space becomes a dash too; it is not trimmed.
  EXPECT_EQ(DigitsAndDashes("12.31.08 "), "12-31-08-");
  // The result changes with the day of the run, so only its characters are checked.
  const std::string today = ShortDateForFileName();
  EXPECT_FALSE(today.empty());
  EXPECT_EQ(today.find_first_not_of("0123456789-"), std::string::npos) << today;
}

// The key keeps the letter case and the space before the date. "NetscapeBackup 4.x 31-12-2008.cvb"
// loses only the last run of digits and dashes with the extension, so the 4.x stays and tells
// versions apart.
TEST(ArchiveNamingTest, NameKeyDropsUserPrefixAndDate) {
  EXPECT_EQ(ArchiveNameKey("Maria OutlookBackup 31-12-2008.cvb", "Maria "), "OutlookBackup ");
  EXPECT_EQ(ArchiveNameKey("outlookbackup 1-1-2009.CVB", "Maria "), "outlookbackup ");
  EXPECT_EQ(ArchiveNameKey("OExpressBackup31-12-2008.cvb", ""), "OExpressBackup");
  EXPECT_EQ(ArchiveNameKey("NetscapeBackup 4.x 31-12-2008.cvb", ""), "NetscapeBackup 4.x ");
  // Only a prefix that stands before the rest of the name is taken away.
  EXPECT_EQ(ArchiveNameKey("Maria 31-12-2008.cvb", "Maria 31-12-2008.cvb"), "Maria ");
}

// A folder of archives from two clients, two versions of a third and names of the user's
// own, each file a day older than the one before it in the list.
class PruneTest : public ::testing::Test {
protected:
  // Both prefixes get the same root, so a file written through prefix_ is seen by the code under
  // test through files_.
  PruneTest() : prefix_(temp_.path()), platformPrefix_(temp_.path()), files_(platformPrefix_) {
    prefix_.MakeFolder("C:\\Backups");
  }

  void Write(const std::vector<std::string>& newestFirst) {
    const auto now = fs::file_time_type::clock::now();
    int age = 1;
    for (const std::string& name : newestFirst) {
      const fs::path file = prefix_.WriteFile("C:\\Backups\\" + name, name);
      // Times are set explicitly because files written in quick succession could share one and
      // leave their order open. The first name becomes 24 hours old, the second 48, the third 72.
      fs::last_write_time(file, now - std::chrono::hours(24 * age++));
    }
  }

  // Reads the host folder directly, so the check does not lean on the FileSystem given to the
  // pruning. A set is used because directory iteration has no defined order.
  std::set<std::string> Remaining() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(prefix_.HostPath("C:\\Backups")))
      names.insert(entry.path().filename().string());
    return names;
  }

  // The order of declaration matters: the folder must exist before the prefixes take its path, and
  // platformPrefix_ before files_ is built from it. Destruction runs the other way, so the folder
  // goes last.
  testing::TempFolder temp_;
  testing::PrefixFiles prefix_;
  platform::Prefix platformPrefix_;
  platform::FileSystem files_;
};

TEST_F(PruneTest, ModesDeleteOnlyEarlierArchivesOfTheSameClientVersion) {
  const std::vector<std::string> earlier = {
      "EudoraBackup 05-01-2009.cvb",          "Maria ThunderbirdBackup 04-01-2009.cvb",
      "ThunderbirdBackup 03-01-2009.cvb",     "ThunderbirdBackup 03-01-2009.cvb.002",
      "NetscapeBackup 4.x 02-01-2009.cvb",    "thunderbirdbackup 01-01-2009.cvb",
      "ThunderbirdBackup Old 01-01-2009.cvb", "Mail.cvb",
      "ThunderbirdBackup 31-12-2008.cvb",
  };
  const std::string fresh = "Maria ThunderbirdBackup 06-01-2009.cvb";
  // Names that must survive in every case: other clients, another version, a stem with an extra
  // word, a user's own name and the new archive itself.
  const std::set<std::string> others = {"EudoraBackup 05-01-2009.cvb",
                                        "NetscapeBackup 4.x 02-01-2009.cvb",
                                        "ThunderbirdBackup Old 01-01-2009.cvb", "Mail.cvb", fresh};
  struct Case {
    PruneRule rule;
    std::set<std::string> deleted;
  };
  // Rule {1, 3} removes just the newest earlier Thunderbird archive, while a keep of 0 in mode 3
  // removes nothing rather than everything.
  const Case cases[] = {
      {{1, 3}, {"Maria ThunderbirdBackup 04-01-2009.cvb"}},
      {{2, 3}, {}},
      {{3, 0}, {}},
      // The two newest earlier Thunderbird archives stay; the others go with their volumes.
      {{3, 2}, {"ThunderbirdBackup 31-12-2008.cvb", "thunderbirdbackup 01-01-2009.cvb"}},
      {{3, 1},
       {"ThunderbirdBackup 03-01-2009.cvb", "ThunderbirdBackup 03-01-2009.cvb.002",
        "ThunderbirdBackup 31-12-2008.cvb", "thunderbirdbackup 01-01-2009.cvb"}},
  };
  for (const Case& c : cases) {
    // The previous case may have deleted files, so each one starts from an emptied folder.
    for (const auto& entry : fs::directory_iterator(prefix_.HostPath("C:\\Backups")))
      fs::remove(entry.path());
    // The new archive is written last, but its age must not matter: it is never counted.
    Write(earlier);
    Write({fresh});
    // The folder is spelled in another letter case than the one created, so the new archive must
    // be recognized regardless of case.
    PruneEarlierArchives(files_, c.rule, "c:\\backups\\" + fresh, "Maria ");

    std::set<std::string> expected = others;
    for (const std::string& name : earlier)
      if (!c.deleted.contains(name)) expected.insert(name);
    EXPECT_EQ(Remaining(), expected) << "mode " << c.rule.mode << " keep " << c.rule.keep;
  }
}

TEST_F(PruneTest, VersionsOfOneFamilyAreKeptApart) {
  // The 4.x archive is 48 hours old and the earlier 6.x-7.x one 72. If versions shared a key, mode
  // 1 would take the 4.x archive as the newest earlier one.
  Write({"NetscapeBackup 6.x-7.x 02-01-2009.cvb", "NetscapeBackup 4.x 01-01-2009.cvb",
         "NetscapeBackup 6.x-7.x 01-01-2009.cvb"});
  const std::vector<std::string> deleted =
      PruneEarlierArchives(files_, {1, 3}, "C:\\Backups\\NetscapeBackup 6.x-7.x 02-01-2009.cvb");
  EXPECT_EQ(deleted,
            std::vector<std::string>{"C:\\Backups\\NetscapeBackup 6.x-7.x 01-01-2009.cvb"});
  EXPECT_TRUE(Remaining().contains("NetscapeBackup 4.x 01-01-2009.cvb"));
}

TEST_F(PruneTest, ReuseTakesTheArchiveBeingOverwrittenElseTheNewestOfItsClient) {
  Write({"EudoraBackup 07-01-2009.cvb", "Maria ThunderbirdBackup 05-01-2009.cvb",
         "ThunderbirdBackup 04-01-2009.cvb", "ThunderbirdBackup Old 06-01-2009.cvb"});
  const std::string folder = "C:\\Backups\\";
  // No file has this name yet, so the newest with the same key is taken: Maria's at 48 hours,
  // ahead of the plain one at 72.
  EXPECT_EQ(EarlierArchiveToReuse(files_, folder + "ThunderbirdBackup 08-01-2009.cvb", "Maria "),
            folder + "Maria ThunderbirdBackup 05-01-2009.cvb");
  // This file exists, so it is chosen although Maria's archive is newer.
  EXPECT_EQ(EarlierArchiveToReuse(files_, folder + "ThunderbirdBackup 04-01-2009.cvb", "Maria "),
            folder + "ThunderbirdBackup 04-01-2009.cvb");
  EXPECT_EQ(EarlierArchiveToReuse(files_, folder + "OperaBackup 08-01-2009.cvb"), "");
}

} // namespace
} // namespace corvane::shell
