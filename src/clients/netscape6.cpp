// Netscape 6.x/7.x: the profiles listed in "registry.dat". The archive holds each
// profile's mail folders under their paths below the profiles folder, its settings and
// address books under the identity's name, "registry.dat" once at the root, and in the
// manifest the folder each backed-up profile had.

#include "archive/archive_messages.h"
#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "clients/netscape.h"
#include "clients/netscape_steps.h"
#include "platform/text.h"

namespace corvane::clients::netscape6 {
namespace {

using netscape::WithBackslash;

constexpr std::size_t kMailFoldersItem = 2;
constexpr std::size_t kMostMailFolders = 1000;

// The files of a profile kept under the identity's name.
const std::vector<std::string>& ProfileFiles() {
  static const std::vector<std::string> kFiles = {"prefs.js",    "abook.mab", "history.mab",
                                                  "panacea.dat", "xul.mfl",   "localstore.rdf",
                                                  "panels.rdf"};
  return kFiles;
}

std::vector<std::string> ProfileEntries(std::string_view identity) {
  std::vector<std::string> entries;
  for (const std::string& file : ProfileFiles())
    entries.push_back(std::string(identity) + "\\" + file);
  return entries;
}

netscape::ProfileList& Profiles(ClientContext& context) {
  return context.clientState.Of<netscape::ProfileList>();
}

void ListProfiles(ClientContext& context) {
  netscape::ProfileList& list = Profiles(context);
  platform::Result<std::string> bytes =
      context.files.ReadFile(netscape::AppDataFolder(context) + "\\Mozilla\\registry.dat");
  list.folders = bytes ? netscape::FindProfileFolders(*bytes) : std::vector<std::string>();
  list.listed = true;
}

std::string WithoutBackslash(std::string_view folder) {
  while (!folder.empty() && folder.back() == '\\')
    folder.remove_suffix(1);
  return std::string(folder);
}

// The folder the profile's mail entries are named relative to: the profiles folder, or
// for a profile kept elsewhere the folder two levels above it, so that the entries have
// the same form either way.
std::string ProfilesBase(std::string_view profileFolder) {
  const std::string profile = WithoutBackslash(profileFolder);
  const std::string below = netscape::ProfileBelowProfilesFolder(profile);
  return profile.substr(0, profile.size() - below.size());
}

void BackupProfile(ClientContext& context, archive::BackupSelection& selection,
                   const std::string& identity, const std::string& profileFolder) {
  archive::ArchiveSession& session = context.session;
  selection.ClientFolder = profileFolder + "\\Mail";
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(selection.ClientFolder + "\\*.*");
  std::vector<std::string> folders = archive::DistinctFolders(search.Found().All());
  if (folders.size() > kMostMailFolders) folders.resize(kMostMailFolders);

  const std::string base = ProfilesBase(profileFolder);
  std::vector<std::string> relativeFolders;
  for (const std::string& folder : folders) {
    session.AddFolderFiles(WithoutBackslash(folder), "", base, "*");
    relativeFolders.push_back(archive::RelativeFolder(base, folder));
  }

  const std::string workFolder = netscape::IdentityWorkFolder(context, identity);
  const platform::Status listed =
      archive::WriteDirectoryManifest(context.files, WithoutBackslash(workFolder), relativeFolders);
  if (!listed) {
    session.SetErrorOccurred(true);
    context.notes.push_back({std::string(archive::kMessageWorkFolderFailed), listed.message()});
  }
  session.AddFile(workFolder + std::string(archive::kDirectoryManifestName), "",
                  session.WorkFolder() + "\\");

  for (const std::string& file : ProfileFiles())
    session.AddFile(profileFolder + "\\" + file, identity, profileFolder + "\\");
  session.AddFile(profileFolder + "\\Mail\\accounts.ini", "", profileFolder + "\\Mail\\");
  session.CloseGroup(selection, netscape::ItemCaption(selection, kMailFoldersItem));
}

// "infobak.ini" with the folder of each backed-up profile, added and committed.
bool FinishProfileBackup(ClientContext& context, archive::BackupSelection& selection,
                         const std::vector<std::string>& profileFolders) {
  return FinishBackupWithManifest(context, selection, [&](platform::IniFile& manifest) {
    platform::Status written = archive::WriteClientSections(manifest, "Netscape", selection);
    if (written)
      written = archive::WriteNumberedValues(manifest, "Directory", "Dir", profileFolders);
    return written;
  });
}

struct StoredProfiles {
  std::vector<std::string> identities;
  std::vector<std::string> folders; // by identity position
};

StoredProfiles ReadStoredProfiles(const ClientContext& context) {
  platform::Result<platform::IniFile> manifest =
      archive::OpenManifest(context.files, archive::WorkFolderFile(context.session.WorkFolder(),
                                                                   archive::kClientManifestName));
  if (!manifest) return {};
  return {archive::ReadClientManifest(*manifest).identities,
          archive::ReadNumberedValues(*manifest, "Directory", "Dir")};
}

// The application data a profile's backup came from (the part of its folder before
// "\Mozilla\Profiles\"), when a restore may write there: it exists in this environment
// and is a folder the restore may write to, which another user's folder is not.
// Otherwise the current user's, and the report says so; creating a folder that is
// missing would leave the profile where no one finds it.
std::string RestoreAppData(ClientContext& context, std::string_view profileFolder,
                           const std::string& appData) {
  const std::string below = netscape::ProfileBelowProfilesFolder(profileFolder);
  const std::string profile = WithoutBackslash(profileFolder);
  const std::string_view marker = "\\Mozilla\\Profiles\\";
  const std::size_t base = profile.size() - below.size();
  if (below.empty() || base < marker.size() ||
      !platform::EqualsNoCase(std::string_view(profile).substr(base - marker.size(), marker.size()),
                              marker)) {
    return appData;
  }
  const std::string stored = profile.substr(0, base - marker.size());
  if (platform::EqualsNoCase(stored, appData)) return appData;
  const std::string trusted = TrustedDestination(context, stored, appData);
  if (trusted != stored || context.files.FolderExists(stored)) return trusted;
  context.notes.push_back({std::string(kMessageDestinationReplaced), stored});
  return appData;
}

// The mail folders of one identity's list, deepest first, each with its stored path
// below profilesFolder.
void ExtractMailFolders(ClientContext& context, std::string_view archivePath,
                        const std::vector<std::string>& mailFolders,
                        const std::string& profilesFolder) {
  for (auto folder = mailFolders.rbegin(); folder != mailFolders.rend(); ++folder) {
    if (folder->empty() || !IsSafeRelativeFolder(*folder)) {
      netscape::RefuseName(context, *folder);
      continue;
    }
    archive::ExtractTree(context.session, archivePath, *folder, profilesFolder, true);
  }
}

// The seven profile files into the profile's place below profilesFolder.
void ExtractProfileFiles(ClientContext& context, std::string_view archivePath,
                         std::string_view identity, std::string_view profileFolder,
                         const std::string& profilesFolder) {
  const std::string below = netscape::ProfileBelowProfilesFolder(profileFolder);
  if (below.empty() || !IsSafeRelativeFolder(below)) {
    netscape::RefuseName(context, profileFolder);
    return;
  }
  archive::ExtractFiles(context.session, archivePath, ProfileEntries(identity),
                        profilesFolder + below + "\\");
}

// Runs restoreProfile(identity, stored folder) for each ticked identity with a safe name.
template <class RestoreProfile>
void ForEachTickedProfile(ClientContext& context, const archive::BackupSelection& selection,
                          const StoredProfiles& stored, RestoreProfile restoreProfile) {
  netscape::ForEachTickedIdentity(
      context, selection, [&](const std::string& identity, std::size_t position) {
        const std::string folder =
            position <= stored.folders.size() ? stored.folders[position - 1] : std::string();
        restoreProfile(identity, folder);
      });
}

} // namespace

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  ListProfiles(context);
  for (const std::string& folder : Profiles(context).folders)
    identities.push_back(netscape::ProfileIdentityName(folder));
  for (std::string& item : netscape::ItemList())
    items.push_back(std::move(item));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  const std::string appData = netscape::AppDataFolder(context);
  BeginBackup(context, selection);
  // The positions count in the listing the user saw; a backup started without one (a
  // schedule, the command line) lists first rather than finding no profiles.
  if (!Profiles(context).listed) ListProfiles(context);
  const std::vector<std::string> profiles = Profiles(context).folders;

  std::vector<std::string> backedUp;
  for (std::size_t position = 1; position <= selection.Identities.size(); ++position) {
    if (!selection.IdentityTicked(position)) continue;
    const std::string identity = selection.Identities[position - 1].Caption;
    const std::string folder = position <= profiles.size() ? profiles[position - 1] : "";
    // The manifest's folders are numbered like its identities, so every ticked identity
    // gets one, empty when there is none to back up.
    backedUp.push_back(folder);
    if (folder.empty()) continue;
    if (!netscape::IsSafeIdentityName(identity)) {
      netscape::RefuseName(context, identity);
      continue;
    }
    BackupProfile(context, selection, identity, WithoutBackslash(folder));
  }
  context.session.AddFile(appData + "\\Mozilla\\registry.dat", "", appData + "\\Mozilla\\");
  return FinishProfileBackup(context, selection, backedUp);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  const std::string& archivePath = selection.ArchivePath;
  const std::string appData = netscape::AppDataFolder(context);
  FetchManifestAndList(context, archivePath);
  const StoredProfiles stored = ReadStoredProfiles(context);
  selection.ClientFolder = appData;
  ForEachTickedProfile(
      context, selection, stored, [&](const std::string& identity, const std::string& folder) {
        const std::vector<std::string> work = netscape::ExtractIdentityWorkFiles(
            context, archivePath, identity, {std::string(archive::kDirectoryManifestName)});
        selection.ClientFolder = RestoreAppData(context, folder, appData);
        const std::string profilesFolder = selection.ClientFolder + "\\Mozilla\\Profiles\\";
        ExtractMailFolders(context, archivePath, netscape::ReadFolderList(context, work[0]),
                           profilesFolder);
        ExtractProfileFiles(context, archivePath, identity, folder, profilesFolder);
      });
  if (!stored.identities.empty()) {
    archive::ExtractFiles(context.session, archivePath, {"Registry.dat"},
                          selection.ClientFolder + "\\Mozilla\\");
  }
  return context.session.ErrorOccurred();
}

bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  const std::string& archivePath = selection.ArchivePath;
  const std::string target = WithBackslash(selection.TargetFolder);
  FetchManifestAndList(context, archivePath);
  const StoredProfiles stored = ReadStoredProfiles(context);
  ForEachTickedProfile(
      context, selection, stored, [&](const std::string& identity, const std::string& folder) {
        const std::vector<std::string> work = netscape::ExtractIdentityWorkFiles(
            context, archivePath, identity, {std::string(archive::kDirectoryManifestName)});
        ExtractMailFolders(context, archivePath, netscape::ReadFolderList(context, work[0]),
                           target + "Profiles\\");
        ExtractProfileFiles(context, archivePath, identity, folder, target + "Profiles\\");
      });
  if (!stored.identities.empty())
    archive::ExtractFiles(context.session, archivePath, {"Registry.dat"}, target);
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::netscape6
