#include "clients/the_bat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients::the_bat {
namespace {

constexpr std::string_view kRitKey = "\\Software\\RIT";
constexpr std::string_view kClientKey = "\\Software\\RIT\\The Bat!";
constexpr std::string_view kDepotKey = "\\Software\\RIT\\The Bat!\\Users Depot";
constexpr std::string_view kWorkingDirectoryValue = "Working Directory";
constexpr std::string_view kCountValue = "Count";

constexpr std::string_view kRegistryExport = "TheBat.reg";
constexpr std::string_view kAddressBookPrefix = "Address Book";
constexpr std::string_view kClientFolderName = "The Bat!";
// The value that [Directory] holds for a user kept in the default place.
constexpr std::string_view kDefaultFolder = "default";
// Below the work folder, one folder per identity for its own folder list: the archive
// is written only at the end, so a list shared by all would hold the last one's alone.
constexpr std::string_view kFolderListsFolder = "TheBat";

// Item positions.
constexpr std::size_t kAccountsSettings = 1;
constexpr std::size_t kMailFolders = 2;
constexpr std::size_t kFilters = 3;
constexpr std::size_t kAddressBook = 4;

constexpr std::array<std::string_view, 2> kMailFiles = {"Messages.tbi", "Messages.tbb"};
// The files of a user's folder that belong to its mail folders; the first six are the
// ones an import from a folder needs.
constexpr std::array<std::string_view, 11> kAccountFiles = {
    "account.flx", "account.m_d", "account.m_r", "account.pfx", "account.qtn", "account.sce",
    "ACCOUNT.SRB", "ACCOUNT.HIS", "ACCOUNT.FLB", "Account.CFN", "Account.log"};
constexpr std::size_t kImportAccountFiles = 6;
constexpr std::array<std::string_view, 2> kSettingsFiles = {"account.cfg", "account.vcf"};
constexpr std::array<std::string_view, 1> kFilterFiles = {"account.srx"};
constexpr std::array<std::string_view, 2> kAddressBookFiles = {"Groups.cfg", "ADDRBOOK.INI"};

std::string ReadText(const platform::RegistryKey& key, std::string_view name) {
  platform::Result<std::optional<std::string>> value = key.ReadString(name);
  return value.ok() && *value ? **value : std::string();
}

uint32_t ReadCount(const platform::RegistryKey& depot) {
  platform::Result<std::optional<uint32_t>> count = depot.ReadDword(kCountValue);
  return count.ok() && *count ? **count : 0;
}

// How many users to look at: "Count", but never more than the key has values, since
// each user has values of its own. A count set far too high (by an archive's export, for
// one) would otherwise walk billions of names.
uint64_t UsersToRead(const platform::RegistryKey& depot, uint32_t count) {
  platform::Result<std::vector<std::string>> names = depot.ValueNames();
  return std::min<uint64_t>(count, names.ok() ? names->size() : 0);
}

std::string Numbered(std::string_view name, uint64_t n) {
  return std::string(name) + " #" + std::to_string(n);
}

std::string WithoutTrailingBackslashes(std::string folder) {
  while (!folder.empty() && folder.back() == '\\')
    folder.pop_back();
  return folder;
}

// The working directory without its last character (the backslash it ends with).
std::string WorkingDirectoryBase(std::string_view workingDirectory) {
  return workingDirectory.empty()
             ? std::string()
             : std::string(workingDirectory.substr(0, workingDirectory.size() - 1));
}

std::string ApplicationDataFolder(ClientContext& context) {
  return WithoutTrailingBackslashes(context.shellFolders.Variable("APPDATA").value_or(""));
}

std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position) {
  return position <= selection.Items.size() ? selection.Items[position - 1].Caption : std::string();
}

template <std::size_t N>
std::vector<std::string> EntryNames(std::string_view user,
                                    const std::array<std::string_view, N>& names,
                                    std::size_t count = N) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < count && i < N; ++i)
    entries.push_back(std::string(user) + "\\" + std::string(names[i]));
  return entries;
}

template <std::size_t N>
void AddUserFiles(ClientContext& context, std::string_view user, std::string_view userFolder,
                  const std::array<std::string_view, N>& names) {
  const std::string base = std::string(userFolder) + "\\";
  for (std::string_view name : names)
    context.session.AddFile(base + std::string(name), user, base);
}

// ---- Backup ----

// Stores one user's mail folders, the account files that go with them and the user's
// folder list, which is written into a folder of its own in the work folder.
void BackupMailFolders(ClientContext& context, std::size_t position, std::string_view user,
                       std::string_view userFolder) {
  const std::string base = std::string(userFolder) + "\\";
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(base + "*.tbi");
  std::vector<std::string> relativeFolders;
  for (const std::string& folder : search.Found().Distinct()) {
    // The search reports folders as it walked to them from the user's folder.
    if (!folder.starts_with(base)) continue;
    relativeFolders.push_back(folder.substr(base.size()));
    for (std::string_view name : kMailFiles)
      context.session.AddFile(folder + std::string(name), user, base);
  }
  AddUserFiles(context, user, userFolder, kAccountFiles);

  const std::string listFolder = context.session.WorkFolder() + "\\" +
                                 std::string(kFolderListsFolder) + "\\" + std::to_string(position);
  platform::Status written = context.files.CreateFolder(listFolder);
  if (written)
    written = archive::WriteDirectoryManifest(context.files, listFolder, relativeFolders);
  if (!written) {
    RecordAdapterFailure(context, archive::kMessageWorkFolderFailed, written.message());
    return;
  }
  context.session.AddFile(archive::WorkFolderFile(listFolder, archive::kDirectoryManifestName),
                          user, listFolder + "\\");
}

// ---- Restore ----

// Imports the archive's registry export below the client's own key. Whatever goes wrong
// here leaves the mail files to be restored all the same, so the session's error flag
// stays as it was; the report still says what was not imported.
void RestoreRegistry(ClientContext& context, std::string_view archivePath) {
  const bool errorBefore = context.session.ErrorOccurred();
  if (!ExtractWorkFiles(context, archivePath, {std::string(kRegistryExport)}).empty()) {
    ImportRegistryExportBelow(
        context, archive::WorkFolderFile(context.session.WorkFolder(), kRegistryExport),
        {{platform::RootKey::kCurrentUser, std::string(kRitKey)}});
  }
  context.session.SetErrorOccurred(errorBefore);
}

// The stored folder value of each identity, in the numbering of [Identities].
std::vector<std::string> StoredFolders(ClientContext& context) {
  std::vector<std::string> stored;
  platform::Result<platform::IniFile> manifest =
      archive::OpenManifest(context.files, archive::WorkFolderFile(context.session.WorkFolder(),
                                                                   archive::kClientManifestName));
  if (!manifest) return stored;
  for (const std::string& line : manifest->ReadSectionValues("Directory")) {
    const std::size_t equals = line.find('=');
    stored.push_back(equals == std::string::npos ? std::string() : line.substr(equals + 1));
  }
  return stored;
}

// Where a restored user goes, ending with a backslash, and what its "Dir" value in the
// Users Depot is to be.
struct UserTarget {
  std::string folder;
  std::string depotFolder;
};

// The user's folder in the default place: the working directory followed by its name.
std::string DefaultTarget(ClientContext& context, std::string_view workingDirectory,
                          std::string_view user) {
  const std::string ownBase =
      ApplicationDataFolder(context) + "\\" + std::string(kClientFolderName);
  std::string base = WithoutTrailingBackslashes(context.shellFolders.Expand(workingDirectory));
  if (base.empty()) {
    base = ownBase;
    context.notes.push_back({std::string(kMessageClientFolderNotFound), base});
  } else {
    // The working directory came with the archive's registry export.
    base = TrustedDestination(context, base, ownBase);
  }
  return base + "\\" + std::string(user) + "\\";
}

UserTarget ChooseTarget(ClientContext& context, std::string_view workingDirectory,
                        std::string_view user, std::string_view stored) {
  if (stored == kDefaultFolder || stored.empty())
    return {DefaultTarget(context, workingDirectory, user), ""};
  const std::string named = WithoutTrailingBackslashes(context.shellFolders.Expand(stored));
  // A refused folder is not the user's any more: the depot points to the default place,
  // where the files then go.
  if (TrustedDestination(context, named, "").empty())
    return {DefaultTarget(context, workingDirectory, user), ""};
  return {named + "\\", std::string(stored)};
}

// Points the Users Depot's entries of the user to its folder, or appends the user.
void WriteDepotEntry(ClientContext& context, std::string_view user, std::string_view folder) {
  platform::Result<platform::RegistryBatch> batch = context.registry.BeginBatch();
  platform::Status status = batch ? platform::Status::Ok() : platform::Status(batch.error());
  if (batch) {
    const platform::RegistryKey depot =
        context.registry.Key(platform::RootKey::kCurrentUser, kDepotKey);
    const uint32_t count = ReadCount(depot);
    const uint64_t users = UsersToRead(depot, count);
    bool found = false;
    for (uint64_t k = 1; k <= users && status; ++k) {
      if (ReadText(depot, Numbered("User", k)) != user) continue;
      found = true;
      status = depot.SetString(Numbered("Dir", k), folder);
    }
    if (!found && status) {
      const uint64_t added = uint64_t{count} + 1;
      status = depot.SetString(Numbered("Dir", added), folder);
      if (status) status = depot.SetString(Numbered("User", added), user);
      if (status) status = depot.SetDword(kCountValue, static_cast<uint32_t>(added));
    }
    if (status) status = batch->Commit();
  }
  if (!status) RecordAdapterFailure(context, kMessageRegistryImportFailed, status.message());
}

// The user's folder list from its own "directory.ini" in the archive.
std::vector<std::string> FetchUserFolders(ClientContext& context, std::string_view archivePath,
                                          std::string_view user) {
  const std::string path =
      archive::WorkFolderFile(context.session.WorkFolder(), archive::kDirectoryManifestName);
  // Another user's list, or an earlier run's, must not stand in for this one's.
  if (context.files.FileExists(path)) (void)context.files.DeleteFile(path);
  archive::ExtractFiles(context.session, archivePath,
                        {std::string(user) + "\\" + std::string(archive::kDirectoryManifestName)},
                        context.session.WorkFolder() + "\\");
  platform::Result<platform::IniFile> list = archive::OpenManifest(context.files, path);
  if (!list) return {};
  return archive::ReadNumberedValues(*list, "Directory", "Dir");
}

// Restores each mail folder of the user's list below the user's folder.
void RestoreMailFolders(ClientContext& context, std::string_view archivePath, std::string_view user,
                        std::string_view userFolder) {
  for (std::string relative : FetchUserFolders(context, archivePath, user)) {
    if (!IsPlainRelativeFolder(relative)) {
      RecordAdapterFailure(context, kMessageUnsafeEntryName, relative);
      continue;
    }
    if (!relative.empty() && relative.back() != '\\') relative += '\\';
    const std::string prefix =
        relative.empty() ? std::string(user)
                         : std::string(user) + "\\" + WithoutTrailingBackslashes(relative);
    archive::ExtractFiles(context.session, archivePath, EntryNames(prefix, kMailFiles),
                          std::string(userFolder) + relative);
  }
}

// The files of one user's items below its folder (ending with a backslash); import
// from a folder needs only the first account files of the mail folders.
void RestoreUserItems(ClientContext& context, const archive::BackupSelection& selection,
                      std::string_view user, std::string_view userFolder, bool forImport) {
  const std::string& archivePath = selection.ArchivePath;
  if (selection.ItemTicked(kMailFolders)) {
    RestoreMailFolders(context, archivePath, user, userFolder);
    archive::ExtractFiles(
        context.session, archivePath,
        EntryNames(user, kAccountFiles, forImport ? kImportAccountFiles : kAccountFiles.size()),
        userFolder);
  }
  if (selection.ItemTicked(kAccountsSettings))
    archive::ExtractFiles(context.session, archivePath, EntryNames(user, kSettingsFiles),
                          userFolder);
  if (selection.ItemTicked(kFilters))
    archive::ExtractFiles(context.session, archivePath, EntryNames(user, kFilterFiles), userFolder);
}

} // namespace

DepotUser ReadDepotUser(ClientContext& context, std::size_t n) {
  const platform::RegistryKey depot =
      context.registry.Key(platform::RootKey::kCurrentUser, kDepotKey);
  return {ReadText(depot, Numbered("User", n)), ReadText(depot, Numbered("Dir", n))};
}

std::string WorkingDirectory(ClientContext& context) {
  return ReadText(context.registry.Key(platform::RootKey::kCurrentUser, kClientKey),
                  kWorkingDirectoryValue);
}

std::string UserFolder(ClientContext& context, std::string_view workingDirectory,
                       const DepotUser& user) {
  const std::string folder =
      user.folder.empty() ? WorkingDirectoryBase(workingDirectory) + "\\" + user.name : user.folder;
  return WithoutTrailingBackslashes(context.shellFolders.Expand(folder));
}

std::string AddressBookFolder(ClientContext& context) {
  return ApplicationDataFolder(context) + "\\" + std::string(kClientFolderName) + "\\";
}

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  const platform::RegistryKey depot =
      context.registry.Key(platform::RootKey::kCurrentUser, kDepotKey);
  const uint64_t users = UsersToRead(depot, ReadCount(depot));
  for (uint64_t n = 1; n <= users; ++n)
    identities.push_back(ReadDepotUser(context, n).name);
  for (std::string& item : ArchiveItemList(kTheBat, context.windowsVersion))
    items.push_back(std::move(item));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);
  ExportRegistryKey(context, "HKEY_CURRENT_USER", kRitKey, kRegistryExport);

  const std::string workingDirectory = WorkingDirectory(context);
  std::vector<std::string> storedFolders;
  for (std::size_t n = 1; n <= selection.Identities.size(); ++n) {
    if (!selection.IdentityTicked(n)) continue;
    const DepotUser user = ReadDepotUser(context, n);
    storedFolders.push_back(user.folder.empty() ? std::string(kDefaultFolder) : user.folder);
    // A user without a name has no prefix of its own to store its files under.
    if (user.name.empty()) continue;
    const std::string userFolder = UserFolder(context, workingDirectory, user);
    if (selection.ItemTicked(kMailFolders)) {
      BackupMailFolders(context, n, user.name, userFolder);
      context.session.CloseGroup(selection, ItemCaption(selection, kMailFolders));
    }
    if (selection.ItemTicked(kAccountsSettings)) {
      AddUserFiles(context, user.name, userFolder, kSettingsFiles);
      context.session.CloseGroup(selection, ItemCaption(selection, kAccountsSettings));
    }
    if (selection.ItemTicked(kFilters)) {
      AddUserFiles(context, user.name, userFolder, kFilterFiles);
      context.session.CloseGroup(selection, ItemCaption(selection, kFilters));
    }
  }

  if (selection.ItemTicked(kAddressBook)) {
    const std::string folder = AddressBookFolder(context);
    context.session.AddFolderFiles(WithoutTrailingBackslashes(folder), kAddressBookPrefix, folder,
                                   "abd");
    for (std::string_view name : kAddressBookFiles)
      context.session.AddFile(folder + std::string(name), kAddressBookPrefix, folder);
    context.session.CloseGroup(selection, ItemCaption(selection, kAddressBook));
  }

  return FinishBackup(context, selection, [&](platform::IniFile& manifest) {
    return archive::WriteNumberedValues(manifest, "Directory", "Item", storedFolders);
  });
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  RestoreRegistry(context, selection.ArchivePath);
  const std::string workingDirectory = WorkingDirectory(context);
  context.wizard.SetRestoreBar(30);

  const std::vector<std::string> storedFolders = StoredFolders(context);
  for (std::size_t n = 1; n <= selection.Identities.size(); ++n) {
    if (!selection.IdentityTicked(n)) continue;
    const std::string& user = selection.Identities[n - 1].Caption;
    if (!IdentityFolderAllowed(context, user)) continue;
    const std::string stored =
        n <= storedFolders.size() ? storedFolders[n - 1] : std::string(kDefaultFolder);
    const UserTarget target = ChooseTarget(context, workingDirectory, user, stored);
    WriteDepotEntry(context, user, target.depotFolder);
    context.wizard.SetRestoreBar(60);
    RestoreUserItems(context, selection, user, target.folder, false);
  }

  // Back where every backup takes it from, whatever the working directory.
  if (selection.ItemTicked(kAddressBook)) {
    archive::ExtractTree(context.session, selection.ArchivePath, kAddressBookPrefix,
                         AddressBookFolder(context));
  }
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  const std::string target = WithoutTrailingBackslashes(selection.TargetFolder) + "\\";
  for (std::size_t n = 1; n <= selection.Identities.size(); ++n) {
    if (!selection.IdentityTicked(n)) continue;
    const std::string& user = selection.Identities[n - 1].Caption;
    if (!IdentityFolderAllowed(context, user)) continue;
    RestoreUserItems(context, selection, user, target + user + "\\", true);
  }
  if (selection.ItemTicked(kAddressBook)) {
    archive::ExtractTree(context.session, selection.ArchivePath, kAddressBookPrefix,
                         target + std::string(kAddressBookPrefix) + "\\");
  }
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::the_bat
