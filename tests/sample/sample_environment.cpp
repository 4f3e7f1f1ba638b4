// The sample environment of the README's main job: a Windows environment with e-mail
// clients and their data, made from the same fixture writers the tests use, and the
// comparison of a restored environment with it.
//
//   corvane-sample-environment make <prefix folder>
//       makes the environment and prints one line "client <keyword> <name>" per client
//   corvane-sample-environment make-installation <folder>
//       makes a Windows XP installation on disk whose user "bob" has Outlook Express and
//       Eudora, and prints the same lines for those two clients
//   corvane-sample-environment compare <sample prefix or installation> <restored prefix>
//       compares each client's folders and registry keys; exit status 1 on a difference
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
#include "support/eudora_fixture.h"
#include "support/favorites_fixture.h"
#include "support/hive_builder.h"
#include "support/host_files.h"
#include "support/installation_fixture.h"
#include "support/mail_installation.h"
#include "support/outlook_express_fixture.h"
#include "support/prefix_files.h"
#include "support/the_bat_fixture.h"
#include "support/thunderbird_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

// What a client's writer gets: the environment's files and registry, and the user's
// application data folder.
struct SampleEnvironment {
  const testing::PrefixFiles& files;
  platform::Registry& registry;
  std::string appData;
  std::string userName;
};

struct SampleClient {
  // The "/b" keyword that backs the client up.
  std::string keyword;
  std::string name;
  std::function<void(SampleEnvironment&)> write;
  // What a restore must bring back: folders below the user's profile, and registry keys
  // of the current user.
  std::vector<std::string> profileFolders;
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
std::vector<std::string> OutlookExpressStores() {
  std::vector<std::string> folders;
  for (const testing::OutlookExpressIdentity& identity : testing::OutlookExpressIdentities("user"))
    folders.push_back(identity.storeBelowProfile);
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
       {"AppData\\Roaming\\Thunderbird"},
       {}},
      {"thebat",
       "The Bat!",
       [](SampleEnvironment& sample) {
         testing::WriteTheBat(sample.files, sample.appData);
         ApplyKeys(sample.registry, platform::RootKey::kCurrentUser, testing::TheBatUserKeys());
         RegisterMailClient(sample.registry, "The Bat!");
       },
       {"AppData\\Roaming\\The Bat!"},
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
       {"AppData\\Roaming\\Qualcomm\\Eudora"},
       {},
       testing::EudoraUncoveredFiles()},
      {"favorites",
       "Internet Explorer favorites",
       [](SampleEnvironment& sample) {
         // The favorites lie in the user's profile, two levels above the application data.
         const std::string profile =
             sample.appData.substr(0, sample.appData.rfind("\\AppData\\Roaming"));
         testing::WriteFavorites(sample.files, profile + "\\Favorites");
         ApplyKeys(sample.registry, platform::RootKey::kCurrentUser,
                   testing::InternetExplorerUserKeys());
       },
       {"Favorites"},
       {"Software\\Microsoft\\Internet Explorer\\TypedURLs"},
       // Only the shortcuts belong to the favorites.
       KeysOf(testing::FavoritesOtherFiles())},
      {"oexpress",
       "Outlook Express",
       [](SampleEnvironment& sample) {
         testing::WriteOutlookExpress(sample.files, sample.userName);
         ApplyKeys(sample.registry, platform::RootKey::kCurrentUser,
                   testing::OutlookExpressUserKeys(sample.userName));
         ApplyKeys(sample.registry, platform::RootKey::kLocalMachine,
                   testing::OutlookExpressMachineKeys());
         RegisterMailClient(sample.registry, "Outlook Express");
       },
       OutlookExpressStores(),
       {"Identities"},
       OutlookExpressValuesNotCovered()},
  };
  return kClients;
}

std::string ProfileOf(const platform::Prefix& prefix) {
  return "C:\\users\\" + prefix.UserName();
}

std::string AppDataOf(const platform::Prefix& prefix) {
  return ProfileOf(prefix) + "\\AppData\\Roaming";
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
  SampleEnvironment sample{files, registry, AppDataOf(prefix), prefix.UserName()};
  for (const SampleClient& client : Clients()) {
    client.write(sample);
    std::cout << "client " << client.keyword << " " << client.name << "\n";
  }
  return 0;
}

// The user of the sample installation.
constexpr std::string_view kInstallationUser = "bob";

int MakeInstallation(const fs::path& folder) {
  if (fs::exists(folder) && !fs::is_empty(folder)) {
    std::cerr << "The folder " << folder << " is not empty; the sample needs a new one.\n";
    return 1;
  }
  // The fixture writers reach the installation's C: through the drive links of a
  // prefix-like folder of their own, which is gone afterwards.
  const fs::path drives = folder.parent_path() / (folder.filename().string() + ".drives");
  testing::BuildMailInstallation(folder, testing::WindowsLayout::kXp, kInstallationUser, drives);
  fs::remove_all(drives);
  std::cout << "user " << kInstallationUser << "\n";
  for (const SampleClient& client : Clients()) {
    if (client.keyword == "oexpress" || client.keyword == "eudora")
      std::cout << "client " << client.keyword << " " << client.name << "\n";
  }
  return 0;
}

// The sample to compare with: a Windows installation on disk, opened for reading only
// for its first user, or a Wine prefix.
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
  const platform::Prefix restored(restoredRoot);
  const platform::FileSystem sampleFiles(sample);
  const platform::FileSystem restoredFiles(restored);
  platform::Registry sampleRegistry(sample);
  platform::Registry restoredRegistry(restored);
  int differences = 0;
  for (const SampleClient& client : Clients()) {
    for (const std::string& folder : client.profileFolders) {
      const auto from = sampleFiles.Paths().ToHostPath(ProfileOf(sample) + "\\" + folder);
      const auto to = restoredFiles.Paths().ToHostPath(ProfileOf(restored) + "\\" + folder);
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
  if (arguments.size() == 2 && arguments[0] == "make-installation")
    return MakeInstallation(fs::absolute(arguments[1]));
  if (arguments.size() == 3 && arguments[0] == "compare")
    return Compare(fs::absolute(arguments[1]), fs::absolute(arguments[2]));
  std::cerr << "usage: corvane-sample-environment make <prefix folder>\n"
               "       corvane-sample-environment make-installation <folder>\n"
               "       corvane-sample-environment compare <sample prefix or installation> "
               "<restored prefix>\n";
  return 2;
}
