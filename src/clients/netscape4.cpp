// Netscape 4.x: one user folder per registered user, found through the user's first mail
// server's "popstatePath". The archive holds each user's files under the user's name:
// address books under "Address", the files directly in the mail folder under "Mailbox",
// the ".sbd" folder trees under their own paths, plus the user's registry key, where the
// user folder was ("directory.ini") and which ".sbd" folders there are
// ("directorydat.ini").

#include "archive/archive_messages.h"
#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/netscape.h"
#include "clients/netscape_steps.h"
#include "platform/text.h"

namespace corvane::clients::netscape4 {
namespace {

using netscape::WithBackslash;

constexpr std::string_view kUsersKey = "\\Software\\Netscape\\Netscape Navigator\\biff\\users";
constexpr std::size_t kMailFoldersItem = 2;

std::string UserKey(std::string_view user) {
  return std::string(kUsersKey) + "\\" + std::string(user);
}

// The user's folders from the first server's "popstatePath"; empty without one.
netscape::UserFolders FindUserFolders(ClientContext& context, std::string_view user) {
  const platform::RegistryKey servers =
      context.registry.Key(platform::RootKey::kCurrentUser, UserKey(user) + "\\servers");
  platform::Result<std::vector<std::string>> names = servers.SubkeyNames();
  if (!names || names->empty()) return {};
  platform::Result<std::optional<std::string>> popstate =
      servers.Subkey(names->front()).ReadString("popstatePath");
  if (!popstate || !*popstate) return {};
  return netscape::UserFoldersFromPopstate(**popstate);
}

std::string WithoutBackslash(std::string_view folder) {
  while (!folder.empty() && folder.back() == '\\')
    folder.remove_suffix(1);
  return std::string(folder);
}

bool IsMailTreeFolder(std::string_view folder) {
  const std::string name = WithoutBackslash(folder);
  return name.size() >= 4 &&
         platform::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".sbd");
}

// Adds every folder below the user's mail folder (the mail folder itself aside) under
// the user's name, and answers those that hold mail trees, relative to the user folder.
std::vector<std::string> AddMailTree(ClientContext& context, std::string_view user,
                                     const std::string& userFolder) {
  const std::string mailFolder = userFolder + "Mail";
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(mailFolder + "\\*.*");
  std::vector<std::string> mailTrees;
  for (const std::string& folder : archive::DistinctFolders(search.Found().All())) {
    if (platform::EqualsNoCase(WithoutBackslash(folder), mailFolder)) continue;
    context.session.AddFolderFiles(WithoutBackslash(folder), user, userFolder, "*");
    if (IsMailTreeFolder(folder)) mailTrees.push_back(archive::RelativeFolder(userFolder, folder));
  }
  return mailTrees;
}

platform::Status WriteLocationNote(ClientContext& context, const std::string& workFolder,
                                   const netscape::UserFolders& folders) {
  platform::Result<platform::IniFile> note =
      archive::StartManifest(context.files, workFolder, archive::kDirectoryManifestName);
  if (!note) return note.error();
  if (platform::Status s = note->WriteString("Directory", "Dir", folders.userFolder); !s) return s;
  if (platform::Status s = note->WriteString("Directory", "Dir2", folders.usersRoot); !s) return s;
  return note->Flush();
}

platform::Status WriteMailTreeList(ClientContext& context, const std::string& workFolder,
                                   const std::vector<std::string>& mailTrees) {
  platform::Result<platform::IniFile> list =
      archive::StartManifest(context.files, workFolder, "directorydat.ini");
  if (!list) return list.error();
  if (platform::Status s = archive::WriteNumberedValues(*list, "Directory", "Dir", mailTrees); !s)
    return s;
  return list->Flush();
}

void BackupUser(ClientContext& context, archive::BackupSelection& selection,
                const std::string& user, const std::string& windowsFolder) {
  const netscape::UserFolders folders = FindUserFolders(context, user);
  const std::string& userFolder = folders.userFolder;
  selection.ClientFolder = userFolder;
  archive::ArchiveSession& session = context.session;

  // Without a user folder nothing of the user's own files can be named.
  std::vector<std::string> mailTrees;
  if (!userFolder.empty()) {
    session.AddFolderFiles(WithoutBackslash(userFolder), user + "\\Address", userFolder, "na2");
  }
  session.AddFile(windowsFolder + "\\nsreg.dat", user, windowsFolder + "\\");
  if (!userFolder.empty()) {
    session.AddFile(userFolder + "prefs.js", user, userFolder);
    session.AddFile(userFolder + "liprefs.js", user, userFolder);
    session.AddFolderFiles(userFolder + "Mail", user + "\\Mailbox", userFolder + "Mail\\", "*");
    mailTrees = AddMailTree(context, user, userFolder);
  }

  const std::string workFolder = netscape::IdentityWorkFolder(context, user);
  const std::string workRoot = context.session.WorkFolder() + "\\";
  // The user's own list, also when several users are backed up together.
  const platform::Status listed =
      WriteMailTreeList(context, WithoutBackslash(workFolder), mailTrees);
  session.AddFile(workFolder + "directorydat.ini", "", workRoot);
  ExportRegistryKey(context, "HKEY_CURRENT_USER", UserKey(user), user + "\\identity.reg");
  const platform::Status noted = WriteLocationNote(context, WithoutBackslash(workFolder), folders);
  session.AddFile(workFolder + std::string(archive::kDirectoryManifestName), "", workRoot);
  if (!listed || !noted) {
    context.session.SetErrorOccurred(true);
    context.notes.push_back({std::string(archive::kMessageWorkFolderFailed),
                             !listed ? listed.message() : noted.message()});
  }
  session.CloseGroup(selection, netscape::ItemCaption(selection, kMailFoldersItem));
}

// Where a user's files go: the folders the archive's location note names, when a restore
// may write there; otherwise the user's folders here, or Netscape's default place.
netscape::UserFolders RestoreFolders(ClientContext& context, std::string_view user,
                                     const std::string& notePath) {
  netscape::UserFolders here = FindUserFolders(context, user);
  if (here.userFolder.empty() || here.usersRoot.empty()) {
    const std::string programFiles =
        context.shellFolders.Variable("ProgramFiles").value_or("C:\\Program Files");
    here.usersRoot = programFiles + "\\Netscape\\Users\\";
    here.userFolder = here.usersRoot + std::string(user) + "\\";
  }
  netscape::UserFolders stored;
  if (!notePath.empty()) {
    platform::Result<platform::IniFile> note = archive::OpenManifest(context.files, notePath);
    if (note) {
      stored.userFolder = note->ReadString("Directory", "Dir", "");
      stored.usersRoot = note->ReadString("Directory", "Dir2", "");
    }
  }
  return {WithBackslash(TrustedDestination(context, stored.userFolder, here.userFolder)),
          WithBackslash(TrustedDestination(context, stored.usersRoot, here.usersRoot))};
}

} // namespace

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  platform::Result<std::vector<std::string>> users =
      context.registry.Key(platform::RootKey::kCurrentUser, kUsersKey).SubkeyNames();
  if (users) identities.insert(identities.end(), users->begin(), users->end());
  for (std::string& item : netscape::ItemList())
    items.push_back(std::move(item));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  const std::string windowsFolder = context.shellFolders.WindowsFolder();
  BeginBackup(context, selection);
  netscape::ForEachTickedIdentity(context, selection, [&](const std::string& user, std::size_t) {
    BackupUser(context, selection, user, windowsFolder);
  });
  return FinishBackup(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  const std::string windowsFolder = context.shellFolders.WindowsFolder();
  const std::string& archivePath = selection.ArchivePath;
  archive::ArchiveSession& session = context.session;
  FetchManifestAndList(context, archivePath);
  netscape::ForEachTickedIdentity(context, selection, [&](const std::string& user, std::size_t) {
    const std::vector<std::string> work = netscape::ExtractIdentityWorkFiles(
        context, archivePath, user, {"directory.ini", "identity.reg", "directorydat.ini"});
    const netscape::UserFolders folders = RestoreFolders(context, user, work[0]);
    selection.ClientFolder = folders.userFolder;

    if (!work[1].empty()) {
      (void)ImportRegistryExportBelow(context, work[1],
                                      {{platform::RootKey::kCurrentUser, UserKey(user)}});
    }
    archive::ExtractTree(session, archivePath, user + "\\Address", folders.userFolder);
    // Each mail tree keeps its stored path (the user's name, "Mail", the tree) below
    // the users root; deeper trees first, as they were listed last.
    const std::vector<std::string> mailTrees = netscape::ReadFolderList(context, work[2]);
    for (auto tree = mailTrees.rbegin(); tree != mailTrees.rend(); ++tree) {
      if (tree->empty() || !IsSafeRelativeFolder(*tree)) {
        netscape::RefuseName(context, *tree);
        continue;
      }
      archive::ExtractTree(session, archivePath, user + "\\" + *tree, folders.usersRoot, true);
    }
    archive::ExtractTree(session, archivePath, user + "\\Mailbox", folders.userFolder + "Mail\\");
    archive::ExtractFiles(session, archivePath, {user + "\\prefs.js", user + "\\liprefs.js"},
                          folders.userFolder);
    archive::ExtractFiles(session, archivePath, {user + "\\nsreg.dat"}, windowsFolder + "\\");
  });
  return session.ErrorOccurred();
}

// Each user's files go below the folder as they lay in the user folder: the address
// books and preferences at its top, the mail folder with its trees as they were, so the
// folder can be used as a user folder or imported from by hand. The registry export is
// left there, not imported.
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  const std::string& archivePath = selection.ArchivePath;
  archive::ArchiveSession& session = context.session;
  const std::string target = WithBackslash(selection.TargetFolder);
  FetchManifestAndList(context, archivePath);
  netscape::ForEachTickedIdentity(context, selection, [&](const std::string& user, std::size_t) {
    const std::string userTarget = target + user + "\\";
    archive::ExtractFiles(session, archivePath, {user + "\\identity.reg"}, userTarget);
    archive::ExtractTree(session, archivePath, user + "\\Address", userTarget + "Address\\");
    archive::ExtractTree(session, archivePath, user + "\\Mailbox", userTarget + "Mail\\");
    archive::ExtractTree(session, archivePath, user + "\\Mail", target, true);
    archive::ExtractFiles(session, archivePath,
                          {user + "\\directory.ini", user + "\\prefs.js", user + "\\liprefs.js"},
                          userTarget);
  });
  return session.ErrorOccurred();
}

} // namespace corvane::clients::netscape4
