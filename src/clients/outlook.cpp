/*
 * Backs up Outlook's data into an archive and puts it back, either in place or below a folder of
 * the user's choice. A backup gathers the roaming and local Outlook folders, registry exports,
 * store files kept elsewhere and the signatures, and ends with a manifest that records the
 * machine's folders. A restore has to fetch the manifests first, because they say where the old
 * folders lay and which number each outside store folder has. It then imports the registry
 * exports, rewrites the store paths in the profiles and extracts the files to matching places.
 * Failures are gathered in the shared session flag and the notes, so most steps carry on after
 * one.
 */
#include "clients/outlook.h"

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "archive/registry_text.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "clients/outlook_profiles.h"
#include "platform/text.h"
#include "platform/text_lines.h"

namespace corvane::clients::outlook {
namespace {

constexpr std::string_view kClientName = "Outlook";
constexpr std::string_view kOutlookBelowAppData = "\\Microsoft\\Outlook";

// Registry exports, each at the archive root.
constexpr std::string_view kProfilesExport = "setting.reg";
// Backup and Restore each pair these file names with the keys below; both pairings must agree, or
// an export would be imported under the wrong scope.
constexpr std::string_view kOfficeSettingsExport = "setting2.reg";
constexpr std::string_view kProgramAccountsExport = "accounts1.reg";
constexpr std::string_view kAccountsExport = "accounts2.reg";

constexpr std::string_view kOfficeSettingsKey = "\\Software\\Microsoft\\Office\\11.0\\Outlook";
// This key lies beside "Software", not below it; older Office versions kept accounts there.
constexpr std::string_view kProgramAccountsKey = "\\Program\\Microsoft\\Office\\Outlook";
constexpr std::string_view kAccountsKey = "\\Software\\Microsoft\\Office\\Outlook";

constexpr std::string_view kGeneral9 = "\\Software\\Microsoft\\Office\\9.0\\Common\\General";
constexpr std::string_view kGeneral10 = "\\Software\\Microsoft\\Office\\10.0\\Common\\General";
constexpr std::string_view kGeneral11 = "\\Software\\Microsoft\\Office\\11.0\\Common\\General";
constexpr std::string_view kSignaturesValue = "Signatures";

// The outside store folders: written as "others.ini", stored as "Others.ini".
constexpr std::string_view kOthersManifest = "others.ini";
constexpr std::string_view kOthersManifestStored = "Others.ini";
constexpr std::string_view kDirectorySection = "Directory";
constexpr std::string_view kDirKey = "Dir";

// These prefixes are the top folders of the archive entries. Backup writes them and both restores
// look for them, so changing one leaves the files of existing archives unfound.
constexpr std::string_view kAppPrefix = "app";
constexpr std::string_view kLocalPrefix = "local";
constexpr std::string_view kSignaturesPrefix = "Signatures";
constexpr std::string_view kOthersPrefix = "Others\\Dir";

// Positions of the item list, as progress labels.
constexpr std::size_t kMailFolders = 2;
// Backup uses these only as captions when it closes a group: kPersonalStore for the registry
// exports, kMessageRules for each outside store file, and kAddressBook once the outside stores are
// done.
constexpr std::size_t kPersonalStore = 3;
constexpr std::size_t kMessageRules = 4;
constexpr std::size_t kAddressBook = 5;
constexpr std::size_t kSignatures = 6;

constexpr std::string_view kFavoritesCache = "outlook.FAV";

// Positions count from 1, so position 6 reads Items[5]. A position past the end gives an empty
// caption, but 0 must not be passed, because position - 1 would wrap round.
std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position) {
  return position <= selection.Items.size() ? selection.Items[position - 1].Caption : std::string();
}

// The mail data follows the first profile. A machine without profiles offers none to
// tick, and its Outlook folders are backed up and restored all the same.
bool MailDataChosen(const archive::BackupSelection& selection) {
  return selection.Identities.empty() || selection.IdentityTicked(1);
}

// Only marks the session and adds a note; it stops nothing. Each caller decides whether to return
// or to go on, and the restores report the flag as their result.
void RecordFailure(ClientContext& context, std::string_view messageKey, std::string detail) {
  context.session.SetErrorOccurred(true);
  context.notes.push_back({std::string(messageKey), std::move(detail)});
}

platform::RegistryKey UserKey(ClientContext& context, std::string_view path) {
  return context.registry.Key(platform::RootKey::kCurrentUser, path);
}

// A failed read, a missing value and an empty value all come back as an empty string, which the
// signature code takes to mean that no folder is named.
std::string ReadUserString(ClientContext& context, std::string_view path, std::string_view name) {
  platform::Result<std::optional<std::string>> value = UserKey(context, path).ReadString(name);
  return value.ok() && *value ? **value : std::string();
}

// A key that can't be read gives an empty list, the same as a user without profiles. Backup then
// makes no registry exports and looks for no outside stores.
std::vector<std::string> Profiles(ClientContext& context) {
  return UserKey(context, kProfilesKey).SubkeyNames().value_or({});
}

// Ignores case and trailing backslashes, and counts the folder itself as below itself. SameFolder
// relies on that last point.
bool IsBelow(std::string_view path, std::string_view folder) {
  std::string base = platform::FoldCase(folder);
  while (!base.empty() && base.back() == '\\')
    base.pop_back();
  // An empty folder holds nothing. Without this test the prefix below would be a lone backslash,
  // and a path that starts with one would match.
  if (base.empty()) return false;
  std::string folded = platform::FoldCase(path);
  while (!folded.empty() && folded.back() == '\\')
    folded.pop_back();
  // The added backslash keeps the match to whole folder names: "C:\Data\Mail" is below "C:\Data",
  // but "C:\Data2" is not.
  return folded == base || folded.starts_with(base + "\\");
}

// Two folders that each lie below the other must be the same one. Two empty strings don't count as
// the same, since IsBelow refuses an empty folder.
bool SameFolder(std::string_view a, std::string_view b) {
  return IsBelow(a, b) && IsBelow(b, a);
}

// An empty string becomes a lone backslash, which is why ReadOutsideFolders drops empty folders as
// well as keys without a number.
std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// ---- Backup ----

// A key the backup exports. A key that is missing is not created for it (an export
// opens its key with creation allowed): the file then holds no key and restores
// nothing, and the archive has the same entries whatever the machine holds.
void ExportClientKey(ClientContext& context, std::string_view keyPath, std::string_view fileName) {
  platform::Result<bool> exists = UserKey(context, keyPath).Exists();
  // A failed existence check is treated like a missing key, so the file with only the header is
  // written in that case too.
  if (exists.ok() && *exists) {
    ExportRegistryKey(context, "HKEY_CURRENT_USER", keyPath, fileName);
    return;
  }
  const std::string path = archive::WorkFolderFile(context.session.WorkFolder(), fileName);
  platform::Status written = context.files.WriteFile(
      path,
      platform::JoinLines({std::string(archive::kRegHeader), std::string(archive::kEscapedMark)}));
  if (!written) RecordFailure(context, archive::kMessageWorkFolderFailed, written.message());
  AddWorkFile(context, fileName);
}

// Every store file a profile names outside the local application data, stored under
// the number of its folder; "others.ini" says where each numbered folder lay.
void BackupOutsideStores(ClientContext& context, archive::BackupSelection& selection,
                         const std::vector<std::string>& profiles, std::string_view localAppData) {
  platform::Result<platform::IniFile> others =
      archive::StartManifest(context.files, context.session.WorkFolder(), kOthersManifest);
  // Without the manifest a restore couldn't tell where a numbered folder belongs, so no outside
  // store is added when it can't be started.
  if (!others) {
    RecordFailure(context, archive::kMessageWorkFolderFailed, others.message());
    return;
  }
  const std::string foldedLocal = platform::FoldCase(localAppData);
  std::vector<std::string> folders;
  for (const std::string& profile : profiles) {
    const platform::RegistryKey profileKey = UserKey(context, kProfilesKey).Subkey(profile);
    for (const std::string& service : profileKey.SubkeyNames().value_or({})) {
      const std::string path = ReadStorePath(profileKey.Subkey(service));
      if (path.empty()) continue;
      // The search finds the local folder anywhere in the path, ignoring case. An empty string is
      // found in every path, so without the first test an unknown local folder would cause all
      // stores to be skipped.
      if (!foldedLocal.empty() && platform::FoldCase(path).find(foldedLocal) != std::string::npos) {
        continue;
      }
      const std::string folder = FolderOfPath(path);
      if (folder.empty()) continue;
      // Finds the folder's number by its place in the list, counting from 1 and ignoring case.
      // Stores in "C:\Mail", "D:\Old" and "c:\mail" get the numbers 1, 2 and 1, so the third file
      // joins the first under "Others\Dir1".
      std::size_t n = 1;
      while (n <= folders.size() && !platform::EqualsNoCase(folders[n - 1], folder))
        ++n;
      // Only a new folder gets a manifest line, so each number is written once, with the spelling
      // that was met first.
      if (n > folders.size()) {
        folders.push_back(folder);
        platform::Status written = others->WriteString(
            kDirectorySection, std::string(kDirKey) + std::to_string(n), folder);
        if (!written) RecordFailure(context, archive::kMessageWorkFolderFailed, written.message());
      }
      context.session.AddFile(path, std::string(kOthersPrefix) + std::to_string(n), folder);
      context.session.CloseGroup(selection, ItemCaption(selection, kMessageRules));
    }
  }
  // Flushed before the file is added to the archive, so that the lines written in the loop are in
  // it.
  platform::Status flushed = others->Flush();
  if (!flushed) RecordFailure(context, archive::kMessageWorkFolderFailed, flushed.message());
  AddWorkFile(context, kOthersManifestStored);
  context.session.CloseGroup(selection, ItemCaption(selection, kAddressBook));
}

// The signatures folder named under Office 10.0 (or 11.0 when there is no 10.0 key),
// else the one named under 9.0.
void BackupSignatures(ClientContext& context, archive::BackupSelection& selection,
                      std::string_view appData) {
  // The choice depends on whether the 10.0 key exists, not on whether it names a folder. If the
  // key is there without a "Signatures" value, 11.0 is not asked and the 9.0 name is tried next.
  platform::Result<bool> has10 = UserKey(context, kGeneral10).Exists();
  const std::string name =
      ReadUserString(context, has10.ok() && *has10 ? kGeneral10 : kGeneral11, kSignaturesValue);
  std::string folder = std::string(appData) + "\\Microsoft\\" + name;
  // The fallback is taken when no name is set and also when the named folder is gone. The test for
  // an empty name is needed because the path would otherwise be the "Microsoft" folder itself,
  // which may well exist.
  if (name.empty() || !context.files.FolderExists(folder)) {
    const std::string older = ReadUserString(context, kGeneral9, kSignaturesValue);
    // Clearing the folder when 9.0 names none either keeps the whole "Microsoft" folder out of the
    // archive.
    folder = older.empty() ? std::string() : std::string(appData) + "\\Microsoft\\" + older;
  }
  if (!folder.empty())
    context.session.AddFolderFiles(folder, kSignaturesPrefix, folder + "\\", "*");
  context.session.CloseGroup(selection, ItemCaption(selection, kSignatures));
}

// "infobak.ini" lists every profile and item, ticked or not, and the backed-up
// machine's two application-data folders, which a restore moves store paths away from.
bool FinishOutlookBackup(ClientContext& context, archive::BackupSelection& selection,
                         std::string_view appData, std::string_view localAppData) {
  std::vector<std::string> identities;
  for (const archive::selected& identity : selection.Identities)
    identities.push_back(identity.Caption);
  std::vector<std::string> items;
  for (const archive::selected& item : selection.Items)
    items.push_back(item.Caption);

  // Each write runs only if the one before succeeded, so the status handed back is that of the
  // first failure.
  return FinishBackupWithManifest(context, selection, [&](platform::IniFile& manifest) {
    platform::Status written = manifest.WriteString("Backup", "EmailClient", kClientName);
    if (written) written = archive::WriteNumberedValues(manifest, "Identities", "Item", identities);
    if (written) written = archive::WriteNumberedValues(manifest, "Items", "Item", items);
    // Restore reads these two by name: "Dir1" is the roaming folder and "Dir2" the local one. They
    // are unrelated to the numbered "Dir" keys of "others.ini", although the section name is the
    // same.
    if (written) written = manifest.WriteString(kDirectorySection, "Dir1", appData);
    if (written) written = manifest.WriteString(kDirectorySection, "Dir2", localAppData);
    return written;
  });
}

// ---- Restore ----

// One line of "others.ini": the number of an outside store folder, the folder, and
// where its files go on this machine.
struct OutsideFolder {
  // Kept as text because it is appended to kOthersPrefix to form the name of the archive folder.
  std::string number;
  // Ends with a backslash, added by ReadOutsideFolders, so that it can be compared directly with
  // the destination.
  std::string folder;
  // Empty until ChooseDestinations fills it in. RestoreToFolder doesn't call that and builds its
  // own target from the number.
  std::string destination;
};

// "Dir" and a number; the number alone, or empty for any other key.
std::string NumberOfKey(std::string_view key) {
  // The length test rejects a bare "Dir", which has no number. "dir12" gives "12", while "Dir1a"
  // fails the digit test further down and gives an empty string.
  if (key.size() <= kDirKey.size() ||
      !platform::EqualsNoCase(key.substr(0, kDirKey.size()), kDirKey))
    return {};
  const std::string_view number = key.substr(kDirKey.size());
  if (number.find_first_not_of("0123456789") != std::string_view::npos) return {};
  return std::string(number);
}

// Reads the copy in the work folder, so FetchManifests must have run. An archive without
// "others.ini" gives an empty list, and the callers' loops then do nothing.
std::vector<OutsideFolder> ReadOutsideFolders(ClientContext& context) {
  platform::Result<platform::IniFile> others = archive::OpenManifest(
      context.files, archive::WorkFolderFile(context.session.WorkFolder(), kOthersManifest));
  if (!others) return {};
  std::vector<OutsideFolder> folders;
  for (const std::string& key : others->ReadSection(kDirectorySection)) {
    const std::string number = NumberOfKey(key);
    const std::string folder = others->ReadString(kDirectorySection, key, "");
    if (number.empty() || folder.empty()) continue;
    folders.push_back({number, WithBackslash(folder), {}});
  }
  return folders;
}

// The folder an outside store folder's files go to: the folder itself, or the local
// Outlook folder when its drive is missing here, when it lies in another user's profile
// or when it is no folder a restore may write to.
void ChooseDestinations(ClientContext& context, std::vector<OutsideFolder>& folders,
                        std::string_view localOutlook) {
  // Ends with a backslash like the stored folders, because Restore compares the two as text to see
  // whether a folder has moved.
  const std::string fallback = std::string(localOutlook) + "\\";
  for (OutsideFolder& outside : folders) {
    const std::optional<char> drive = DriveOfPath(outside.folder);
    // The missing drive letter has to be tested first, since the second test reads the letter. A
    // folder without one goes to the fallback too.
    if (!drive || !context.files.DriveRootExists(*drive)) {
      outside.destination = fallback;
    } else {
      outside.destination = TrustedDestination(context, outside.folder, fallback);
    }
  }
}

// The export must already have been extracted to the work folder. The scopes name the keys that
// the import is meant to stay below.
bool ImportExport(ClientContext& context, std::string_view fileName,
                  const std::vector<RegistryScope>& scopes) {
  return ImportRegistryExportBelow(
      context, archive::WorkFolderFile(context.session.WorkFolder(), fileName), scopes);
}

// The profiles of the archive in both forms, in place of the user's own.
void RestoreProfiles(ClientContext& context) {
  // Both keys are in scope for both imports, because the archive may hold the profiles in either
  // form. The keys are deleted before the first import; otherwise profiles already on this machine
  // would remain mixed with the archived ones.
  const std::vector<RegistryScope> scopes = {
      {platform::RootKey::kCurrentUser, std::string(kProfilesKey)},
      {platform::RootKey::kCurrentUser, std::string(kOlderProfilesKey)}};
  (void)UserKey(context, kProfilesKey).Delete();
  (void)UserKey(context, kOlderProfilesKey).Delete();
  if (!ImportExport(context, kProfilesExport, scopes)) return;

  const std::string path = archive::WorkFolderFile(context.session.WorkFolder(), kProfilesExport);
  platform::Result<std::string> bytes = context.files.ReadFile(path);
  if (!bytes) {
    RecordFailure(context, kMessageRegistryImportFailed, bytes.message());
    return;
  }
  // The converted text replaces the extracted export under the same name, so the first import has
  // to be finished before this point. The second import then reads the other form from the same
  // path.
  platform::Status written = context.files.WriteFile(
      path, platform::JoinLines(OtherProfilesForm(archive::RegTextLines(*bytes))));
  if (!written) {
    RecordFailure(context, kMessageRegistryImportFailed, written.message());
    return;
  }
  (void)ImportExport(context, kProfilesExport, scopes);
}

// The second copy of a stored Outlook folder goes to the backed-up machine's folder only
// where that is a folder of this user that differs from the one just restored.
void ExtractIntoOldFolder(ClientContext& context, const archive::BackupSelection& selection,
                          std::string_view prefix, std::string_view oldRoot,
                          std::string_view currentOutlook) {
  // The old root is empty when the manifest couldn't be opened or has no such entry, and there is
  // then no second place to fill.
  if (oldRoot.empty()) return;
  const std::string folder = std::string(oldRoot) + std::string(kOutlookBelowAppData);
  // If the user's folder hasn't changed since the backup, the files are already there and would
  // only be extracted a second time.
  if (SameFolder(folder, currentOutlook)) return;
  // Another user's folder is left alone without a note: the copy in this user's folder
  // is the one that counts.
  if (!context.files.FolderExists(folder) ||
      JudgeDestination(context, folder) == DestinationVerdict::kOtherUsersFolder)
    return;
  // The empty fallback makes a refusal visible: an empty result means that this folder may not be
  // written to, and the second copy is dropped rather than sent elsewhere.
  const std::string destination = TrustedDestination(context, folder + "\\", "");
  if (destination.empty()) return;
  archive::ExtractTree(context.session, selection.ArchivePath, prefix, destination);
}

// Gives an empty string when the key names no folder, so that Restore can leave it out instead of
// extracting signatures straight into the "Microsoft" folder.
std::string SignaturesFolder(ClientContext& context, std::string_view generalKey,
                             std::string_view appData) {
  const std::string name = ReadUserString(context, generalKey, kSignaturesValue);
  return name.empty() ? std::string() : std::string(appData) + "\\Microsoft\\" + name;
}

// Has to come before anything that opens a manifest in the work folder. The result for
// "others.ini" is ignored because an archive may lack it: Backup writes it only when there are
// profiles.
void FetchManifests(ClientContext& context, const archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  (void)ExtractWorkFiles(context, selection.ArchivePath, {std::string(kOthersManifest)});
}

} // namespace

std::string AppDataFolder(const ClientContext& context) {
  return context.shellFolders.Folder("AppData").value_or("");
}

// An empty result means that the folder is unknown, which BackupOutsideStores checks for before it
// compares store paths.
std::string LocalAppDataFolder(const ClientContext& context) {
  return context.shellFolders.Folder("Local AppData").value_or("");
}

// The order of the captions matters, since the position constants count along it: "Message59" is
// position 2, kMailFolders, and "Message63" is position 6, kSignatures. Both lists are appended
// to, not cleared.
void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  for (const std::string_view key :
       {"Message58", "Message59", "Message60", "Message61", "Message62", "Message63"})
    items.push_back(context.messages.Text(key));
  // The registry's order is kept, and the first profile is the one whose tick decides about the
  // mail data.
  for (std::string& profile : Profiles(context))
    identities.push_back(std::move(profile));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  // Reset before the first group is closed, so that a selection used for an earlier backup doesn't
  // carry its counts over.
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);
  const std::string appData = AppDataFolder(context);
  const std::string localAppData = LocalAppDataFolder(context);
  selection.ClientFolder = appData;

  if (MailDataChosen(selection)) {
    const std::string roaming = appData + std::string(kOutlookBelowAppData);
    const std::string local = localAppData + std::string(kOutlookBelowAppData);
    context.session.AddFolderFiles(roaming, kAppPrefix, roaming + "\\", "*");
    context.session.AddFolderFiles(local, kLocalPrefix, local + "\\", "*");
    context.session.CloseGroup(selection, ItemCaption(selection, kMailFolders));

    const std::vector<std::string> profiles = Profiles(context);
    // Without profiles there is nothing in the registry that would name a store, so the exports
    // and "others.ini" are both left out and only the two folders are taken.
    if (!profiles.empty()) {
      const std::pair<std::string_view, std::string_view> kExports[] = {
          {kProfilesKey, kProfilesExport},
          {kOfficeSettingsKey, kOfficeSettingsExport},
          {kProgramAccountsKey, kProgramAccountsExport},
          {kAccountsKey, kAccountsExport}};
      // Each export closes a group of its own, all four under the same caption.
      for (const auto& [key, file] : kExports) {
        ExportClientKey(context, key, file);
        context.session.CloseGroup(selection, ItemCaption(selection, kPersonalStore));
      }
      BackupOutsideStores(context, selection, profiles, localAppData);
    }
  }
  // Signatures stand outside the test above and are backed up whether or not the mail data is
  // chosen.
  BackupSignatures(context, selection, appData);
  return FinishOutlookBackup(context, selection, appData, localAppData);
}

// Returns true when an error occurred, not when the restore succeeded. The registry comes before
// the files, because the destinations settled for the outside stores serve both the rewritten
// profile paths and the extraction.
bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  const std::string appData = AppDataFolder(context);
  const std::string localAppData = LocalAppDataFolder(context);
  const std::string roamingOutlook = appData + std::string(kOutlookBelowAppData);
  const std::string localOutlook = localAppData + std::string(kOutlookBelowAppData);
  selection.ClientFolder = appData;
  // Office 11.0 names its signatures folder too, but only the 10.0 and 9.0 names are
  // restored into.
  const std::string signatures10 = SignaturesFolder(context, kGeneral10, appData);
  // Both names come from this machine's registry and not from the archive, so the files go where
  // Office looks for them here.
  const std::string signatures9 = SignaturesFolder(context, kGeneral9, appData);

  FetchManifests(context, selection);
  platform::Result<platform::IniFile> manifest =
      archive::OpenManifest(context.files, archive::WorkFolderFile(context.session.WorkFolder(),
                                                                   archive::kClientManifestName));
  // Without a readable manifest both old folders stay empty, and ExtractIntoOldFolder then makes
  // no second copies.
  const std::string oldAppData =
      manifest ? manifest->ReadString(kDirectorySection, "Dir1", "") : std::string();
  const std::string oldLocalAppData =
      manifest ? manifest->ReadString(kDirectorySection, "Dir2", "") : std::string();

  if (MailDataChosen(selection)) {
    const std::vector<std::pair<std::string_view, std::string_view>> kSettings = {
        {kProgramAccountsExport, kProgramAccountsKey},
        {kAccountsExport, kAccountsKey},
        {kOfficeSettingsExport, kOfficeSettingsKey}};
    for (const auto& [file, key] : kSettings) {
      // An empty result means that the archive gave no such file, as when the backup found no
      // profiles; that setting is then passed over without an import.
      if (!ExtractWorkFiles(context, selection.ArchivePath, {std::string(file)}).empty())
        (void)ImportExport(context, file, {{platform::RootKey::kCurrentUser, std::string(key)}});
    }

    // Settled before the profiles are handled, because the path rewriting below needs to know
    // where each folder's files will go.
    std::vector<OutsideFolder> outside = ReadOutsideFolders(context);
    ChooseDestinations(context, outside, localOutlook);

    if (!ExtractWorkFiles(context, selection.ArchivePath, {std::string(kProfilesExport)}).empty()) {
      RestoreProfiles(context);
      StoreMoves moves{
          oldAppData, oldLocalAppData, roamingOutlook, localOutlook, {}, [&context](char drive) {
            return context.files.DriveRootExists(drive);
          }};
      // Only folders that change place are listed. If "D:\Mail\" was backed up and there is no
      // drive D here, it is paired with the local Outlook folder; a folder that stays put needs no
      // entry.
      for (const OutsideFolder& folder : outside) {
        if (!platform::EqualsNoCase(folder.folder, folder.destination))
          moves.movedFolders.emplace_back(folder.folder, folder.destination);
      }
      // Must follow RestoreProfiles, since the profiles just imported still hold the store paths
      // of the backed-up machine.
      platform::Status rewritten = RewriteStorePaths(context.registry, moves);
      if (!rewritten) RecordFailure(context, kMessageRegistryImportFailed, rewritten.message());
    }

    archive::ExtractTree(context.session, selection.ArchivePath, kLocalPrefix, localOutlook + "\\");
    archive::ExtractTree(context.session, selection.ArchivePath, kAppPrefix, roamingOutlook + "\\");
    // The user's current folders are filled first; these calls add the copies in the old places
    // where those differ and may be written to.
    ExtractIntoOldFolder(context, selection, kLocalPrefix, oldLocalAppData, localOutlook);
    ExtractIntoOldFolder(context, selection, kAppPrefix, oldAppData, roamingOutlook);

    // The number leads back to the folder that BackupOutsideStores used: "2" gives "Others\Dir2".
    // The files land in the same destination that the profiles were pointed to above.
    for (const OutsideFolder& folder : outside) {
      archive::ExtractTree(context.session, selection.ArchivePath,
                           std::string(kOthersPrefix) + folder.number, folder.destination);
    }
    // The one archived set goes into both folders, and into the same folder twice if both keys
    // name it.
    for (const std::string& signatures : {signatures10, signatures9}) {
      if (!signatures.empty())
        archive::ExtractTree(context.session, selection.ArchivePath, kSignaturesPrefix,
                             signatures + "\\");
    }
  }

  // Outlook rebuilds its cache of favorite folders from the restored stores.
  const std::string favorites = roamingOutlook + "\\" + std::string(kFavoritesCache);
  // Done after the extraction, because the roaming folder is archived whole and could bring an old
  // cache file back. It runs even when no mail data was chosen.
  if (context.files.FileExists(favorites)) (void)context.files.DeleteFile(favorites);
  return context.session.ErrorOccurred();
}

// Everything goes below the chosen folder, each store folder under its number, for an
// import by hand; the registry is not touched.
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  // The trailing backslash is needed because the prefixes are appended directly: "D:\Out" and
  // kAppPrefix give "D:\Out\app\".
  const std::string target = WithBackslash(selection.TargetFolder);
  // Needed here as well, since the loop over the outside folders reads "others.ini" from the work
  // folder.
  FetchManifests(context, selection);
  if (MailDataChosen(selection)) {
    for (const std::string_view file : {kProfilesExport, kProgramAccountsExport, kAccountsExport})
      archive::ExtractFiles(context.session, selection.ArchivePath, {std::string(file)}, target);
    for (const std::string_view prefix : {kLocalPrefix, kAppPrefix, kSignaturesPrefix}) {
      archive::ExtractTree(context.session, selection.ArchivePath, prefix,
                           target + std::string(prefix) + "\\");
    }
    for (const OutsideFolder& folder : ReadOutsideFolders(context)) {
      // The prefix serves both as the archive folder and as the path below the target, so number 2
      // ends up in "D:\Out\Others\Dir2\". The original folder isn't used, which is why no
      // destinations are chosen.
      const std::string prefix = std::string(kOthersPrefix) + folder.number;
      archive::ExtractTree(context.session, selection.ArchivePath, prefix, target + prefix + "\\");
    }
  }
  // As in Restore, true means that an error occurred at some point in the session.
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::outlook
