#include "clients/thunderbird.h"

#include "clients/adapter_steps.h"
#include "platform/registry.h"

namespace corvane::clients::thunderbird {
namespace {

constexpr std::string_view kSubfolder = "Thunderbird";
constexpr std::size_t kWholeTree = 1;

} // namespace

std::string DataFolder(const ClientContext& context) {
  // The value itself, without a default: a user without it has no Thunderbird data, and
  // the search then finds nothing.
  platform::Result<std::optional<std::string>> appData =
      context.registry
          .Key(platform::RootKey::kCurrentUser,
               "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")
          .ReadString("Appdata");
  const std::string root = appData.ok() && *appData ? **appData : std::string();
  return root + "\\" + std::string(kSubfolder);
}

void ListLive(ClientContext&, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  identities.push_back("Identities");
  items.push_back("Settings");
  items.push_back("Emails");
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  BeginBackup(context, selection);
  if (selection.ItemTicked(kWholeTree)) {
    selection.GroupCount = 0;
    selection.GroupStart = 0;
    BackupFolderTree(context, selection, DataFolder(context), "*.*", "*",
                     selection.Items[kWholeTree - 1].Caption);
  }
  return FinishBackup(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  if (selection.ItemTicked(kWholeTree)) {
    selection.ClientFolder = RestoreFolder(context, DataFolder(context), kSubfolder);
    const std::vector<std::string> folders = FetchFolderTree(context, selection.ArchivePath);
    context.wizard.SetRestoreBar(30);
    ExtractFolderTreeBelow(context, selection.ArchivePath, folders, selection.ClientFolder);
  }
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

// The tree goes below the chosen folder as it lay below the data folder, whichever
// items are ticked, so that the profiles can be imported from there by hand.
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  RestoreFolderTree(context, selection.ArchivePath, selection.TargetFolder);
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::thunderbird
