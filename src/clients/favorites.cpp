/*
 * Copies the browser's favorites tree and four registry keys into an archive and brings them back,
 * one ticked item at a time. The same key table drives both directions: a backup exports each key
 * under its file name, and a restore asks the archive for that name and holds the import to that
 * key. Restore fetches the manifest and listing first, then extracts the tree, then imports the
 * exports. The session's error flag is its result.
 */
#include "clients/favorites.h"

#include <array>

#include "archive/manifests.h"
#include "clients/adapter_steps.h"

namespace corvane::clients::favorites {
namespace {

// Positions count from 1 in the order in which ListLive appends the captions, while
// selection.Items is indexed from 0, hence the "- 1" where a caption is read.
constexpr std::size_t kFavoritesItem = 1;
constexpr std::size_t kTypedUrlsItem = 2;
constexpr std::size_t kSettingsItem = 3;

constexpr std::string_view kSubfolder = "Favorites";

// A registry key the backup exports, the file it goes into, and the scope its import is
// held to: each file may only restore the key it was made from.
struct ExportedKey {
  // Export writes under this name and ImportIfThere compares it exactly, so changing it would
  // leave the exports in existing archives without a match.
  std::string_view fileName;
  // Names the same root as the field below, once as text for the export and once as a value for
  // the import scope; the two must agree.
  std::string_view rootName;
  platform::RootKey root;
  std::string_view path;
};

// This key lies below the one of "IESettings2.reg", so the import scope of that file takes in the
// typed addresses as well.
constexpr ExportedKey kTypedUrls{"Tu.reg", "HKEY_CURRENT_USER", platform::RootKey::kCurrentUser,
                                 "\\Software\\Microsoft\\Internet Explorer\\TypedUrls"};

// In the order they are exported and imported.
constexpr std::array<ExportedKey, 3> kSettings{{
    {"IESettings1.reg", "HKEY_LOCAL_MACHINE", platform::RootKey::kLocalMachine,
     "\\Software\\Microsoft\\Internet Explorer"},
    {"IESettings2.reg", "HKEY_CURRENT_USER", platform::RootKey::kCurrentUser,
     "\\Software\\Microsoft\\Internet Explorer"},
    {"IESettings3.reg", "HKEY_CURRENT_USER", platform::RootKey::kCurrentUser,
     "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
}};

void Export(ClientContext& context, const ExportedKey& key) {
  ExportRegistryKey(context, key.rootName, key.path, key.fileName);
}

// Takes the names that ExtractWorkFiles returned and imports nothing when the key's file is not
// among them. With only "IESettings2.reg" arrived, the calls for the other two settings files
// leave the registry alone.
void ImportIfThere(ClientContext& context, const ExportedKey& key,
                   const std::vector<std::string>& arrived) {
  for (const std::string& name : arrived) {
    if (name != key.fileName) continue;
    (void)ImportRegistryExportBelow(
        context, archive::WorkFolderFile(context.session.WorkFolder(), key.fileName),
        {{key.root, std::string(key.path)}});
  }
}

void ShowGroupCaption(ClientContext& context, std::string_view what) {
  context.wizard.SetGroupCaption(context.messages.Text("Message36") + std::string(what));
}

} // namespace

// Empty when the shell folder cannot be told; both Backup and Restore pass that on as it is.
std::string FavoritesFolder(const ClientContext& context) {
  return context.shellFolders.Folder("Favorites").value_or(std::string());
}

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  identities.push_back(context.messages.Text("Message57"));
  items.push_back(context.messages.Text("Message68"));
  items.push_back(context.messages.Text("MessageIETU"));
  items.push_back(context.messages.Text("MessageIESettings"));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  BeginBackup(context, selection);
  if (selection.ItemTicked(kFavoritesItem)) {
    ShowGroupCaption(context, "Backingup Favorites");
    selection.GroupCount = 0;
    selection.GroupStart = 0;
    BackupFolderTree(context, selection, FavoritesFolder(context), "*.url", "url",
                     selection.Items[kFavoritesItem - 1].Caption);
  }
  if (selection.ItemTicked(kTypedUrlsItem)) {
    ShowGroupCaption(context, "Backingup IE Settings");
    Export(context, kTypedUrls);
  }
  if (selection.ItemTicked(kSettingsItem)) {
    for (const ExportedKey& key : kSettings)
      Export(context, key);
  }
  return FinishBackup(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  if (selection.ItemTicked(kFavoritesItem)) {
    // The chosen folder is recorded in the selection first, and the extraction then reads it from
    // there.
    selection.ClientFolder = RestoreFolder(context, FavoritesFolder(context), kSubfolder);
    ExtractFolderTreeBelow(context, selection.ArchivePath,
                           FetchFolderTree(context, selection.ArchivePath), selection.ClientFolder);
  }
  context.wizard.SetRestoreBar(50);
  context.wizard.SetRestoreBar(95);
  context.wizard.ProcessPendingMessages();
  if (selection.ItemTicked(kTypedUrlsItem)) {
    const std::vector<std::string> arrived =
        ExtractWorkFiles(context, selection.ArchivePath, {std::string(kTypedUrls.fileName)});
    ImportIfThere(context, kTypedUrls, arrived);
  }
  if (selection.ItemTicked(kSettingsItem)) {
    // One extraction fetches all three exports, and the imports then follow the table's order, not
    // the order of arrival.
    std::vector<std::string> names;
    for (const ExportedKey& key : kSettings)
      names.emplace_back(key.fileName);
    const std::vector<std::string> arrived =
        ExtractWorkFiles(context, selection.ArchivePath, names);
    for (const ExportedKey& key : kSettings)
      ImportIfThere(context, key, arrived);
  }
  return context.session.ErrorOccurred();
}

// Only the favorites can be used from a folder, so the whole tree goes there whichever
// items are ticked, and the registry exports stay in the archive.
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  RestoreFolderTree(context, selection.ArchivePath, selection.TargetFolder);
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::favorites
