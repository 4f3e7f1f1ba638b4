#include "clients/poco_mail.h"

#include <algorithm>
#include <array>
#include <optional>

#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace corvane::clients::poco_mail {
namespace {

using platform::RootKey;

// Item positions, the same for every variant.
constexpr std::size_t kAccounts = 1;
constexpr std::size_t kMailFolders = 2;
constexpr std::size_t kFilters = 3;
constexpr std::size_t kSignatures = 4;
constexpr std::size_t kAddressBook = 5;
constexpr std::size_t kScripts = 6;

constexpr std::array<std::string_view, 6> kItemNames = {
    "Accounts Settings", "Mail Folders", "Filters", "Signatures", "Address Book", "Scripts"};
// PocoMail 2.x shows its items in the words of the language file.
constexpr std::array<std::string_view, 6> kItemKeys2 = {"Message58", "Message59", "Message60",
                                                        "Message63", "Message62", "Message67"};
constexpr std::string_view kMainIdentityKey = "Message65";

constexpr std::string_view kSettingsFile = "poco.ini";
constexpr std::string_view kAccountsFile = "accounts.ini";
constexpr std::string_view kFiltersFile = "Filters.ini";
constexpr std::string_view kSystemFile = "pocosystem.ini";
constexpr std::string_view kUsersFolder = "users";
constexpr std::string_view kMailRoot = "Mail";
// Where a restore into a folder puts the nested mail folders.
constexpr std::string_view kImportMailRoot = "mail";
// Where the wizard's folder and an environment variable's folder keep the data.
constexpr std::string_view kDataSubfolder = "Pocomail";

constexpr std::string_view kPoco2Key = "\\Software\\Poco\\Mail";
constexpr std::string_view kPoco3Key = "\\Software\\Poco Systems Inc\\PocoMail 3";
constexpr std::string_view kPoco4Key = "\\Software\\Poco Systems Inc\\PocoMail 4";
constexpr std::string_view kInstallerKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\pocomail2moe_is1";

// The folders one identity's "poco.ini" names, relative to the identity's folder.
struct IdentityPaths {
  std::string address;   // [Program] AddressPath
  std::string attach;    // [Mail] AttachPath
  std::string mail;      // [Program] MailPath
  std::string script;    // [Program] ScriptPath
  std::string signature; // [Program] SigPath
  std::string templates; // [Program] TemplatePath
  std::string users;     // [Program] UsersPath, as written: a full path
};

std::string Join(std::string_view folder, std::string_view name) {
  return JoinFolder(folder, name);
}

std::string AsFolder(std::string_view folder) {
  return JoinFolder(folder, "");
}

std::string ReadRegistryString(const ClientContext& context, RootKey root, std::string_view key,
                               std::string_view name) {
  platform::Result<std::optional<std::string>> value =
      context.registry.Key(root, key).ReadString(name);
  return value.ok() && *value ? **value : std::string();
}

// The client writes every folder with a closing backslash; one written without is taken
// whole rather than losing its last letter.
std::string WithoutClosingBackslash(std::string value) {
  if (!value.empty() && value.back() == '\\') value.pop_back();
  return value;
}

IdentityPaths ReadIdentityPaths(const ClientContext& context, std::string_view settingsFile) {
  platform::Result<std::filesystem::path> host = context.files.Paths().ToHostPath(settingsFile);
  if (!host) return {};
  const platform::IniFile settings(*host);
  const auto folder = [&](std::string_view section, std::string_view key) {
    return WithoutClosingBackslash(settings.ReadString(section, key, ""));
  };
  return {folder("Program", "AddressPath"),
          folder("Mail", "AttachPath"),
          folder("Program", "MailPath"),
          folder("Program", "ScriptPath"),
          folder("Program", "SigPath"),
          folder("Program", "TemplatePath"),
          settings.ReadString("Program", "UsersPath", "")};
}

// Whether a folder of an identity's settings is stored and restored: one below the
// identity's folder. A missing one would stand for the identity's folder itself, and one
// that climbs out for someone else's.
bool IsIdentitySubfolder(std::string_view relative) {
  return !relative.empty() && IsSafeRelativeFolder(relative);
}

// The folder that holds the users' folders. The client writes it in full; a relative
// or missing value is taken below the data folder, where the listing finds the users.
std::string UsersFolder(std::string_view dataFolder, std::string usersPath) {
  while (!usersPath.empty() && usersPath.back() == '\\')
    usersPath.pop_back();
  if (usersPath.empty()) return Join(dataFolder, kUsersFolder);
  const bool full = usersPath.front() == '/' || usersPath.front() == '\\' ||
                    (usersPath.size() >= 2 && usersPath[1] == ':');
  return full ? usersPath : Join(dataFolder, usersPath);
}

std::vector<std::string> UserNames(const ClientContext& context, std::string_view dataFolder) {
  std::vector<std::string> names;
  platform::Result<std::vector<platform::FileInfo>> entries =
      context.files.List(Join(Join(dataFolder, kUsersFolder), "*.*"));
  if (!entries) return names;
  for (const platform::FileInfo& entry : *entries) {
    if (entry.name == "." || entry.name == ".." || !entry.IsFolder()) continue;
    names.push_back(entry.name);
  }
  return names;
}

void ListLive(ClientContext& context, ClientCode code, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  for (std::size_t k = 0; k < kItemNames.size(); ++k) {
    items.push_back(code == kPocoMail2 ? context.messages.Text(kItemKeys2[k])
                                       : std::string(kItemNames[k]));
  }
  identities.push_back(context.messages.Text(kMainIdentityKey));
  const std::string dataFolder = ApplyDataPath(context, RegisteredDataFolder(context, code).folder);
  for (std::string& name : UserNames(context, dataFolder))
    identities.push_back(std::move(name));
}

// ---- Backup ----

// The nested mail folders of the main identity: every folder below its "Mail" folder
// that holds a mailbox, stored by its path relative to "Mail" and listed in
// "directory.ini".
void BackupMailTree(ClientContext& context, std::string_view dataFolder) {
  archive::ArchiveSession& session = context.session;
  const std::string mailRoot = Join(dataFolder, kMailRoot);
  const std::string mailBase = AsFolder(mailRoot);
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(Join(mailRoot, "*.mbx"));
  std::vector<std::string> relativeFolders;
  for (const std::string& found : archive::DistinctFolders(search.Found().All())) {
    if (platform::EqualsNoCase(found, mailBase)) continue;
    const std::string folder = found.substr(0, found.size() - 1);
    for (const std::string_view extension : {"mbx", "itx", "dat"})
      session.AddFolderFiles(folder, "", mailBase, extension);
    relativeFolders.push_back(archive::RelativeFolder(mailRoot, found));
  }
  const platform::Status written =
      archive::WriteDirectoryManifest(context.files, session.WorkFolder(), relativeFolders);
  if (!written) {
    RecordAdapterFailure(context, archive::kMessageWorkFolderFailed, written.message());
    return;
  }
  AddWorkFile(context, archive::kDirectoryManifestName);
}

// Adds one identity's files below its folder: the main identity's at the archive root, a
// user's under "users\" and its name. Its "poco.ini" goes with every identity; each
// ticked item closes a progress group.
void BackupIdentity(ClientContext& context, archive::BackupSelection& selection,
                    const std::string& folder, const std::string& prefix,
                    const IdentityPaths& paths, bool mainIdentity) {
  archive::ArchiveSession& session = context.session;
  const std::string base = AsFolder(folder);
  const auto addFile = [&](std::string_view name) {
    session.AddFile(Join(folder, name), prefix, base);
  };
  const auto addFolder = [&](const std::string& relative) {
    if (IsIdentitySubfolder(relative))
      session.AddFolderFiles(Join(folder, relative), prefix, base, "*");
  };
  const auto closeGroup = [&](std::size_t item) {
    session.CloseGroup(selection, selection.Items[item - 1].Caption);
  };

  addFile(kSettingsFile);
  if (selection.ItemTicked(kAccounts)) {
    addFile(kAccountsFile);
    closeGroup(kAccounts);
  }
  if (selection.ItemTicked(kMailFolders)) {
    addFolder(paths.attach);
    addFolder(paths.mail);
    addFolder(paths.templates);
    if (mainIdentity && !folder.empty()) BackupMailTree(context, folder);
    closeGroup(kMailFolders);
  }
  if (selection.ItemTicked(kFilters)) {
    addFile(kFiltersFile);
    closeGroup(kFilters);
  }
  if (selection.ItemTicked(kSignatures)) {
    addFolder(paths.signature);
    closeGroup(kSignatures);
  }
  if (selection.ItemTicked(kAddressBook)) {
    addFolder(paths.address);
    closeGroup(kAddressBook);
  }
  if (selection.ItemTicked(kScripts)) {
    addFolder(paths.script);
    closeGroup(kScripts);
  }
}

// ---- Restore ----

// Extracts an identity's "poco.ini" into the work folder and reads its folders. A file
// left there by an earlier identity must not answer for this one.
IdentityPaths FetchIdentityPaths(ClientContext& context, std::string_view archivePath,
                                 const std::string& entry) {
  const std::string settings = archive::WorkFolderFile(context.session.WorkFolder(), kSettingsFile);
  if (context.files.FileExists(settings)) (void)context.files.DeleteFile(settings);
  archive::ExtractFiles(context.session, archivePath, {entry},
                        AsFolder(context.session.WorkFolder()));
  return ReadIdentityPaths(context, settings);
}

// The identities of an archive's list that a restore puts back.
struct RestorePlan {
  bool mainIdentity = false;
  std::vector<std::string> users;
};

// Position 1 is the main identity when the archive holds the main identity's
// "poco.ini". An archive made without the main identity lists a user first; that user
// is then restored as the user it is, instead of looking for main-identity entries the
// archive does not have.
RestorePlan PlanRestore(ClientContext& context, const archive::BackupSelection& selection) {
  const std::vector<std::string>& listing = context.session.ArchiveListing();
  const bool holdsMain = std::any_of(listing.begin(), listing.end(), [](const std::string& name) {
    return platform::EqualsNoCase(name, kSettingsFile);
  });
  RestorePlan plan;
  plan.mainIdentity = holdsMain && selection.IdentityTicked(1);
  for (std::size_t k = holdsMain ? 2 : 1; k <= selection.Identities.size(); ++k) {
    if (!selection.IdentityTicked(k)) continue;
    const std::string& name = selection.Identities[k - 1].Caption;
    if (!IsSafeName(name)) {
      RecordAdapterFailure(context, kMessageUnsafeEntryName, name);
      continue;
    }
    plan.users.push_back(name);
  }
  return plan;
}

// Where one identity goes, and what shows the restore's progress.
struct IdentityRestore {
  std::string entryPrefix; // "" for the main identity, "users\<name>\" for a user
  std::string folder;      // the identity's folder to restore into
  bool mainIdentity = false;
  // Whether the nested mail folders go below the identity's mail folder (into the
  // client) or below "mail" (into a folder for a manual import).
  bool mailTreeBelowMailPath = true;
  bool showProgress = false;
};

void RestoreIdentity(ClientContext& context, const archive::BackupSelection& selection,
                     const IdentityRestore& identity) {
  const std::string& archivePath = selection.ArchivePath;
  const std::string& prefix = identity.entryPrefix;
  const IdentityPaths paths = FetchIdentityPaths(context, archivePath, prefix + "poco.ini");
  const auto extractFile = [&](std::string_view name) {
    archive::ExtractFiles(context.session, archivePath, {prefix + std::string(name)},
                          AsFolder(identity.folder));
  };
  // The folder names come from the archive: one that would climb out of the identity's
  // folder is refused and reported.
  const auto extractFolder = [&](const std::string& relative) {
    if (relative.empty()) return;
    if (!IsSafeRelativeFolder(relative)) {
      RecordAdapterFailure(context, kMessageUnsafeEntryName, relative);
      return;
    }
    archive::ExtractTree(context.session, archivePath, prefix + relative,
                         AsFolder(Join(identity.folder, relative)));
  };

  extractFile(kSettingsFile);
  if (selection.ItemTicked(kAddressBook)) extractFolder(paths.address);
  if (selection.ItemTicked(kAccounts)) extractFile(kAccountsFile);
  if (selection.ItemTicked(kMailFolders)) {
    extractFolder(paths.attach);
    extractFolder(paths.mail);
    extractFolder(paths.templates);
    if (identity.mainIdentity) {
      std::string mailTree = Join(identity.folder, kImportMailRoot);
      if (identity.mailTreeBelowMailPath) {
        mailTree = Join(identity.folder,
                        IsIdentitySubfolder(paths.mail) ? paths.mail : std::string(kMailRoot));
      }
      const std::vector<std::string> folders = FetchFolderTree(context, archivePath);
      // From the deepest listed folder up, each with the folders stored below it.
      for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (it->empty()) continue;
        if (!IsSafeRelativeFolder(*it)) {
          RecordAdapterFailure(context, kMessageUnsafeEntryName, *it);
          continue;
        }
        archive::ExtractTree(context.session, archivePath, *it, AsFolder(mailTree), true);
      }
    }
  }
  if (identity.mainIdentity && identity.showProgress) context.wizard.SetRestoreBar(60);
  if (selection.ItemTicked(kScripts)) extractFolder(paths.script);
  if (selection.ItemTicked(kSignatures)) extractFolder(paths.signature);
  if (selection.ItemTicked(kFilters)) extractFile(kFiltersFile);
}

// Restores the planned identities below root: the main identity into root itself, each
// user into its folder below root's "users".
void RestoreIdentities(ClientContext& context, const archive::BackupSelection& selection,
                       const std::string& root, bool intoClient) {
  const RestorePlan plan = PlanRestore(context, selection);
  if (plan.mainIdentity)
    RestoreIdentity(context, selection, {"", root, true, intoClient, intoClient});
  for (const std::string& user : plan.users) {
    RestoreIdentity(context, selection,
                    {Join(kUsersFolder, user) + "\\", Join(Join(root, kUsersFolder), user), false,
                     intoClient, intoClient});
  }
}

} // namespace

RegisteredFolder RegisteredDataFolder(const ClientContext& context, ClientCode code) {
  const auto path = [&](std::string_view key) {
    return ReadRegistryString(context, RootKey::kCurrentUser, key, "Path");
  };
  switch (code) {
  case kPocoMail2:
    return {path(kPoco2Key), "PocoMail2"};
  case kPocoMail3: {
    platform::Result<bool> exists = context.registry.Key(RootKey::kCurrentUser, kPoco3Key).Exists();
    if (exists.ok() && *exists) return {path(kPoco3Key), "PocoMail3"};
    return {path(kPoco4Key), "PocoMail4"};
  }
  case kPocoMail4:
    return {path(kPoco4Key), "PocoMail4"};
  case kPocoMail20:
    return {
        ReadRegistryString(context, RootKey::kLocalMachine, kInstallerKey, "Inno Setup: App Path"),
        "PocoMail20"};
  default:
    return {};
  }
}

std::string ApplyDataPath(const ClientContext& context, std::string folder) {
  if (folder.empty()) return folder;
  platform::Result<std::filesystem::path> host =
      context.files.Paths().ToHostPath(Join(folder, kSystemFile));
  if (!host) return folder;
  const std::string dataPath = platform::IniFile(*host).ReadString("Program", "DataPath", "");
  if (dataPath.find('%') == std::string::npos) return folder;
  std::string variable;
  for (const char c : dataPath)
    if (c != '%') variable += c;
  return Join(context.shellFolders.Variable(variable).value_or(""), kDataSubfolder);
}

void ListLive2(ClientContext& context, std::vector<std::string>& identities,
               std::vector<std::string>& items) {
  ListLive(context, kPocoMail2, identities, items);
}

void ListLive3(ClientContext& context, std::vector<std::string>& identities,
               std::vector<std::string>& items) {
  ListLive(context, kPocoMail3, identities, items);
}

void ListLive20(ClientContext& context, std::vector<std::string>& identities,
                std::vector<std::string>& items) {
  ListLive(context, kPocoMail20, identities, items);
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  const RegisteredFolder registered = RegisteredDataFolder(context, selection.ClientCode);
  const std::string dataFolder = ApplyDataPath(context, registered.folder);
  selection.ClientFolder = dataFolder;
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);

  const IdentityPaths mainPaths = ReadIdentityPaths(context, Join(dataFolder, kSettingsFile));
  if (selection.IdentityTicked(1))
    BackupIdentity(context, selection, dataFolder, "", mainPaths, true);
  const std::string usersFolder = UsersFolder(dataFolder, mainPaths.users);
  for (std::size_t k = 2; k <= selection.Identities.size(); ++k) {
    const std::string& name = selection.Identities[k - 1].Caption;
    if (!selection.IdentityTicked(k) || !IsSafeName(name)) continue;
    const std::string userFolder = Join(usersFolder, name);
    BackupIdentity(context, selection, userFolder, Join(kUsersFolder, name),
                   ReadIdentityPaths(context, Join(userFolder, kSettingsFile)), false);
  }

  // The manifest names the key the data folder was found by: a 3.x/4.x backup read from
  // the "PocoMail 4" key is restored there.
  archive::BackupSelection manifest = selection;
  manifest.ClientCode = archive::ClientCodeFromManifestName(registered.emailClient);
  const bool failed = FinishBackup(context, manifest);
  selection.GroupCount = manifest.GroupCount;
  selection.GroupStart = manifest.GroupStart;
  return failed;
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  // The archive's own code decides the key, so a 3.x archive goes where 3.x keeps its
  // data even when 4.x is installed beside it.
  const std::string registered =
      selection.ClientCode == kPocoMail3
          ? ReadRegistryString(context, RootKey::kCurrentUser, kPoco3Key, "Path")
          : RegisteredDataFolder(context, selection.ClientCode).folder;
  const std::string dataFolder =
      ApplyDataPath(context, RestoreFolder(context, registered, kDataSubfolder));
  selection.ClientFolder = dataFolder;
  context.wizard.SetRestoreBar(30);
  if (!IsUsableFolder(dataFolder)) {
    RecordAdapterFailure(context, kMessageClientFolderMissing, dataFolder);
  } else {
    RestoreIdentities(context, selection, dataFolder, true);
  }
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  std::string target = selection.TargetFolder;
  while (!target.empty() && target.back() == '\\')
    target.pop_back();
  if (!IsUsableFolder(target)) {
    RecordAdapterFailure(context, kMessageClientFolderMissing, target);
  } else {
    RestoreIdentities(context, selection, target, false);
  }
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::poco_mail
