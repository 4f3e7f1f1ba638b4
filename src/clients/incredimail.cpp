/*
 * Carries each ticked identity in two parts: its registry keys as exports stored under its
 * caption, and its files stored under its key name. ListLive and Backup build captions in the same
 * way, so that a ticked caption leads back to its key. Backup writes the key names into the
 * manifest, and both restores read them there to find the file trees. Restore turns machine keys
 * into the user's and imports them below the identity's key, whereas RestoreToFolder leaves the
 * exports as plain files. Stationery belongs to no identity and is handled once, after the loop.
 */
#include "clients/incredimail.h"

#include <array>
#include <optional>

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "archive/registry_text.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients::incredimail {
namespace {

constexpr std::string_view kInstallationKey = "SOFTWARE\\incredimail";
constexpr std::string_view kIdentitiesKey = "SOFTWARE\\incredimail\\identities";
constexpr std::string_view kContentKey = "SOFTWARE\\incredimail\\content";
constexpr std::string_view kManifestName = "IncrediMail";
constexpr std::string_view kWizardSubfolder = "Incredimail";
constexpr std::string_view kStationeryPrefix = "Stationery";
constexpr std::string_view kStationeryExport = "stationery.reg";
// Each name serves as the folder on disk and, below "Stationery", as the folder in the archive.
// Backup and both restores walk this one list, so a name taken out would no longer be restored
// from existing archives either.
constexpr std::array<std::string_view, 8> kContentFolders{
    "Animation", "ECard", "Emoticon", "Letter", "Notifier", "Skin", "Sound", "Image"};

// Item positions, in the order of the item list.
constexpr std::size_t kAccountsSettings = 1;
constexpr std::size_t kMailFolders = 2;
constexpr std::size_t kMessageRules = 3;
constexpr std::size_t kAddressBook = 4;
constexpr std::size_t kStationery = 5;
// ListLive offers the items in this order, so it must match the positions above: "Message Rules"
// is third here and kMessageRules is 3.
constexpr std::array<std::string_view, 5> kItemNames{"Accounts Settings", "Mail Folders",
                                                     "Message Rules", "Address Book", "Stationery"};

// Where an installation keeps its settings: with the current user, or (older ones) with
// the machine, whose keys are only read.
struct Layout {
  platform::RootKey root;
  std::string_view rootName;
  // Decides two things besides the root: whether a nameless identity gets a numbered caption, and
  // whether the stationery is looked for in the common data folder or the application folder.
  bool currentUser;
};

// The user's key wins when both exist. A query that fails counts as a missing key and leads to the
// machine layout.
Layout FindLayout(ClientContext& context) {
  platform::Result<bool> exists =
      context.registry.Key(platform::RootKey::kCurrentUser, kInstallationKey).Exists();
  if (exists.ok() && *exists) return {platform::RootKey::kCurrentUser, "HKEY_CURRENT_USER", true};
  return {platform::RootKey::kLocalMachine, "HKEY_LOCAL_MACHINE", false};
}

// A missing value and a failed read both come back as empty text, which is why callers test for
// emptiness and not for an error.
std::string ReadText(const platform::RegistryKey& key, std::string_view name) {
  platform::Result<std::optional<std::string>> value = key.ReadString(name);
  return value.ok() && *value ? **value : std::string();
}

std::string InstallationValue(ClientContext& context, platform::RootKey root,
                              std::string_view name) {
  return ReadText(context.registry.Key(root, kInstallationKey), name);
}

// An identity key that the client shows: its key name and its "Identity" value.
struct IdentityKey {
  // The key names the identity's folder on disk and goes into the manifest; the name is for
  // display and may be empty.
  std::string key;
  std::string name;
};

// The identities in registry order, leaving out those marked invalid (a missing or
// unreadable mark counts as valid).
std::vector<IdentityKey> ValidIdentities(ClientContext& context, const Layout& layout) {
  const platform::RegistryKey identities = context.registry.Key(layout.root, kIdentitiesKey);
  platform::Result<std::vector<std::string>> names = identities.SubkeyNames();
  std::vector<IdentityKey> valid;
  if (!names.ok()) return valid;
  for (const std::string& name : *names) {
    const platform::RegistryKey identity = identities.Subkey(name);
    platform::Result<std::optional<uint32_t>> mark = identity.ReadDword("IsValid");
    // Only a readable mark of 0 drops an identity, and a dropped one uses up no number. With keys
    // A (1), B (0) and C (no mark) the result is A and C, and C becomes number 2.
    if (mark.ok() && *mark && **mark == 0) continue;
    valid.push_back({name, ReadText(identity, "Identity")});
  }
  return valid;
}

// The caption under which the client shows the number-th valid identity, and by which the
// backup finds it again. The current layout shows a nameless identity by its number: that
// caption is matched to the number's key, or a ticked nameless identity would be backed up
// empty without a word.
std::string Caption(const Layout& layout, const IdentityKey& identity, std::size_t number) {
  // The number counts named identities too: a nameless one after "Ann" is "[Identity2]", not
  // "[Identity1]". ListLive and Backup must therefore number the same list from 1. In the machine
  // layout a nameless identity keeps an empty caption, which Backup refuses with a note.
  if (layout.currentUser && identity.name.empty()) {
    return "[Identity" + std::to_string(number) + "]";
  }
  return identity.name;
}

// Both restores return the session's flag, so a failure recorded for one identity shows in their
// result even though the loop goes on with the next. A note pushed without this function leaves
// the flag as it was.
void RecordFailure(ClientContext& context, std::string_view messageKey, std::string detail) {
  context.session.SetErrorOccurred(true);
  context.notes.push_back({std::string(messageKey), std::move(detail)});
}

// The item is a position from 1; 0 would index before the first element. For the four items of an
// identity this runs once per identity, so one caption can close several groups.
void CloseItem(ClientContext& context, archive::BackupSelection& selection, std::size_t item) {
  context.session.CloseGroup(selection, selection.Items[item - 1].Caption);
}

std::string WorkFile(const ClientContext& context, std::string_view fileName) {
  return archive::WorkFolderFile(context.session.WorkFolder(), fileName);
}

// Exports a key of the layout into a file of the work folder and adds it at its name. A
// key that does not exist is not exported: the machine's keys are only read, and an
// empty export would restore nothing.
void ExportKey(ClientContext& context, const Layout& layout, std::string_view keyPath,
               bool withSubkeys, std::string_view fileName) {
  const std::string path = WorkFile(context, fileName);
  // The file is added below whatever the exporter answers, so a file left by an earlier run has to
  // go first, or a failed export could put old settings into the archive.
  if (context.files.FileExists(path)) (void)context.files.DeleteFile(path);
  // A query that fails is treated like a missing key: nothing is added, and the restore later
  // skips the absent file.
  platform::Result<bool> exists = context.registry.Key(layout.root, keyPath).Exists();
  if (!exists.ok() || !*exists) return;
  (void)context.registryExporter.ExportKey(layout.rootName, keyPath, withSubkeys, path);
  AddWorkFile(context, fileName);
}

void BackUpIdentity(ClientContext& context, archive::BackupSelection& selection,
                    const Layout& layout, const std::string& identitiesFolder,
                    const std::string& identity, const std::string& key) {
  archive::ArchiveSession& session = context.session;
  const std::string keyPath = std::string(kIdentitiesKey) + "\\" + key;
  // Exports are written to paths such as "Ann\identity.reg" in the work folder, so the identity's
  // folder there is created before the first of them.
  const std::string exports = identity + "\\";
  (void)context.files.CreateFolder(WorkFile(context, identity));
  // Exported whatever items are ticked, but without subkeys: accounts and rules lie below this key
  // and travel in their own files when their items are ticked.
  ExportKey(context, layout, keyPath, false, exports + "identity.reg");

  // Without an application folder there are no identity folders to add.
  const bool haveFolders = !identitiesFolder.empty();
  // With an empty identities folder these paths would start at the root of the current drive, so
  // every use of them below is guarded by haveFolders.
  const std::string root = identitiesFolder + "\\";
  const std::string identityFolder = root + key;
  if (selection.ItemTicked(kAccountsSettings)) {
    ExportKey(context, layout, keyPath + "\\accounts", true, exports + "account.reg");
    CloseItem(context, selection, kAccountsSettings);
  }
  if (selection.ItemTicked(kMailFolders)) {
    if (haveFolders) {
      const std::string store = identityFolder + "\\Message Store";
      session.AddFolderFiles(store, "", root, "*");
      // Attachments get an entry path of their own. For key K1, a file in "K1\Message
      // Store\Attachments" is stored below "K1\Attachments", and both restores map it back under
      // "Message Store". Changing one side alone would put attachments in the wrong folder.
      session.AddFolderFiles(store + "\\Attachments", key, store + "\\", "*");
    }
    // The group is closed even when there was no folder to read from, as for the other items.
    CloseItem(context, selection, kMailFolders);
  }
  if (selection.ItemTicked(kMessageRules)) {
    ExportKey(context, layout, keyPath + "\\rules", true, exports + "rules.reg");
    // Stored beside "rules.reg" under the identity's caption, not under its key like the other
    // files; both restores ask for it there.
    const std::string ruleOrder = identityFolder + "\\RuleOrder.dat";
    if (haveFolders && context.files.FileExists(ruleOrder))
      session.AddFile(ruleOrder, identity, identityFolder + "\\");
    CloseItem(context, selection, kMessageRules);
  }
  if (selection.ItemTicked(kAddressBook)) {
    if (haveFolders) session.AddFolderFiles(identityFolder + "\\AddressBook", "", root, "*");
    CloseItem(context, selection, kAddressBook);
  }
}

// "infobak.ini" with the key name of each ticked identity under [Directory], in the
// numbering of [Identities], then the commit.
bool FinishWithManifest(ClientContext& context, archive::BackupSelection& selection,
                        const std::vector<std::string>& keyNames) {
  return FinishBackupWithManifest(context, selection, [&](platform::IniFile& manifest) {
    platform::Status written = archive::WriteClientSections(manifest, kManifestName, selection);
    // Tried only when the client sections were written, so the first failure is the status handed
    // back to the finishing step.
    if (written) written = archive::WriteNumberedValues(manifest, "Directory", "Item", keyNames);
    return written;
  });
}

// Folds A to Z alone, independent of the locale; other bytes must match exactly.
bool AsciiEqualsNoCase(char a, char b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

// Extracts an export stored at name (its folders dropped) into the work folder, turns
// machine keys into the user's and imports what lies below one of allowedKeys. A file the
// archive lacks is neither converted nor imported.
void ImportExport(ClientContext& context, std::string_view archivePath, const std::string& name,
                  const std::vector<RegistryScope>& allowedKeys) {
  // "Ann\rules.reg" becomes "rules.reg" in the work folder, and a name without a backslash, such
  // as "stationery.reg", stays as it is.
  const std::size_t slash = name.rfind('\\');
  const std::string path =
      WorkFile(context, slash == std::string::npos ? name : name.substr(slash + 1));
  // Exports of all identities share these bare names. Without the deletion, an identity whose
  // archive entry is missing would import the file of the identity before it.
  if (context.files.FileExists(path)) (void)context.files.DeleteFile(path);
  archive::ExtractFiles(context.session, archivePath, {name}, context.session.WorkFolder() + "\\");
  if (!context.files.FileExists(path)) return;
  // The callers allow keys of the current user alone, so a machine key would fall outside the
  // scope unless it is renamed first. If the file cannot be read, it goes to the import
  // unconverted.
  if (platform::Result<std::string> bytes = context.files.ReadFile(path); bytes) {
    std::string converted;
    for (const std::string& line : MachineKeysToUser(archive::RegTextLines(*bytes))) {
      converted += line;
      converted += "\r\n";
    }
    (void)context.files.WriteFile(path, converted);
  }
  ImportRegistryExportBelow(context, path, allowedKeys);
}

std::vector<std::string> DirectoryLines(ClientContext& context) {
  // Reads the manifest from the work folder, so FetchManifestAndList has to run first. Without a
  // readable manifest the list is empty, every identity then has an empty key, and its file trees
  // are skipped.
  platform::Result<platform::IniFile> manifest =
      archive::OpenManifest(context.files, WorkFile(context, archive::kClientManifestName));
  if (!manifest) return {};
  return archive::ReadNumberedValues(*manifest, "Directory", "Item");
}

// The key name a ticked identity was stored under; empty when the backup found no key of
// its name (and stored nothing of it) or when the archive names no folder below the
// identities folder, which the report then says.
std::string IdentityKeyName(ClientContext& context, const std::vector<std::string>& lines,
                            std::size_t position) {
  // Positions count from 1, and one beyond the list gives an empty key: position 3 with two lines.
  // A refused key is cleared as well, so callers need a single test before they build a path from
  // it.
  std::string key = position <= lines.size() ? lines[position - 1] : std::string();
  if (!key.empty() && !IsSafeRelativeFolder(key)) {
    RecordFailure(context, kMessageUnsafeEntryName, key);
    key.clear();
  }
  return key;
}

} // namespace

std::vector<std::string> MachineKeysToUser(std::vector<std::string> lines) {
  static constexpr std::string_view kMachine = "hkey_local_machine";
  static constexpr std::string_view kUser = "HKEY_CURRENT_USER";
  for (std::string& line : lines) {
    // Key headers begin with "[", so a value that merely mentions the machine root in its text is
    // left alone. Taking a one-character piece also copes with an empty line, where an index would
    // not.
    if (archive::WithoutLeadingBlanks(line).substr(0, 1) != "[") continue;
    // Adding on the left avoids an unsigned subtraction that would wrap on short lines: the root
    // name has 18 characters, so a line of 17 is not searched at all.
    for (std::size_t at = 0; at + kMachine.size() <= line.size(); ++at) {
      bool found = true;
      for (std::size_t k = 0; k < kMachine.size() && found; ++k)
        found = AsciiEqualsNoCase(line[at + k], kMachine[k]);
      if (found) {
        line.replace(at, kMachine.size(), kUser);
        // One header names one root, and the replacement changes the line's length, so the search
        // ends here. "[HKEY_LOCAL_MACHINE\SOFTWARE\incredimail\content]" becomes
        // "[HKEY_CURRENT_USER\SOFTWARE\incredimail\content]".
        break;
      }
    }
  }
  return lines;
}

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  for (const std::string_view item : kItemNames)
    items.emplace_back(item);
  const Layout layout = FindLayout(context);
  const std::vector<IdentityKey> keys = ValidIdentities(context, layout);
  for (std::size_t number = 1; number <= keys.size(); ++number)
    identities.push_back(Caption(layout, keys[number - 1], number));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);
  const Layout layout = FindLayout(context);
  const std::string applicationPath = InstallationValue(context, layout.root, "ApplicationPath");
  const std::string stationeryFolder =
      layout.currentUser
          ? InstallationValue(context, platform::RootKey::kLocalMachine, "CommonDataPath")
          : applicationPath;
  // Kept empty when the application path is unknown, since "\Identities" alone would look like a
  // real folder to the checks that follow.
  const std::string identitiesFolder =
      applicationPath.empty() ? std::string() : applicationPath + "\\Identities";
  selection.ClientFolder = identitiesFolder;

  const std::vector<IdentityKey> keys = ValidIdentities(context, layout);
  std::vector<std::string> keyNames;
  for (const archive::selected& identity : selection.Identities) {
    if (!identity.Ticked) continue;
    const IdentityKey* found = nullptr;
    for (std::size_t number = 1; number <= keys.size(); ++number) {
      if (Caption(layout, keys[number - 1], number) == identity.Caption) {
        found = &keys[number - 1];
        break;
      }
    }
    // Every ticked identity adds an entry, even an empty one, before any check can skip it. If the
    // second of three has no key, the list is K1, empty, K3, and the restore still finds K3 at
    // position 3.
    keyNames.push_back(found != nullptr ? found->key : std::string());
    if (found == nullptr) continue;
    // The name becomes a folder of the archive; one that climbs or names a drive cannot.
    if (identity.Caption.empty() || !IsSafeRelativeFolder(identity.Caption)) {
      RecordFailure(context, kMessageUnsafeEntryName, identity.Caption);
      continue;
    }
    BackUpIdentity(context, selection, layout, identitiesFolder, identity.Caption, found->key);
  }

  if (selection.ItemTicked(kStationery)) {
    if (!stationeryFolder.empty()) {
      for (const std::string_view folder : kContentFolders) {
        const std::string content = stationeryFolder + "\\" + std::string(folder);
        context.session.AddFolderFiles(content,
                                       std::string(kStationeryPrefix) + "\\" + std::string(folder),
                                       content + "\\", "*");
      }
    }
    // Outside the folder test, because the registry key can be exported even when the stationery
    // folder is unknown.
    ExportKey(context, layout, kContentKey, true, kStationeryExport);
    CloseItem(context, selection, kStationery);
  }
  return FinishWithManifest(context, selection, keyNames);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  const std::string& archivePath = selection.ArchivePath;
  FetchManifestAndList(context, archivePath);
  // Entries are stored as "Stationery\Skin" and so on, without their source folder, so archives of
  // either layout go into the common data folder here.
  const std::string stationeryFolder =
      InstallationValue(context, platform::RootKey::kLocalMachine, "CommonDataPath");
  // The current user's installation; an older one keeps its folder with the machine.
  // Without either the identity folders have nowhere to go.
  std::string applicationPath =
      InstallationValue(context, platform::RootKey::kCurrentUser, "ApplicationPath");
  if (applicationPath.empty()) {
    applicationPath =
        InstallationValue(context, platform::RootKey::kLocalMachine, "ApplicationPath");
  }
  const std::string identitiesFolder = RestoreFolder(
      context, applicationPath.empty() ? std::string() : applicationPath + "\\Identities",
      kWizardSubfolder);
  selection.ClientFolder = identitiesFolder;

  context.wizard.SetRestoreBar(30);
  const std::vector<std::string> lines = DirectoryLines(context);
  const std::string identitiesKey(kIdentitiesKey);
  for (std::size_t position = 1; position <= selection.Identities.size(); ++position) {
    if (!selection.IdentityTicked(position)) continue;
    const std::string& identity = selection.Identities[position - 1].Caption;
    const std::string key = IdentityKeyName(context, lines, position);
    // The exports go below the identity's own key where the archive says which it is.
    const std::vector<RegistryScope> scope = {
        {platform::RootKey::kCurrentUser,
         key.empty() ? identitiesKey : identitiesKey + "\\" + key}};
    // Imported whatever items are ticked. With key K1 the scope ends in "identities\K1", and
    // anything the file holds for K2 is left out; without a key the scope is the whole identities
    // key.
    ImportExport(context, archivePath, identity + "\\identity.reg", scope);
    context.wizard.SetRestoreBar(60);
    if (selection.ItemTicked(kAccountsSettings))
      ImportExport(context, archivePath, identity + "\\account.reg", scope);
    if (selection.ItemTicked(kMessageRules))
      ImportExport(context, archivePath, identity + "\\rules.reg", scope);

    // Message rules count here because of "RuleOrder.dat"; accounts settings live in the registry
    // alone and need no folder.
    const bool wantsFiles = selection.ItemTicked(kMailFolders) ||
                            selection.ItemTicked(kMessageRules) ||
                            selection.ItemTicked(kAddressBook);
    // Comes after the imports, so an identity without a usable key still gets its registry part.
    if (key.empty() || !wantsFiles) continue;
    if (identitiesFolder.empty()) {
      // The registry part is already in place, so a missing client folder is reported as a note
      // and does not set the error flag.
      context.notes.push_back({std::string(kMessageClientFolderMissing), key});
      continue;
    }
    const std::string folder = identitiesFolder + "\\" + key + "\\";
    if (selection.ItemTicked(kMailFolders)) {
      archive::ExtractTree(context.session, archivePath, key + "\\Message Store",
                           folder + "Message Store\\");
      archive::ExtractTree(context.session, archivePath, key + "\\Attachments",
                           folder + "Message Store\\Attachments\\");
    }
    if (selection.ItemTicked(kMessageRules))
      archive::ExtractFiles(context.session, archivePath, {identity + "\\RuleOrder.dat"}, folder);
    if (selection.ItemTicked(kAddressBook)) {
      archive::ExtractTree(context.session, archivePath, key + "\\AddressBook",
                           folder + "AddressBook\\");
    }
  }
  context.wizard.SetRestoreBar(100);

  if (selection.ItemTicked(kStationery)) {
    if (stationeryFolder.empty()) {
      context.notes.push_back(
          {std::string(kMessageClientFolderMissing), std::string(kStationeryPrefix)});
    } else {
      for (const std::string_view folder : kContentFolders) {
        archive::ExtractTree(context.session, archivePath,
                             std::string(kStationeryPrefix) + "\\" + std::string(folder),
                             stationeryFolder + "\\" + std::string(folder) + "\\");
      }
    }
    // Runs even when the folder is missing, since the content key does not depend on it.
    ImportExport(context, archivePath, std::string(kStationeryExport),
                 {{platform::RootKey::kCurrentUser, std::string(kContentKey)}});
  }
  return context.session.ErrorOccurred();
}

bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  const std::string& archivePath = selection.ArchivePath;
  FetchManifestAndList(context, archivePath);
  const std::vector<std::string> lines = DirectoryLines(context);
  const std::string& target = selection.TargetFolder;
  for (std::size_t position = 1; position <= selection.Identities.size(); ++position) {
    if (!selection.IdentityTicked(position)) continue;
    const std::string& identity = selection.Identities[position - 1].Caption;
    const std::string key = IdentityKeyName(context, lines, position);
    // The identity's exports go to a folder of its name, which must stay below the target.
    if (identity.empty() || !IsSafeRelativeFolder(identity)) {
      RecordFailure(context, kMessageUnsafeEntryName, identity);
    } else {
      // The target already ends with a backslash: "D:\Out\" and "Ann" give "D:\Out\Ann\". Exports
      // are kept apart from the file trees, which go into a folder named by the key.
      const std::string exports = target + identity + "\\";
      std::vector<std::string> names = {identity + "\\identity.reg"};
      if (selection.ItemTicked(kAccountsSettings)) names.push_back(identity + "\\account.reg");
      if (selection.ItemTicked(kMessageRules)) {
        names.push_back(identity + "\\rules.reg");
        names.push_back(identity + "\\RuleOrder.dat");
      }
      archive::ExtractFiles(context.session, archivePath, names, exports);
    }
    // The caption and the key are checked separately: a refused caption costs the exports but not
    // the file trees, and an empty key the reverse.
    if (key.empty()) continue;
    const std::string folder = target + key + "\\";
    if (selection.ItemTicked(kMailFolders)) {
      archive::ExtractTree(context.session, archivePath, key + "\\Message Store",
                           folder + "Message Store\\");
      archive::ExtractTree(context.session, archivePath, key + "\\Attachments",
                           folder + "Message Store\\Attachments\\");
    }
    if (selection.ItemTicked(kAddressBook)) {
      archive::ExtractTree(context.session, archivePath, key + "\\AddressBook",
                           folder + "AddressBook\\");
    }
  }
  if (selection.ItemTicked(kStationery)) {
    for (const std::string_view folder : kContentFolders) {
      archive::ExtractTree(
          context.session, archivePath, std::string(kStationeryPrefix) + "\\" + std::string(folder),
          target + std::string(kStationeryPrefix) + "\\" + std::string(folder) + "\\");
    }
    // Goes straight into the target, beside the "Stationery" folder and not inside it, and is
    // neither converted nor imported.
    archive::ExtractFiles(context.session, archivePath, {std::string(kStationeryExport)}, target);
  }
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::incredimail
