/*
 * Moves the Windows Mail store in and out of an archive as one folder tree with a registry export
 * beside it. Backup finds the store through DataFolder and adds the tree, a manifest and the
 * export between BeginBackup and FinishBackup. Restore and ExtractTreeToFolder both take the
 * folder list from FetchFolderTree and hand it to ExtractFolderTreeBelow, but only Restore goes on
 * to import the export into the registry.
 */
#include "clients/windows_mail.h"

#include <algorithm>
#include <vector>

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/outlook_express.h"
#include "platform/text.h"

namespace corvane::clients::windows_mail {
namespace {

using outlook_express::kAccountsSettings;
using outlook_express::kMailFolders;

constexpr std::string_view kSubfolder = "Windows Mail";
constexpr std::string_view kSettingsKey = "\\Software\\Microsoft\\Windows Mail";
constexpr std::string_view kSettingsExport = "WMSettings.reg";

// The store below the user's local application data. Windows Mail keeps every message
// as a file of its own in this tree, with its accounts beside the mail folders.
std::string DataFolder(const ClientContext& context) {
  const std::optional<std::string> localAppData = context.shellFolders.Folder("Local AppData");
  // An empty result means that no store is known, and Backup tests for it before it reads the
  // tree. Without this check the path would become "\Microsoft\Windows Mail", which belongs to no
  // user.
  if (!localAppData || localAppData->empty()) return {};
  return *localAppData + "\\Microsoft\\" + std::string(kSubfolder);
}

// Positions count from 1, so 1 reads Items[0], and a position past the end gives an empty caption.
// Callers must not pass 0.
std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position) {
  return position <= selection.Items.size() ? selection.Items[position - 1].Caption : "";
}

bool ArchiveHolds(const ClientContext& context, std::string_view name) {
  const std::vector<std::string>& listing = context.session.ArchiveListing();
  return std::any_of(listing.begin(), listing.end(), [name](const std::string& entry) {
    return platform::EqualsNoCase(entry, name);
  });
}

void ImportSettings(ClientContext& context, const archive::BackupSelection& selection) {
  // An empty result means the export did not come out of the archive, so there is no work file to
  // import.
  if (ExtractWorkFiles(context, selection.ArchivePath, {std::string(kSettingsExport)}).empty())
    return;
  (void)ImportRegistryExportBelow(
      context, archive::WorkFolderFile(context.session.WorkFolder(), kSettingsExport),
      {{platform::RootKey::kCurrentUser, std::string(kSettingsKey)}});
}

} // namespace

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  BeginBackup(context, selection);
  selection.ClientFolder = DataFolder(context);
  const std::string label = ItemCaption(selection, kMailFolders);
  context.wizard.SetGroupCaption(context.messages.Text("Message36") + label);
  // The whole store goes in whatever is ticked: its accounts and its mail folders lie
  // in the one tree.
  if (!selection.ClientFolder.empty())
    BackupFolderTree(context, selection, selection.ClientFolder, "*.*", "*", label);

  // Every identity of Windows Mail is the one store.
  std::vector<std::string> stores(archive::TickedCaptions(selection.Identities).size(),
                                  std::string(kSubfolder));
  // Two ticked identities give two equal "Windows Mail" values here. The manifest and the settings
  // export are added even when no store folder was found.
  AddWorkManifest(context, kOthersManifest, [&](platform::IniFile& manifest) {
    return archive::WriteNumberedValues(manifest, "Directory", "Item", stores);
  });
  ExportRegistryKey(context, "HKEY_CURRENT_USER", kSettingsKey, kSettingsExport);
  return FinishBackup(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  // This item alone brings back the whole tree, mail included. Ticking only kMailFolders restores
  // nothing here, while ExtractTreeToFolder accepts either item.
  if (selection.ItemTicked(kAccountsSettings)) {
    selection.ClientFolder = RestoreFolder(context, DataFolder(context), kSubfolder);
    context.wizard.SetRestoreBar(30);
    const std::vector<std::string> folders = FetchFolderTree(context, selection.ArchivePath);
    ExtractFolderTreeBelow(context, selection.ArchivePath, folders, selection.ClientFolder);
    // The settings belong to the store: an archive without one (an Outlook Express
    // archive) brings none.
    if (!folders.empty()) {
      context.wizard.SetRestoreBar(60);
      ImportSettings(context, selection);
    }
  }
  context.wizard.SetRestoreBar(100);
  // This is the session's error flag, so true reports an error and not success.
  return context.session.ErrorOccurred();
}

void ExtractTreeToFolder(ClientContext& context, const archive::BackupSelection& selection,
                         const std::string& targetFolder) {
  if (!ArchiveHolds(context, archive::kDirectoryManifestName)) return;
  if (!selection.ItemTicked(kAccountsSettings) && !selection.ItemTicked(kMailFolders)) return;
  const std::vector<std::string> folders = FetchFolderTree(context, selection.ArchivePath);
  ExtractFolderTreeBelow(context, selection.ArchivePath, folders, targetFolder);
  // The export is only laid down as a file in targetFolder, so the registry stays as it was.
  archive::ExtractFiles(context.session, selection.ArchivePath, {std::string(kSettingsExport)},
                        targetFolder);
}

} // namespace corvane::clients::windows_mail
