#include "clients/outlook_express.h"

#include <optional>
#include <utility>

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/outlook_express_paths.h"
#include "clients/windows_mail.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients::outlook_express {
namespace {

using platform::RootKey;

constexpr std::string_view kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view kIdentities = "\\identities";
constexpr std::string_view kStationeryKey = "\\SOFTWARE\\Microsoft\\Shared Tools\\Stationery";
constexpr std::string_view kStationeryValue = "Stationery Folder";
constexpr std::string_view kAccountsSubkey =
    "\\Software\\Microsoft\\Internet Account Manager\\Accounts";
constexpr std::string_view kAddressBookKey = "\\Software\\Microsoft\\WAB";
constexpr std::string_view kAddressBookFileKey = "\\Software\\Microsoft\\WAB\\WAB4\\Wab File Name";
constexpr std::string_view kUserRoot = "HKEY_CURRENT_USER";

constexpr std::string_view kStationeryManifest = "stationery.ini";
constexpr std::string_view kAddressBookExport = "address.reg";
constexpr std::string_view kAddressBookPrefix = "Address Book";
constexpr std::string_view kStationeryPrefix = "Stationery";
// The variable-free folder the direct restore uses below the user profile.
constexpr std::string_view kStoreParent = "\\OExpress\\";

// Each registry export of one identity: which key it takes (below the identity's key, its
// settings key, or the user's root), with or without subkeys, and for which item (0: with
// the identity itself). The restore imports each file only at or below its own key.
enum class KeyBase { kIdentity, kSettings, kUser };

struct IdentityExport {
  std::string_view file;
  KeyBase base;
  std::string_view subkey;
  bool withSubkeys;
  std::size_t item;
};

constexpr IdentityExport kIdentityExports[] = {
    {"identity.reg", KeyBase::kIdentity, "", false, 0},
    {"identity2.reg", KeyBase::kSettings, "", false, 0},
    {"settings.reg", KeyBase::kSettings, "\\Mail", false, 0},
    {"settings2.reg", KeyBase::kSettings, "\\Columns", false, 0},
    {"accounts.reg", KeyBase::kIdentity, kAccountsSubkey, true, kAccountsSettings},
    {"accounts2.reg", KeyBase::kUser, kAccountsSubkey, true, kAccountsSettings},
    {"signatures.reg", KeyBase::kSettings, "\\Signatures", true, kSignatures},
    {"rules.reg", KeyBase::kSettings, "\\Rules", true, kMessageRules},
    {"blockedsender.reg", KeyBase::kSettings, "\\Block Senders", true, kMessageRules},
};

std::string IdentityKey(std::string_view keyName) {
  return std::string(kIdentities) + "\\" + std::string(keyName);
}

std::string SettingsKey(std::string_view keyName) {
  return IdentityKey(keyName) + "\\Software\\Microsoft\\Outlook Express\\5.0";
}

std::string ExportKeyPath(const IdentityExport& entry, std::string_view keyName) {
  switch (entry.base) {
  case KeyBase::kIdentity:
    return IdentityKey(keyName) + std::string(entry.subkey);
  case KeyBase::kSettings:
    return SettingsKey(keyName) + std::string(entry.subkey);
  case KeyBase::kUser:
    break;
  }
  return std::string(entry.subkey);
}

std::string ReadUserString(ClientContext& context, std::string_view key, std::string_view name) {
  platform::Result<std::optional<std::string>> value =
      context.registry.Key(RootKey::kCurrentUser, key).ReadString(name);
  return value.ok() && *value ? **value : std::string();
}

std::vector<std::string> IdentityKeyNames(ClientContext& context) {
  platform::Result<std::vector<std::string>> names =
      context.registry.Key(RootKey::kCurrentUser, kIdentities).SubkeyNames();
  return names.ok() ? *names : std::vector<std::string>();
}

std::string WithoutTrailingBackslash(std::string text) {
  if (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

// The folder part of a file path, ending with a backslash; empty without one.
std::string FolderOf(std::string_view file) {
  const std::size_t slash = file.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

// A name an archive uses as one folder below another: an identity's name or key name.
bool IsPlainFolderName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/") == std::string_view::npos &&
         IsSafeRelativeFolder(name);
}

void RecordUnsafeName(ClientContext& context, std::string_view name) {
  context.session.SetErrorOccurred(true);
  context.notes.push_back({std::string(kMessageUnsafeEntryName), std::string(name)});
}

// The values of a manifest section by line, as the text after each line's first "=".
std::vector<std::string> SectionLines(ClientContext& context, std::string_view manifestName,
                                      std::string_view section) {
  platform::Result<platform::IniFile> manifest = archive::OpenManifest(
      context.files, archive::WorkFolderFile(context.session.WorkFolder(), manifestName));
  std::vector<std::string> values;
  if (!manifest) return values;
  for (const std::string& line : manifest->ReadSectionValues(section)) {
    const std::size_t equals = line.find('=');
    values.push_back(equals == std::string::npos ? std::string() : line.substr(equals + 1));
  }
  return values;
}

std::string Line(const std::vector<std::string>& lines, std::size_t position) {
  return position <= lines.size() ? lines[position - 1] : std::string();
}

std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position) {
  return position <= selection.Items.size() ? selection.Items[position - 1].Caption : "";
}

// ---- Backup ----

struct BackedUpIdentity {
  std::string keyName;   // empty when no identity of that name was found
  std::string storeRoot; // as read, without its trailing backslash
};

class IdentityBackup {
public:
  IdentityBackup(ClientContext& context, archive::BackupSelection& selection,
                 const PathVariables& variables)
      : context_(context), selection_(selection), variables_(variables) {}

  BackedUpIdentity Run(const std::string& name) {
    const std::optional<std::string> keyName = FindKey(name);
    if (!keyName) return {};
    BackedUpIdentity identity{*keyName, WithoutTrailingBackslash(ReadUserString(
                                            context_, SettingsKey(*keyName), "Store Root"))};
    // The identity's exports go into a folder of its name, which is their folder in
    // the archive too; a name that would leave the work folder is not followed.
    if (!IsPlainFolderName(name)) {
      RecordUnsafeName(context_, name);
      return identity;
    }
    identityFolder_ = context_.session.WorkFolder() + "\\" + name;
    (void)context_.files.CreateFolder(identityFolder_);

    ExportFor(0, identity.keyName);
    if (selection_.ItemTicked(kAccountsSettings)) {
      ExportFor(kAccountsSettings, identity.keyName);
      CloseGroup(kAccountsSettings);
    }
    if (selection_.ItemTicked(kMailFolders)) {
      const std::string store = variables_.Expand(identity.storeRoot);
      if (!store.empty())
        context_.session.AddFolderFiles(store, identity.keyName, store + "\\", "*");
      CloseGroup(kMailFolders);
    }
    if (selection_.ItemTicked(kSignatures)) {
      context_.wizard.SetGroupCaption(context_.messages.Text("Message36") + "Backingup Signatures");
      ExportFor(kSignatures, identity.keyName);
      CloseGroup(kSignatures);
    }
    if (selection_.ItemTicked(kMessageRules)) {
      ExportFor(kMessageRules, identity.keyName);
      CloseGroup(kMessageRules);
    }
    return identity;
  }

private:
  // Identities are found by their name alone. Of two with the same name the first in
  // the registry's order is taken: the archive has one folder per name, and the second
  // identity's exports would replace the first one's there.
  std::optional<std::string> FindKey(const std::string& name) {
    for (const std::string& keyName : IdentityKeyNames(context_)) {
      context_.wizard.SetGroupCaption(context_.messages.Text("Message36") + "Backingup Emails");
      if (ReadUserString(context_, IdentityKey(keyName), "Username") == name) return keyName;
    }
    return std::nullopt;
  }

  void ExportFor(std::size_t item, const std::string& keyName) {
    for (const IdentityExport& entry : kIdentityExports) {
      if (entry.item != item) continue;
      const std::string file = identityFolder_ + "\\" + std::string(entry.file);
      (void)context_.registryExporter.ExportKey(kUserRoot, ExportKeyPath(entry, keyName),
                                                entry.withSubkeys, file);
      context_.session.AddFile(file, "", context_.session.WorkFolder() + "\\");
    }
  }

  void CloseGroup(std::size_t item) {
    context_.session.CloseGroup(selection_, ItemCaption(selection_, item));
  }

  ClientContext& context_;
  archive::BackupSelection& selection_;
  const PathVariables& variables_;
  std::string identityFolder_;
};

std::string StationeryFolderValue(ClientContext& context) {
  platform::Result<std::optional<std::string>> value =
      context.registry.Key(RootKey::kLocalMachine, kStationeryKey).ReadString(kStationeryValue);
  return value.ok() && *value ? **value : std::string();
}

bool BackupOutlookExpress(ClientContext& context, archive::BackupSelection& selection) {
  // The value itself, without a default: a user without it has no Outlook Express, and
  // the backup says so when it ends.
  selection.ClientFolder = ReadUserString(context, kShellFolders, "AppData");
  const PathVariables variables = PathVariables::Read(context, selection.ClientFolder);
  std::string stationery = StationeryFolderValue(context);

  std::vector<std::string> keyNames;
  std::vector<std::string> storeRoots;
  IdentityBackup identityBackup(context, selection, variables);
  for (const archive::selected& identity : selection.Identities) {
    if (!identity.Ticked) continue;
    const BackedUpIdentity backedUp = identityBackup.Run(identity.Caption);
    keyNames.push_back(backedUp.keyName);
    storeRoots.push_back(backedUp.storeRoot);
  }

  if (selection.ItemTicked(kAddressBook)) {
    ExportRegistryKey(context, kUserRoot, kAddressBookKey, kAddressBookExport);
    const std::string folder = FolderOf(ReadUserString(context, kAddressBookFileKey, ""));
    if (!folder.empty()) {
      context.session.AddFolderFiles(WithoutTrailingBackslash(folder), kAddressBookPrefix, folder,
                                     "*");
    }
    context.session.CloseGroup(selection, ItemCaption(selection, kAddressBook));
  }
  if (selection.ItemTicked(kStationery)) {
    stationery = variables.Expand(stationery);
    const std::string folder = WithoutTrailingBackslash(stationery);
    if (!folder.empty())
      context.session.AddFolderFiles(folder, kStationeryPrefix, folder + "\\", "*");
    context.session.CloseGroup(selection, ItemCaption(selection, kStationery));
  }

  AddWorkManifest(context, windows_mail::kOthersManifest, [&](platform::IniFile& manifest) {
    return archive::WriteNumberedValues(manifest, "Directory", "Item", storeRoots);
  });
  AddWorkManifest(context, kStationeryManifest, [&](platform::IniFile& manifest) {
    return manifest.WriteString("Directory", "Stationery", stationery);
  });
  FinishBackup(context, selection, [&](platform::IniFile& manifest) {
    return archive::WriteNumberedValues(manifest, "Directory", "Item", keyNames);
  });
  if (selection.ClientFolder.empty()) {
    context.session.SetLastErrorText(" Error code: 3120");
    context.session.SetErrorOccurred(true);
  }
  return context.session.ErrorOccurred();
}

// ---- Direct restore ----

class DirectRestoreRun {
public:
  DirectRestoreRun(ClientContext& context, archive::BackupSelection& selection)
      : context_(context), selection_(selection),
        variables_(PathVariables::Read(context, selection.ClientFolder)) {}

  void Run() {
    const std::vector<std::pair<std::string, std::string>> identityTable = ReadIdentityTable();
    FetchManifestAndList(context_, selection_.ArchivePath);
    (void)ExtractWorkFiles(
        context_, selection_.ArchivePath,
        {std::string(windows_mail::kOthersManifest), std::string(kStationeryManifest)});
    const std::vector<std::string> keyNames =
        SectionLines(context_, archive::kClientManifestName, "Directory");
    const std::vector<std::string> names =
        SectionLines(context_, archive::kClientManifestName, "Identities");
    const std::vector<std::string> storeRoots =
        SectionLines(context_, windows_mail::kOthersManifest, "Directory");

    for (std::size_t i = 1; i <= selection_.Identities.size(); ++i) {
      if (!selection_.IdentityTicked(i)) continue;
      RestoreIdentity(selection_.Identities[i - 1].Caption, Line(keyNames, i), Line(names, i),
                      Line(storeRoots, i), identityTable);
    }
    if (selection_.ItemTicked(kAddressBook)) RestoreAddressBook();
    if (selection_.ItemTicked(kStationery)) RestoreStationery();
  }

private:
  // Every identity key with its name, as the user has them before the restore.
  std::vector<std::pair<std::string, std::string>> ReadIdentityTable() {
    std::vector<std::pair<std::string, std::string>> table;
    for (std::string& keyName : IdentityKeyNames(context_)) {
      std::string name = ReadUserString(context_, IdentityKey(keyName), "Username");
      table.emplace_back(std::move(keyName), std::move(name));
    }
    return table;
  }

  void RestoreIdentity(const std::string& name, const std::string& keyName,
                       const std::string& listedName, const std::string& storeRoot,
                       const std::vector<std::pair<std::string, std::string>>& identityTable) {
    // The key name becomes a registry key and a folder; one that is not a plain name
    // would reach other keys or folders, so the identity is not restored at all.
    if (!keyName.empty() && !IsPlainFolderName(keyName)) {
      RecordUnsafeName(context_, keyName);
      return;
    }
    const std::string storeFolder = StoreFolder(storeRoot, keyName);

    // The archived identity replaces every identity of its name, whatever its key: it
    // comes back under the key name it had, and its name stays unique.
    if (!listedName.empty()) {
      for (const auto& [liveKey, liveName] : identityTable) {
        if (liveName == listedName)
          (void)context_.registry.Key(RootKey::kCurrentUser, IdentityKey(liveKey)).Delete();
      }
    }
    ImportFor(0, name, keyName);
    if (!keyName.empty()) {
      const platform::RegistryKey settings =
          context_.registry.Key(RootKey::kCurrentUser, SettingsKey(keyName));
      platform::Result<bool> exists = settings.Exists();
      if (exists.ok() && *exists) (void)settings.SetString("Store Root", storeFolder);
    }
    if (selection_.ItemTicked(kAccountsSettings)) ImportFor(kAccountsSettings, name, keyName);
    if (selection_.ItemTicked(kMailFolders) && !keyName.empty())
      archive::ExtractTree(context_.session, selection_.ArchivePath, keyName, storeFolder + "\\");
    if (selection_.ItemTicked(kMessageRules)) ImportFor(kMessageRules, name, keyName);
    if (selection_.ItemTicked(kSignatures)) ImportFor(kSignatures, name, keyName);
  }

  // The store folder of an identity on this machine: the archived one with its variable
  // expanded for this base folder, or a folder below the user profile when it had none.
  std::string StoreFolder(const std::string& storeRoot, const std::string& keyName) {
    const std::string fallback = variables_.userProfile + std::string(kStoreParent) + keyName;
    const std::string expanded = variables_.Expand(storeRoot);
    if (expanded.empty()) return ApplyDriveRule(context_.files, fallback);
    // A store root written with a variable already names its place in this user's
    // folders once expanded; only a plain folder is the source environment's own.
    return Trusted(expanded, fallback, expanded != storeRoot);
  }

  // A folder the archive names, when the restore may write there, moved to a drive of
  // this machine by the drive rule; the fallback otherwise.
  std::string Trusted(const std::string& folder, const std::string& fallback,
                      bool speltHere = false) {
    const std::string trusted = speltHere ? TrustedDestinationHere(context_, folder, fallback)
                                          : TrustedDestination(context_, folder, fallback);
    const std::string moved = ApplyDriveRule(context_.files, trusted);
    return moved == trusted ? moved : TrustedDestinationHere(context_, moved, fallback);
  }

  // Extracts the identity's exports for an item into the work folder and imports each
  // that arrived, every one only at or below the key it was exported from.
  void ImportFor(std::size_t item, const std::string& name, const std::string& keyName) {
    std::vector<const IdentityExport*> exports;
    std::vector<std::string> entries;
    for (const IdentityExport& entry : kIdentityExports) {
      // Without a key name the identity's own keys are not known, and none is imported.
      if (entry.item != item || (keyName.empty() && entry.base != KeyBase::kUser)) continue;
      exports.push_back(&entry);
      entries.push_back(name + "\\" + std::string(entry.file));
    }
    if (exports.empty()) return;
    const std::string workFolder = context_.session.WorkFolder();
    for (const IdentityExport* entry : exports) {
      const std::string file = archive::WorkFolderFile(workFolder, entry->file);
      if (context_.files.FileExists(file)) (void)context_.files.DeleteFile(file);
    }
    archive::ExtractFiles(context_.session, selection_.ArchivePath, entries, workFolder + "\\");
    for (const IdentityExport* entry : exports) {
      const std::string file = archive::WorkFolderFile(workFolder, entry->file);
      if (!context_.files.FileExists(file)) continue;
      (void)ImportRegistryExportBelow(context_, file,
                                      {{RootKey::kCurrentUser, ExportKeyPath(*entry, keyName)}});
    }
  }

  void RestoreAddressBook() {
    if (!ExtractWorkFiles(context_, selection_.ArchivePath, {std::string(kAddressBookExport)})
             .empty()) {
      (void)ImportRegistryExportBelow(
          context_, archive::WorkFolderFile(context_.session.WorkFolder(), kAddressBookExport),
          {{RootKey::kCurrentUser, std::string(kAddressBookKey)}});
    }
    // The address book goes where its settings, as just restored, say it lies.
    const std::string file = ReadUserString(context_, kAddressBookFileKey, "");
    const std::string folder = FolderOf(file);
    if (folder.empty()) return;
    const std::string destination = TrustedDestination(
        context_, folder, selection_.ClientFolder + "\\Microsoft\\Address Book\\");
    // Restored elsewhere, the address book must be named where it now lies, or the
    // client would open an empty one.
    if (!platform::EqualsNoCase(destination, folder)) {
      const platform::Status written =
          context_.registry.Key(RootKey::kCurrentUser, kAddressBookFileKey)
              .SetString("", destination + file.substr(folder.size()));
      if (!written) RecordAdapterFailure(context_, kMessageRegistryImportFailed, written.message());
    }
    archive::ExtractTree(context_.session, selection_.ArchivePath, kAddressBookPrefix, destination);
  }

  void RestoreStationery() {
    const std::string defaultFolder =
        variables_.userProfile + std::string(kStoreParent) + "Stationery";
    const platform::RegistryKey key = context_.registry.Key(RootKey::kLocalMachine, kStationeryKey);
    platform::Result<std::optional<std::string>> value = key.ReadString(kStationeryValue);
    std::string folder;
    platform::Status written;
    if (value.ok() && *value) {
      // The machine's own stationery folder stays where it is.
      folder = variables_.Expand(**value);
      if (folder.empty()) {
        folder = defaultFolder;
        written = key.SetString(kStationeryValue, folder);
      }
    } else {
      platform::Result<platform::IniFile> manifest = archive::OpenManifest(
          context_.files,
          archive::WorkFolderFile(context_.session.WorkFolder(), kStationeryManifest));
      const std::string archived =
          manifest.ok() ? manifest->ReadString("Directory", "Stationery", "") : std::string();
      folder = archived.empty() ? ApplyDriveRule(context_.files, defaultFolder)
                                : Trusted(archived, defaultFolder);
      written = key.SetString(kStationeryValue, folder);
    }
    // The restore goes on without the setting; the files still arrive.
    if (!written) context_.notes.push_back({std::string(kMessageRegistryWriteFailed), folder});
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    archive::ExtractTree(context_.session, selection_.ArchivePath, kStationeryPrefix, folder);
  }

  ClientContext& context_;
  archive::BackupSelection& selection_;
  PathVariables variables_;
};

bool RestoreOutlookExpress(ClientContext& context, archive::BackupSelection& selection) {
  const std::optional<std::string> appData = context.shellFolders.Folder("AppData");
  selection.ClientFolder = RestoreFolder(context, appData.value_or(""), "OutlookExpress");
  DirectRestoreRun(context, selection).Run();
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

// ---- Restore into a folder ----

void ExtractIdentityExports(ClientContext& context, const archive::BackupSelection& selection,
                            std::size_t item, const std::string& name,
                            const std::string& destination) {
  std::vector<std::string> entries;
  for (const IdentityExport& entry : kIdentityExports) {
    if (entry.item == item) entries.push_back(name + "\\" + std::string(entry.file));
  }
  archive::ExtractFiles(context.session, selection.ArchivePath, entries, destination);
}

} // namespace

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  std::vector<std::string> names;
  for (const std::string& keyName : IdentityKeyNames(context))
    names.push_back(ReadUserString(context, IdentityKey(keyName), "Username"));
  if (names.empty()) names.emplace_back(kNoIdentity);
  for (std::string& item : ArchiveItemList(kOutlookExpress, context.windowsVersion))
    items.push_back(std::move(item));
  for (std::string& name : names)
    identities.push_back(std::move(name));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  if (context.windowsVersion == kWindowsVista) return windows_mail::Backup(context, selection);
  BeginBackup(context, selection);
  return BackupOutlookExpress(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  if (context.windowsVersion == kWindowsVista) return windows_mail::Restore(context, selection);
  return RestoreOutlookExpress(context, selection);
}

// Both variants lay an archive out the same way below the folder; a Windows Mail
// archive's folder tree goes there besides, as it lay below the store.
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  const std::string& target = selection.TargetFolder;
  FetchManifestAndList(context, selection.ArchivePath);
  (void)context.files.CreateFolder(target);
  const std::vector<std::string> keyNames =
      SectionLines(context, archive::kClientManifestName, "Directory");

  for (std::size_t i = 1; i <= selection.Identities.size(); ++i) {
    if (!selection.IdentityTicked(i)) continue;
    const std::string& name = selection.Identities[i - 1].Caption;
    const std::string keyName = Line(keyNames, i);
    // Both names become folders below the target; neither may leave it.
    if (!IsPlainFolderName(name)) {
      RecordUnsafeName(context, name);
      continue;
    }
    const std::string identityFolder = target + name + "\\";
    ExtractIdentityExports(context, selection, 0, name, identityFolder);
    if (selection.ItemTicked(kAccountsSettings))
      ExtractIdentityExports(context, selection, kAccountsSettings, name, identityFolder);
    if (selection.ItemTicked(kMailFolders) && !keyName.empty()) {
      if (IsPlainFolderName(keyName)) {
        archive::ExtractTree(context.session, selection.ArchivePath, keyName,
                             target + keyName + "\\");
      } else {
        RecordUnsafeName(context, keyName);
      }
    }
    if (selection.ItemTicked(kMessageRules))
      ExtractIdentityExports(context, selection, kMessageRules, name, identityFolder);
    if (selection.ItemTicked(kSignatures))
      ExtractIdentityExports(context, selection, kSignatures, name, identityFolder);
  }
  if (selection.ItemTicked(kAddressBook)) {
    archive::ExtractFiles(context.session, selection.ArchivePath, {std::string(kAddressBookExport)},
                          target);
    archive::ExtractTree(context.session, selection.ArchivePath, kAddressBookPrefix,
                         target + std::string(kAddressBookPrefix) + "\\");
  }
  if (selection.ItemTicked(kStationery)) {
    archive::ExtractTree(context.session, selection.ArchivePath, kStationeryPrefix,
                         target + std::string(kStationeryPrefix) + "\\");
  }
  windows_mail::ExtractTreeToFolder(context, selection, target);
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::outlook_express
