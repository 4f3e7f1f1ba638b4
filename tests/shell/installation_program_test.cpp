// The built program on a Windows installation on disk: the clients' data backed up from
// the installation restore into an empty Wine prefix, and into an installation again,
// where the restored values are read back with hivex.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prefix.h"
#include "platform/registry.h"
#include "shell/corvane_process.h"
#include "support/eudora_fixture.h"
#include "support/hive_builder.h"
#include "support/host_files.h"
#include "support/installation_fixture.h"
#include "support/mail_installation.h"
#include "support/outlook_express_fixture.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;
using testing::WindowsLayout;

constexpr std::string_view kUser = "bob";

std::string EudoraFolder() {
  return testing::MailInstallationEudoraFolder(kUser);
}

// The keys and values of fixture keys that the registry lacks or holds otherwise.
std::vector<std::string> MissingValues(platform::Registry& registry, platform::RootKey root,
                                       const std::vector<testing::HiveKeyFixture>& keys) {
  std::vector<std::string> missing;
  for (const testing::HiveKeyFixture& key : keys) {
    for (const auto& [name, value] : key.values) {
      platform::Result<std::optional<platform::RegistryValue>> read =
          registry.Key(root, key.path).ReadValue(name);
      if (!read || !*read || **read != value) missing.push_back(key.path + " " + name);
    }
  }
  return missing;
}

// The files of `expected` (relative paths with "/") that `folder` lacks or holds otherwise.
std::vector<std::string> MissingFiles(const fs::path& folder,
                                      const std::map<std::string, std::string>& expected) {
  const std::map<std::string, std::string> found = testing::FilesBelow(folder);
  std::vector<std::string> missing;
  for (const auto& [path, content] : expected) {
    const auto at = found.find(path);
    if (at == found.end() || at->second != content) missing.push_back(path);
  }
  return missing;
}

std::map<std::string, std::string> CoveredEudoraFiles() {
  std::map<std::string, std::string> files = testing::EudoraFiles();
  for (const std::string& uncovered : testing::EudoraUncoveredFiles())
    files.erase(uncovered);
  return files;
}

class InstallationProgramTest : public ::testing::TestWithParam<WindowsLayout> {
protected:
  std::vector<testing::HiveKeyFixture> UserKeys() const {
    std::vector<testing::HiveKeyFixture> keys = testing::EudoraUserKeys(CommandLine());
    if (GetParam() == WindowsLayout::kXp) {
      for (testing::HiveKeyFixture& key : testing::OutlookExpressUserKeys(kUser))
        keys.push_back(std::move(key));
    }
    return keys;
  }
  // The user's values a restore brings back as they were: Eudora's, and the keys of
  // Outlook Express that its archive holds (identities, address book, accounts), with
  // expandable strings expanded and the store roots left out, since a restore writes
  // those as the folders it restored into.
  std::vector<testing::HiveKeyFixture> RestoredUserKeys() const {
    std::vector<testing::HiveKeyFixture> kept = testing::EudoraUserKeys(CommandLine());
    if (GetParam() != WindowsLayout::kXp) return kept;
    for (testing::HiveKeyFixture key : testing::OutlookExpressUserKeys(kUser)) {
      const bool archived =
          key.path.starts_with("identities\\") ||
          key.path.starts_with("Software\\Microsoft\\WAB") ||
          key.path.starts_with("Software\\Microsoft\\Internet Account Manager\\Accounts");
      if (!archived) continue;
      std::erase_if(key.values, [](const auto& value) { return value.first == "Store Root"; });
      for (auto& [name, value] : key.values) {
        if (value.type == platform::ValueType::kExpandString)
          value = platform::RegistryValue::String(value.AsText());
      }
      kept.push_back(std::move(key));
    }
    return kept;
  }
  static std::string CommandLine() { return testing::EudoraCommandLine(EudoraFolder()); }

  // An installation whose user has Eudora and, on XP, Outlook Express; or one with the
  // user's profile only.
  void BuildMailInstallation(const fs::path& drive, bool withMail) {
    if (withMail) {
      testing::BuildMailInstallation(
          drive, GetParam(), kUser, temp_.path() / ("fixture-drives-" + drive.filename().string()));
      return;
    }
    testing::InstallationFixture fixture;
    fixture.layout = GetParam();
    fixture.profilesFolder = "users";
    fixture.users.push_back({std::string(kUser)});
    testing::BuildInstallation(drive, fixture);
  }

  std::map<std::string, std::string> Environment(const fs::path& prefix) const {
    return {{"WINEPREFIX", prefix.string()},
            {"USER", std::string(kUser)},
            {"HOME", (temp_.path() / "home").string()},
            {"XDG_CONFIG_HOME", (temp_.path() / "config").string()},
            {"XDG_DATA_HOME", (temp_.path() / "data").string()},
            {"XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()}};
  }

  // Backs up the installation's clients; the archives' names.
  std::vector<std::string> BackUp() {
    BuildMailInstallation(installation_, true);
    const std::map<std::string, std::string> before = testing::FilesBelow(installation_);
    const CorvaneRun backup =
        RunCorvane({"--windows", installation_.string(), "backup", "--clients", "oexpress,eudora",
                    "--to", backups_.string()},
                   Environment(temp_.path() / "unused-prefix"));
    EXPECT_EQ(backup.exitStatus, 0) << backup.standardError;
    // A backup reads the installation and changes nothing in it, not even a lock file.
    const std::map<std::string, std::string> after = testing::FilesBelow(installation_);
    std::vector<std::string> changed;
    for (const auto& [path, content] : after) {
      const auto at = before.find(path);
      if (at == before.end() || at->second != content) changed.push_back(path);
    }
    // Not even the key an export makes when it is missing: the source of a rescue stays
    // byte for byte as it was, and no copy of a hive is left beside it.
    EXPECT_EQ(changed, std::vector<std::string>{});
    // Nothing of a Wine prefix is made for a run on an installation.
    EXPECT_FALSE(fs::exists(temp_.path() / "unused-prefix"));
    std::vector<std::string> archives = testing::NamesIn(backups_);
    // On Windows 10 the keyword of Outlook Express backs up Windows Mail, which takes its
    // place there; its archive is made all the same.
    EXPECT_EQ(archives.size(), 2u) << backup.standardError;
    return archives;
  }

  // The archives that an XP-playing Wine prefix can take: Eudora's, and Outlook
  // Express's when the installation had it.
  static std::vector<std::string> RestorableIn(const std::vector<std::string>& archives) {
    std::vector<std::string> restorable;
    for (const std::string& archive : archives) {
      if (archive.rfind("WindowsMail", 0) != 0) restorable.push_back(archive);
    }
    return restorable;
  }

  testing::TempFolder temp_;
  fs::path installation_ = temp_.path() / "windows";
  fs::path backups_ = temp_.path() / "backups";
};

TEST_P(InstallationProgramTest, BackupFromAnInstallationRestoresIntoAnEmptyWinePrefix) {
  const std::vector<std::string> archives = BackUp();
  ASSERT_FALSE(HasFailure());

  const fs::path prefix = temp_.path() / "prefix";
  for (const std::string& archive : RestorableIn(archives)) {
    const CorvaneRun restore = RunCorvane({"restore", "--from", (backups_ / archive).string(),
                                           "--to", (temp_.path() / "restored").string()},
                                          Environment(prefix));
    EXPECT_EQ(restore.exitStatus, 0) << archive << ": " << restore.standardError;
  }

  const fs::path profile = prefix / "drive_c" / "users" / std::string(kUser);
  EXPECT_EQ(MissingFiles(profile / "AppData/Roaming/Qualcomm/Eudora", CoveredEudoraFiles()),
            std::vector<std::string>{});
  if (GetParam() == WindowsLayout::kXp) {
    for (const testing::OutlookExpressIdentity& identity :
         testing::OutlookExpressIdentities(kUser)) {
      std::string below = identity.storeBelowProfile;
      std::replace(below.begin(), below.end(), '\\', '/');
      EXPECT_EQ(MissingFiles(profile / below, testing::OutlookExpressStoreFiles(identity)),
                std::vector<std::string>{})
          << identity.userName;
    }
  }
  platform::Registry registry{platform::Prefix(prefix),
                              testing::IsolatedRegistryOptions(temp_.path())};
  EXPECT_EQ(MissingValues(registry, platform::RootKey::kCurrentUser, RestoredUserKeys()),
            std::vector<std::string>{});
}

TEST_P(InstallationProgramTest, BackupRestoresBackIntoAnInstallationAsHivexReadsIt) {
  const std::vector<std::string> archives = BackUp();
  ASSERT_FALSE(HasFailure());
  const fs::path target = temp_.path() / "other-windows";
  BuildMailInstallation(target, false);
  const fs::path userHive = target / "users" / std::string(kUser) / "NTUSER.DAT";

  for (const std::string& archive : archives) {
    const CorvaneRun restore =
        RunCorvane({"--windows", target.string(), "restore", "--from",
                    (backups_ / archive).string(), "--to", (temp_.path() / "restored").string()},
                   Environment(temp_.path() / "unused-prefix"));
    EXPECT_EQ(restore.exitStatus, 0) << archive << ": " << restore.standardError;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "unused-prefix"));

  std::vector<std::string> missing;
  for (const testing::HiveKeyFixture& key : RestoredUserKeys()) {
    for (const auto& [name, value] : key.values) {
      if (testing::ReadBinaryHiveValue(userHive, key.path, name) != value)
        missing.push_back(key.path + " " + name);
    }
  }
  EXPECT_EQ(missing, std::vector<std::string>{});
  // The hive as it was before the restore is kept beside it.
  std::vector<std::string> copies;
  for (const std::string& name : testing::NamesIn(userHive.parent_path())) {
    if (name.rfind("NTUSER.DAT.corvane-", 0) == 0) copies.push_back(name);
  }
  EXPECT_EQ(copies.size(), 1u);
  EXPECT_EQ(MissingFiles(target / "users" / std::string(kUser) / "AppData/Roaming/Qualcomm/Eudora",
                         CoveredEudoraFiles()),
            std::vector<std::string>{});
}

// The sample tool's disk, in the layout's own folders (Bob's "Application Data" below
// "Documents and Settings" on XP, "AppData\Roaming" below "Users" on 10) with every client
// it has there, moved into the Wine prefix of a user of another name, and back: each
// client's folders arrive among that user's own folders, and nothing is left in a copy
// of the other layout.
TEST_P(InstallationProgramTest, EveryClientOfARealLayoutMovesToAnotherUserAndBack) {
  const bool xp = GetParam() == WindowsLayout::kXp;
  const CorvaneLaunch sampleTool{CORVANE_SAMPLE_ENVIRONMENT_PATH, {}};
  std::map<std::string, std::string> environment = Environment(temp_.path() / "prefix");
  environment["USER"] = "carol";
  const auto clientsOf = [](const std::string& lines) {
    std::string list;
    std::istringstream in(lines);
    for (std::string kind, keyword, rest; in >> kind >> keyword && std::getline(in, rest);) {
      if (kind == "client") list += (list.empty() ? "" : ",") + keyword;
    }
    return list;
  };

  const CorvaneRun made =
      RunCorvane(sampleTool, {"make-installation", installation_.string(), xp ? "xp" : "10"},
                 environment);
  ASSERT_EQ(made.exitStatus, 0) << made.standardError;
  const std::string clients = clientsOf(made.standardOutput);
  EXPECT_EQ(clients, xp ? "thunderbird,thebat,eudora,favorites,oexpress"
                        : "thunderbird,thebat,eudora,favorites");
  const CorvaneRun backup = RunCorvane({"--windows", installation_.string(), "backup",
                                        "--clients", clients, "--to", backups_.string()},
                                       environment);
  ASSERT_EQ(backup.exitStatus, 0) << backup.standardError;
  const fs::path prefix = temp_.path() / "prefix";
  std::string notes;
  for (const std::string& archive : testing::NamesIn(backups_)) {
    const CorvaneRun restore = RunCorvane({"restore", "--from", (backups_ / archive).string(),
                                           "--to", (temp_.path() / "restored").string()},
                                          environment);
    EXPECT_EQ(restore.exitStatus, 0) << archive << ": " << restore.standardError;
    notes += restore.standardOutput + restore.standardError;
  }
  const CorvaneRun compared =
      RunCorvane(sampleTool, {"compare", installation_.string(), prefix.string()}, environment);
  EXPECT_EQ(compared.exitStatus, 0) << compared.standardOutput;
  EXPECT_FALSE(fs::exists(prefix / "drive_c" / "Documents and Settings"));
  EXPECT_FALSE(fs::exists(prefix / "drive_c" / "users" / "Bob"));
  EXPECT_NE(notes.find("C:\\users\\carol\\AppData\\Roaming\\Qualcomm\\Eudora"), std::string::npos)
      << notes;
  if (!xp) return;

  // Back: the prefix's backups restored into an installation of Bob with no mail yet.
  const fs::path back = temp_.path() / "back";
  testing::InstallationFixture fixture;
  fixture.layout = GetParam();
  fixture.users.push_back({"Bob"});
  testing::BuildInstallation(back, fixture);
  const fs::path again = temp_.path() / "again";
  const CorvaneRun backupHere = RunCorvane(
      {"backup", "--clients", clients, "--to", again.string()}, environment);
  ASSERT_EQ(backupHere.exitStatus, 0) << backupHere.standardError;
  for (const std::string& archive : testing::NamesIn(again)) {
    const CorvaneRun restore =
        RunCorvane({"--windows", back.string(), "restore", "--from", (again / archive).string(),
                    "--to", (temp_.path() / "restored").string()},
                   environment);
    EXPECT_EQ(restore.exitStatus, 0) << archive << ": " << restore.standardError;
  }
  const CorvaneRun comparedBack =
      RunCorvane(sampleTool, {"compare", installation_.string(), back.string()}, environment);
  EXPECT_EQ(comparedBack.exitStatus, 0) << comparedBack.standardOutput;
  EXPECT_TRUE(fs::exists(back / "Documents and Settings" / "Bob" / "Application Data" /
                         "Qualcomm" / "Eudora" / "eudora.ini"));
}

TEST_P(InstallationProgramTest, ChoosingTheUserOrAWrongOptionEndsBeforeAnyJob) {
  testing::InstallationFixture fixture;
  fixture.layout = GetParam();
  fixture.users = {{"bob"}, {"carol"}};
  testing::BuildInstallation(installation_, fixture);
  const std::string folder = installation_.string();
  struct Case {
    std::vector<std::string> parameters;
    int exitStatus;
    std::vector<std::string> said; // each must be in standard error
  };
  const Case cases[] = {
      {{"--windows", folder, "backup", "--clients", "eudora", "--to", backups_.string()},
       2,
       {"several users; choose one with --user", "  bob\t", "  carol\t"}},
      {{"--windows", folder, "--user", "dave", "/b", "/c:eudora", "/p:" + backups_.string()},
       2,
       {"no user of this name", "dave", "  carol\t"}},
      {{"--windows", folder, "--user", "Carol", "/auto"}, 2, {"Scheduled backups belong"}},
      {{"--windows", folder, "--user", "bob", "--drive", "D:=" + (temp_.path() / "none").string(),
        "/b", "/c:eudora", "/p:" + backups_.string()},
       2,
       {"--drive D:=FOLDER"}},
      {{"--windows", temp_.path().string(), "/b", "/c:eudora", "/p:" + backups_.string()},
       2,
       {"cannot be opened as a Windows installation", temp_.path().string()}},
      // The user chosen, a backup of nothing installed runs and ends as it always does.
      {{"--windows", folder, "--user", "CAROL", "backup", "--clients", "eudora", "--to",
        backups_.string()},
       0,
       {}},
  };
  for (const Case& c : cases) {
    const CorvaneRun run = RunCorvane(c.parameters, Environment(temp_.path() / "unused-prefix"));
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.standardError;
    for (const std::string& text : c.said)
      EXPECT_NE(run.standardError.find(text), std::string::npos) << run.standardError;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "unused-prefix"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, InstallationProgramTest,
                         ::testing::Values(WindowsLayout::kXp, WindowsLayout::kWindows10),
                         [](const auto& info) {
                           return info.param == WindowsLayout::kXp ? "Xp" : "Windows10";
                         });

} // namespace
} // namespace corvane::shell
