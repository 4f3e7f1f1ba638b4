#include "clients/opera.h"

#include <array>
#include <optional>

#include "archive/folder_tree.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients::opera {
namespace {

constexpr std::size_t kMailFolders = 2;
constexpr std::size_t kSignatures = 4;
constexpr std::size_t kAddressBook = 5;

// Accounts settings, mail folders, filters, signatures and address book.
constexpr std::array<std::string_view, 5> kProfileItemKeys = {"Message58", "Message59", "Message66",
                                                              "Message63", "Message62"};
constexpr std::string_view kMainIdentityKey = "Message65";

constexpr std::string_view kContactsFile = "contacts.adr";

std::string AsFolder(std::string_view folder) {
  return JoinFolder(folder, "");
}

// The caption of an item, empty when the list is shorter: a group needs a label only
// for the progress dialog.
std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position) {
  return position <= selection.Items.size() ? selection.Items[position - 1].Caption : std::string();
}

// Adds every file directly in each folder below root that the search reports, each
// folder once; root itself is left out, since its own files are added with a name of
// their own.
void AddFoundFolders(ClientContext& context, std::string_view root, std::string_view mask,
                     std::string_view base, std::string_view extension) {
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(JoinFolder(root, mask));
  const std::string rootFolder = AsFolder(root);
  for (const std::string& found : archive::DistinctFolders(search.Found().All())) {
    if (platform::EqualsNoCase(found, rootFolder)) continue;
    context.session.AddFolderFiles(found.substr(0, found.size() - 1), "", base, extension);
  }
}

// Where a direct restore of a profile variant writes: the profile folder, or the
// wizard's folder followed by the variant's name.
std::string ProfileTarget(ClientContext& context, archive::BackupSelection& selection,
                          ClientCode code, std::string_view subfolderName) {
  FetchManifestAndList(context, selection.ArchivePath);
  selection.ClientFolder = RestoreFolder(context, ProfileFolder(context, code), subfolderName);
  context.wizard.SetRestoreBar(30);
  return selection.ClientFolder;
}

void ExtractTreeInto(ClientContext& context, const archive::BackupSelection& selection,
                     std::string_view prefix, std::string_view destination,
                     bool keepFolderNames = false) {
  archive::ExtractTree(context.session, selection.ArchivePath, prefix, AsFolder(destination),
                       keepFolderNames);
}

// ---- Opera 7 ----

// The profile's mail as Opera 7 lays it out, each stored folder under the prefix the
// restores read: "Mail", "Cache", "index", "storage", and the address book at the root.
void RestoreOpera7Profile(ClientContext& context, const archive::BackupSelection& selection,
                          std::string_view target, std::string_view contactsFolder) {
  const std::string mail = JoinFolder(target, "Mail");
  ExtractTreeInto(context, selection, "Mail", mail);
  ExtractTreeInto(context, selection, "Cache", JoinFolder(mail, "Cache"));
  ExtractTreeInto(context, selection, "Index", JoinFolder(mail, "index"));
  ExtractTreeInto(context, selection, "Storage", JoinFolder(mail, "storage"));
  archive::ExtractFiles(context.session, selection.ArchivePath, {"Contacts.adr"},
                        AsFolder(contactsFolder));
}

// ---- Opera 9 ----

// Opera 9 keeps its mail store and its indexer in dated and numbered subfolders that it
// finds again by their paths. Those trees are stored by their paths ("Mail\store\...",
// "indexer\...") and restored with their folders kept, so that no two files of the same
// name in different subfolders land on each other. "Mail" read with its folders brings
// back the top-level mail files and the whole store.
void RestoreOpera9Profile(ClientContext& context, const archive::BackupSelection& selection,
                          std::string_view target) {
  const std::string mail = JoinFolder(target, "Mail");
  ExtractTreeInto(context, selection, "Mail", target, true);
  ExtractTreeInto(context, selection, "Cache", JoinFolder(mail, "Cache"));
  ExtractTreeInto(context, selection, "Indexer", mail, true);
  const std::string profile = AsFolder(JoinFolder(target, "profile"));
  context.session.BeginExtract();
  context.session.SelectFile("Contacts.adr", profile);
  context.session.SelectTree("Profile", profile);
  context.session.ExtractSelected(selection.ArchivePath);
  context.session.EndExtract();
}

} // namespace

std::string ProgramFolder(const ClientContext& context) {
  platform::Result<std::optional<std::string>> commandLine =
      context.registry.Key(platform::RootKey::kCurrentUser, "Software\\Opera Software")
          .ReadString("Last CommandLine");
  if (!commandLine.ok() || !*commandLine) return {};
  const std::string& program = **commandLine;
  const std::size_t last = program.rfind('\\');
  return last == std::string::npos ? std::string() : program.substr(0, last + 1);
}

std::string ProfileFolder(const ClientContext& context, ClientCode code) {
  // The value itself, without a default: a user without it has no profile to find.
  platform::Result<std::optional<std::string>> appData =
      context.registry
          .Key(platform::RootKey::kCurrentUser,
               "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")
          .ReadString("AppData");
  const std::string root = appData.ok() && *appData ? **appData : std::string();
  return root + (code == kOpera7 ? "\\Opera\\Opera7" : "\\Opera\\Opera");
}

void ListLiveProfile(ClientContext& context, std::vector<std::string>& identities,
                     std::vector<std::string>& items) {
  for (const std::string_view key : kProfileItemKeys)
    items.push_back(context.messages.Text(key));
  identities.push_back(context.messages.Text(kMainIdentityKey));
}

// Starts the backup of a profile of the given version and answers its folder.
std::string BeginProfileBackup(ClientContext& context, archive::BackupSelection& selection,
                               ClientCode code) {
  std::string profile = ProfileFolder(context, code);
  selection.ClientFolder = profile;
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);
  return profile;
}

bool Backup7(ClientContext& context, archive::BackupSelection& selection) {
  const std::string profile = BeginProfileBackup(context, selection, kOpera7);
  if (selection.IdentityTicked(1)) {
    archive::ArchiveSession& session = context.session;
    const std::string mail = JoinFolder(profile, "Mail");
    const std::string mailCaption = ItemCaption(selection, kMailFolders);
    session.AddFolderFiles(mail, "", AsFolder(profile), "*");
    session.CloseGroup(selection, mailCaption);
    session.AddFolderFiles(JoinFolder(mail, "Cache"), "", AsFolder(mail), "*");
    session.CloseGroup(selection, mailCaption);
    session.AddFolderFiles(JoinFolder(mail, "index"), "", AsFolder(mail), "*");
    session.CloseGroup(selection, mailCaption);
    session.AddFolderFiles(JoinFolder(mail, "storage"), "", AsFolder(mail), "*");
    session.CloseGroup(selection, ItemCaption(selection, kSignatures));
    const std::string profileFiles = JoinFolder(profile, "profile");
    session.AddFile(JoinFolder(profileFiles, kContactsFile), "", AsFolder(profileFiles));
    session.CloseGroup(selection, ItemCaption(selection, kAddressBook));
  }
  return FinishBackup(context, selection);
}

bool Restore7(ClientContext& context, archive::BackupSelection& selection) {
  const std::string target = ProfileTarget(context, selection, kOpera7, "Opera7");
  if (selection.IdentityTicked(1))
    RestoreOpera7Profile(context, selection, target, JoinFolder(target, "profile"));
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

bool RestoreToFolder7(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  if (selection.IdentityTicked(1))
    RestoreOpera7Profile(context, selection, selection.TargetFolder, selection.TargetFolder);
  return context.session.ErrorOccurred();
}

bool Backup9(ClientContext& context, archive::BackupSelection& selection) {
  const std::string profile = BeginProfileBackup(context, selection, kOpera9);
  if (selection.IdentityTicked(1)) {
    archive::ArchiveSession& session = context.session;
    const std::string mail = JoinFolder(profile, "Mail");
    const std::string indexer = JoinFolder(mail, "indexer");
    const std::string store = JoinFolder(mail, "store");
    const std::string profileFiles = JoinFolder(profile, "profile");
    session.AddFolderFiles(mail, "", AsFolder(profile), "*");
    session.AddFolderFiles(JoinFolder(mail, "Cache"), "", AsFolder(mail), "*");
    session.AddFolderFiles(indexer, "", AsFolder(mail), "*");
    AddFoundFolders(context, indexer, "*.*", AsFolder(mail), "*");
    session.AddFolderFiles(store, "", AsFolder(profile), "*");
    AddFoundFolders(context, store, "*.mbs", AsFolder(profile), "mbs");
    session.CloseGroup(selection, ItemCaption(selection, kMailFolders));
    session.AddFile(JoinFolder(profileFiles, kContactsFile), "", AsFolder(profileFiles));
    session.AddFolderFiles(profileFiles, "", AsFolder(profile), "*");
    session.CloseGroup(selection, ItemCaption(selection, kAddressBook));
  }
  return FinishBackup(context, selection);
}

bool Restore9(ClientContext& context, archive::BackupSelection& selection) {
  const std::string target = ProfileTarget(context, selection, kOpera9, "Opera9");
  if (selection.IdentityTicked(1)) RestoreOpera9Profile(context, selection, target);
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

// The profile goes below the chosen folder as it lay in the profile folder, by the same
// names as a direct restore reads.
bool RestoreToFolder9(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  if (selection.IdentityTicked(1)) RestoreOpera9Profile(context, selection, selection.TargetFolder);
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::opera
