// The sample environment of the README's main job: a Windows environment with e-mail
// clients and their data, made from the same fixture writers the tests use, and the
// comparison of a restored environment with it.
//
//   corvane-sample-environment make <prefix folder>
//       makes the environment and prints one line "client <keyword> <name>" per client
//   corvane-sample-environment make-installation <folder> [xp|10]
//       makes a Windows installation on disk (Windows XP unless "10" is given) whose user
//       "Bob" has the same clients in the layout's own folders ("Documents and
//       Settings\Bob\Application Data" on XP, "Users\Bob\AppData\Roaming" on 10;
//       Outlook Express on XP only), and prints "user Bob" and the same client lines
//   corvane-sample-environment compare <sample prefix or installation> <restored one>
//       compares each client's folders and registry keys; exit status 1 on a difference.
//       Folders are compared by what they are to their user (the application data, the
//       favorites, a place in the profile), so a sample restored for another user or
//       into another layout compares with its own folders
//
// A client joins the sample with one row in kClients.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/installation.h"
#include "platform/prefix.h"
#include "platform/prefix_setup.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "support/eudora_fixture.h"
#include "support/favorites_fixture.h"
#include "support/hive_builder.h"
#include "support/host_files.h"
#include "support/installation_fixture.h"
#include "support/outlook_express_fixture.h"
#include "support/prefix_files.h"
#include "support/the_bat_fixture.h"
#include "support/thunderbird_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

// What a client's writer gets: the environment's files and registry, and the user's
// folders.
struct SampleEnvironment {
  const testing::PrefixFiles& files;
  platform::Registry& registry;
  std::string userName;
  std::string profile;
  std::string appData;
  std::string favorites;
  bool windowsDisk = false; // a Windows installation on disk, not a prefix

  testing::OutlookExpressPlace OutlookExpress() const {
    if (!windowsDisk) return {};
    return {profile, appData};
  }
};

// A folder of the user's, by what it is to the user ("Profile", or a shell folder's
// name such as "AppData") and the path below it.
struct SampleFolder {
  std::string kind;
  std::string below;
};

struct SampleClient {
  // The "/b" keyword that backs the client up.
  std::string keyword;
  std::string name;
  std::function<void(SampleEnvironment&)> write;
  // What a restore must bring back: the user's folders, and registry keys of the
  // current user.
  std::vector<SampleFolder> folders;
  std::vector<std::string> userKeys;
  // Files of those folders ("/" separators) and values of those keys ("key\\value") that a
  // restore is not meant to bring back as they were.
  std::set<std::string> notCovered = {};
};

void RegisterMailClient(platform::Registry& registry, std::string_view name) {
  (void)registry.Key(platform::RootKey::kLocalMachine, "Software\\Clients\\Mail")
      .Subkey(name)
      .Create();
}

using testing::ApplyKeys;

// The identities' mail stores below the user's profile, for the sample's user name (the
// stores' places do not depend on it).
std::vector<SampleFolder> OutlookExpressFolders() {
  std::vector<SampleFolder> folders;
  for (const testing::OutlookExpressIdentity& identity : testing::OutlookExpressIdentities("user"))
    folders.push_back({"Profile", identity.storeBelowProfile});
  folders.push_back({"AppData", "Microsoft\\Address Book"});
  return folders;
}

// The store roots come back with their variables expanded, and the choice of the default
// and last identity stays the restored environment's own.
std::set<std::string> OutlookExpressValuesNotCovered() {
  std::set<std::string> values = {"Identities\\Default User ID", "Identities\\Last User ID",
                                  "Identities\\Last Username"};
  for (const testing::OutlookExpressIdentity& identity : testing::OutlookExpressIdentities("user"))
    values.insert("Identities\\" + identity.keyName +
                  "\\Software\\Microsoft\\Outlook Express\\5.0\\Store Root");
  return values;
}

std::set<std::string> KeysOf(const std::map<std::string, std::string>& files) {
  std::set<std::string> keys;
  for (const auto& entry : files)
    keys.insert(entry.first);
  return keys;
}

const std::vector<SampleClient>& Clients() {
  static const std::vector<SampleClient> kClients = {
      {"thunderbird",
       "Thunderbird",
       [](SampleEnvironment& sample) {
         testing::WriteThunderbird(sample.files, sample.appData + "\\Thunderbird");
         RegisterMailClient(sample.registry, "Mozilla Thunderbird");
         (void)sample.registry
             .Key(platform::RootKey::kLocalMachine, "Software\\Mozilla\\Mozilla Thunderbird")
             .Create();
       },
       {{"AppData", "Thunderbird"}},
       {}},
      {"thebat",
       "The Bat!",
       [](SampleEnvironment& sample) {
         testing::WriteTheBat(sample.files, sample.appData);
         ApplyKeys(sample.registry, platform::RootKey::kCurrentUser, testing::TheBatUserKeys());
         RegisterMailClient(sample.registry, "The Bat!");
       },
       {{"AppData", "The Bat!"}},
       {"Software\\RIT"},
       {std::string(testing::kTheBatStrayFile)}},
      {"eudora",
       "Eudora",
       [](SampleEnvironment& sample) {
         const std::string dataFolder = sample.appData + "\\Qualcomm\\Eudora";
         testing::WriteEudora(sample.files, dataFolder);
         const std::string commandLine = testing::EudoraCommandLine(dataFolder);
         ApplyKeys(sample.registry, platform::RootKey::kCurrentUser,
                   testing::EudoraUserKeys(commandLine));
         ApplyKeys(sample.registry, platform::RootKey::kLocalMachine,
                   testing::EudoraMachineKeys(commandLine));
         RegisterMailClient(sample.registry, "Eudora");
       },
       {{"AppData", "Qualcomm\\Eudora"}},
       {},
       testing::EudoraUncoveredFiles()},
      {"favorites",
       "Internet Explorer favorites",
       [](SampleEnvironment& sample) {
         testing::WriteFavorites(sample.files, sample.favorites);
         ApplyKeys(sample.registry, platform::RootKey::kCurrentUser,
                   testing::InternetExplorerUserKeys());
       },
       {{"Favorites", ""}},
       {"Software\\Microsoft\\Internet Explorer\\TypedURLs"},
       // Only the shortcuts belong to the favorites.
       KeysOf(testing::FavoritesOtherFiles())},
      {"oexpress",
       "Outlook Express",
       [](SampleEnvironment& sample) {
         testing::WriteOutlookExpress(sample.files, sample.userName, sample.OutlookExpress());
         ApplyKeys(sample.registry, platform::RootKey::kCurrentUser,
                   testing::OutlookExpressUserKeys(sample.userName, sample.OutlookExpress()));
         ApplyKeys(sample.registry, platform::RootKey::kLocalMachine,
                   testing::OutlookExpressMachineKeys());
         RegisterMailClient(sample.registry, "Outlook Express");
       },
       OutlookExpressFolders(),
       {"Identities"},
       OutlookExpressValuesNotCovered()},
  };
  return kClients;
}

// The sample's folders as the environment's own shell folders name them.
SampleEnvironment SampleIn(const testing::PrefixFiles& files, platform::Registry& registry,
                           std::string userName, bool windowsDisk) {
  const platform::ShellFolders folders(registry);
  return {files,
          registry,
          std::move(userName),
          folders.UserProfile(),
          folders.Folder("AppData").value_or(folders.UserProfile() + "\\AppData\\Roaming"),
          folders.Folder("Favorites").value_or(folders.UserProfile() + "\\Favorites"),
          windowsDisk};
}

int Make(const fs::path& root) {
  if (fs::exists(root) && !fs::is_empty(root)) {
    std::cerr << "The folder " << root << " is not empty; the sample needs a new one.\n";
    return 1;
  }
  const platform::Prefix prefix(root);
  if (platform::Result<bool> made = platform::EnsurePrefix(prefix); !made) {
    std::cerr << made.message() << "\n";
    return 1;
  }
  platform::Registry registry(prefix);
  // The fixture writers make the drive links themselves, as Wine lays them out.
  fs::remove(root / "dosdevices" / "c:");
  fs::remove(root / "dosdevices" / "z:");
  const testing::PrefixFiles files(root);
  SampleEnvironment sample = SampleIn(files, registry, prefix.UserName(), false);
  for (const SampleClient& client : Clients()) {
    client.write(sample);
    std::cout << "client " << client.keyword << " " << client.name << "\n";
  }
  return 0;
}

// The user of the sample installation, spelt as Windows shows a user who gave his name.
constexpr std::string_view kInstallationUser = "Bob";

int MakeInstallation(const fs::path& folder, testing::WindowsLayout layout) {
  if (fs::exists(folder) && !fs::is_empty(folder)) {
    std::cerr << "The folder " << folder << " is not empty; the sample needs a new one.\n";
    return 1;
  }
  testing::InstallationFixture fixture;
  fixture.layout = layout;
  fixture.users.push_back({std::string(kInstallationUser)});
  testing::BuildInstallation(folder, fixture);
  {
    // The clients' writers fill the installation through its own registry and a drive C:
    // that is its folder, made in a prefix-like folder of their own that is gone after.
    const fs::path drives = folder.parent_path() / (folder.filename().string() + ".drives");
    const testing::PrefixFiles files(drives);
    files.MapDrive('c', folder);
    platform::Registry registry(platform::Prefix::ForInstallation(
        testing::OpenFixtureInstallation(folder, std::string(kInstallationUser))));
    SampleEnvironment sample = SampleIn(files, registry, std::string(kInstallationUser), true);
    std::cout << "user " << kInstallationUser << "\n";
    for (const SampleClient& client : Clients()) {
      // Outlook Express came with Windows up to XP only.
      if (client.keyword == "oexpress" && layout != testing::WindowsLayout::kXp) continue;
      client.write(sample);
      std::cout << "client " << client.keyword << " " << client.name << "\n";
    }
    fs::remove_all(drives);
  }
  // Writing a hive keeps the hive before it beside it; the sample is a fresh disk.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".corvane-") != std::string::npos)
      fs::remove(entry.path());
  }
  return 0;
}

// A side of a comparison: a Windows installation on disk, opened for reading only for
// its first user, or a Wine prefix.
platform::Prefix SampleOf(const fs::path& root) {
  if (!platform::IsInstallationFolder(root)) return platform::Prefix(root);
  platform::Result<std::vector<platform::InstallationUser>> users =
      platform::ListInstallationUsers(root);
  if (!users || users->empty()) return platform::Prefix(root);
  platform::Installation installation = platform::OpenInstallation(root, users->front(), {});
  installation.readOnly = true;
  return platform::Prefix::ForInstallation(std::move(installation));
}

using testing::FilesBelow;

// Every value below a key, by "subkey\value" path.
void ValuesBelow(const platform::RegistryKey& key, const std::string& path,
                 std::map<std::string, std::string>& values) {
  if (platform::Result<std::vector<platform::NamedValue>> named = key.Values(); named) {
    for (const platform::NamedValue& value : *named)
      values[path + "\\" + value.name] = value.value.data;
  }
  if (platform::Result<std::vector<std::string>> subkeys = key.SubkeyNames(); subkeys) {
    for (const std::string& name : *subkeys)
      ValuesBelow(key.Subkey(name), path + "\\" + name, values);
  }
}

int Compare(const fs::path& sampleRoot, const fs::path& restoredRoot) {
  const platform::Prefix sample = SampleOf(sampleRoot);
  const platform::Prefix restored = SampleOf(restoredRoot);
  const platform::FileSystem sampleFiles(sample);
  const platform::FileSystem restoredFiles(restored);
  platform::Registry sampleRegistry(sample);
  platform::Registry restoredRegistry(restored);
  int differences = 0;
  const platform::ShellFolders sampleFolders(sampleRegistry);
  const platform::ShellFolders restoredFolders(restoredRegistry);
  const auto place = [](const platform::ShellFolders& folders, const SampleFolder& folder) {
    std::string base = folder.kind == "Profile" ? folders.UserProfile()
                                                : folders.Folder(folder.kind).value_or("");
    return folder.below.empty() ? base : base + "\\" + folder.below;
  };
  for (const SampleClient& client : Clients()) {
    for (const SampleFolder& sampleFolder : client.folders) {
      const std::string folder = place(sampleFolders, sampleFolder);
      const auto from = sampleFiles.Paths().ToHostPath(folder);
      const auto to = restoredFiles.Paths().ToHostPath(place(restoredFolders, sampleFolder));
      const auto expected = from ? FilesBelow(*from) : std::map<std::string, std::string>{};
      const auto actual = to ? FilesBelow(*to) : std::map<std::string, std::string>{};
      int same = 0;
      std::size_t covered = 0;
      for (const auto& [name, bytes] : expected) {
        if (client.notCovered.contains(name)) continue;
        ++covered;
        const auto found = actual.find(name);
        if (found == actual.end()) {
          std::cout << "  missing  " << client.name << ": " << folder << "/" << name << "\n";
          ++differences;
        } else if (found->second != bytes) {
          std::cout << "  differs  " << client.name << ": " << folder << "/" << name << "\n";
          ++differences;
        } else {
          ++same;
        }
      }
      // A client the sample does not hold (an installation has only some) says nothing.
      if (expected.empty()) continue;
      std::cout << client.name << ": " << same << " of " << covered << " files came back in "
                << (to ? to->string() : folder) << "\n";
    }
    for (const std::string& keyPath : client.userKeys) {
      std::map<std::string, std::string> expected;
      std::map<std::string, std::string> actual;
      ValuesBelow(sampleRegistry.Key(platform::RootKey::kCurrentUser, keyPath), keyPath, expected);
      ValuesBelow(restoredRegistry.Key(platform::RootKey::kCurrentUser, keyPath), keyPath, actual);
      int same = 0;
      std::size_t covered = 0;
      for (const auto& [name, data] : expected) {
        if (client.notCovered.contains(name)) continue;
        ++covered;
        const auto found = actual.find(name);
        if (found == actual.end() || found->second != data) {
          std::cout << "  registry " << client.name << ": " << name << "\n";
          ++differences;
        } else {
          ++same;
        }
      }
      if (expected.empty()) continue;
      std::cout << client.name << ": " << same << " of " << covered
                << " registry values came back below HKEY_CURRENT_USER\\" << keyPath << "\n";
    }
  }
  return differences == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 2 && arguments[0] == "make") return Make(arguments[1]);
  if ((arguments.size() == 2 || arguments.size() == 3) && arguments[0] == "make-installation" &&
      (arguments.size() == 2 || arguments[2] == "xp" || arguments[2] == "10")) {
    return MakeInstallation(fs::absolute(arguments[1]),
                            arguments.size() == 3 && arguments[2] == "10"
                                ? testing::WindowsLayout::kWindows10
                                : testing::WindowsLayout::kXp);
  }
  if (arguments.size() == 3 && arguments[0] == "compare")
    return Compare(fs::absolute(arguments[1]), fs::absolute(arguments[2]));
  std::cerr << "usage: corvane-sample-environment make <prefix folder>\n"
               "       corvane-sample-environment make-installation <folder> [xp|10]\n"
               "       corvane-sample-environment compare <sample prefix or installation> "
               "<restored prefix or installation>\n";
  return 2;
}
