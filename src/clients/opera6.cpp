// Opera 6: one mail folder per account below the program folder's "Mail". Each
// account's folder holds the standard mailboxes with their indexes and one subfolder per
// further mail folder; the backup lists those subfolders in the account's own
// "directory.ini" and records where the account's signature file lies in its
// "signatures.ini", both kept below the account's name in the archive.

#include <array>

#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "clients/opera.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/text_lines.h"

namespace corvane::clients::opera {
namespace {

constexpr std::size_t kAccounts = 1;
constexpr std::size_t kMailFolders = 2;
constexpr std::size_t kFilters = 3;
constexpr std::size_t kSignatures = 4;
constexpr std::size_t kAddressBook = 5;

constexpr std::array<std::string_view, 5> kItemNames = {"Accounts Settings", "Mail Folders",
                                                        "Filters", "Signatures", "Address Book"};

constexpr std::string_view kFolderListFile = "directory.ini";
constexpr std::string_view kSignatureNoteFile = "signatures.ini";

std::string AsFolder(std::string_view folder) {
  return JoinFolder(folder, "");
}

// The accounts' folder below the program folder; empty when Opera recorded no program.
std::string MailFolder(std::string_view programFolder) {
  return programFolder.empty() ? std::string() : std::string(programFolder) + "Mail";
}

std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position) {
  return position <= selection.Items.size() ? selection.Items[position - 1].Caption : std::string();
}

// The work folder's subfolder of an account, where its folder list and signature note
// are written and read.
std::string AccountWorkFolder(const ClientContext& context, std::string_view account) {
  return JoinFolder(context.session.WorkFolder(), account);
}

platform::IniFile OpenIni(const ClientContext& context, std::string_view path) {
  platform::Result<std::filesystem::path> host = context.files.Paths().ToHostPath(path);
  return platform::IniFile(host ? *host : std::filesystem::path());
}

// ---- Backup ----

// The account's mail: every subfolder that holds a mailbox, with its mailboxes, indexes
// and folder file, then the account folder's own. Entries are named relative to the
// accounts' folder, so each begins with the account's name.
void BackupAccountMail(ClientContext& context, std::string_view mail, std::string_view account) {
  archive::ArchiveSession& session = context.session;
  const std::string mailBase = AsFolder(mail);
  const std::string accountFolder = JoinFolder(mail, account);
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(JoinFolder(accountFolder, "*.mbs"));
  std::vector<std::string> listed;
  for (const std::string& found : archive::DistinctFolders(search.Found().All())) {
    if (platform::EqualsNoCase(found, AsFolder(accountFolder))) continue;
    const std::string folder = found.substr(0, found.size() - 1);
    session.AddFolderFiles(folder, "", mailBase, "idx");
    session.AddFolderFiles(folder, "", mailBase, "mbs");
    session.AddFile(JoinFolder(folder, "folder.ini"), "", mailBase);
    listed.push_back(archive::RelativeFolder(mail, found));
  }
  const std::string workFolder = AccountWorkFolder(context, account);
  (void)context.files.CreateFolder(workFolder);
  const platform::Status written =
      archive::WriteDirectoryManifest(context.files, workFolder, listed);
  if (!written) RecordAdapterFailure(context, archive::kMessageWorkFolderFailed, written.message());
  session.AddFile(JoinFolder(workFolder, kFolderListFile), "", AsFolder(session.WorkFolder()));
  session.AddFolderFiles(accountFolder, "", mailBase, "mbs");
  session.AddFolderFiles(accountFolder, "", mailBase, "idx");
  session.AddFile(JoinFolder(accountFolder, "Folder.ini"), "", mailBase);
}

// The signature file the account's settings name, stored under the account's
// "Signatures" by its own name, with a note of the folder it came from.
void BackupSignature(ClientContext& context, std::string_view mail, std::string_view account) {
  const std::string signature =
      OpenIni(context, JoinFolder(JoinFolder(mail, account), "Account.ini"))
          .ReadString("OUTGOING", "SignatureFile", "");
  const std::size_t last = signature.rfind('\\');
  const std::string folder =
      last == std::string::npos ? std::string() : signature.substr(0, last + 1);
  const std::string name = signature.substr(last == std::string::npos ? 0 : last + 1);

  const std::string workFolder = AccountWorkFolder(context, account);
  (void)context.files.CreateFolder(workFolder);
  platform::Status written = platform::Status::Ok();
  platform::Result<platform::IniFile> note =
      archive::StartManifest(context.files, workFolder, kSignatureNoteFile);
  if (note) {
    written = note->WriteString("Directory", "Dir", folder);
    if (written) written = note->WriteString("Files", "File", name);
    if (written) written = note->Flush();
  } else {
    written = note.error();
  }
  if (!written) RecordAdapterFailure(context, archive::kMessageWorkFolderFailed, written.message());
  context.session.AddFile(JoinFolder(workFolder, kSignatureNoteFile), "",
                          AsFolder(context.session.WorkFolder()));
  if (!folder.empty() && !name.empty())
    context.session.AddFile(signature, std::string(account) + "\\Signatures", folder);
}

// ---- Restore ----

// Where an Opera 6 restore writes.
struct Opera6Target {
  std::string mail;           // the accounts' folder, or the folder for a manual import
  std::string contactsFolder; // where the address book goes
  // The signature goes back to the folder its note names, not into the account folder.
  bool signatureToItsFolder = false;
  bool showProgress = false;
};

// Extracts a note of an account ("directory.ini", "signatures.ini") into the account's
// work subfolder, after deleting one left there, and opens it.
platform::IniFile FetchAccountNote(ClientContext& context, std::string_view archivePath,
                                   std::string_view account, std::string_view noteName) {
  const std::string workFolder = AccountWorkFolder(context, account);
  const std::string path = JoinFolder(workFolder, noteName);
  if (context.files.FileExists(path)) (void)context.files.DeleteFile(path);
  archive::ExtractFiles(context.session, archivePath,
                        {std::string(account) + "\\" + std::string(noteName)},
                        AsFolder(workFolder));
  return OpenIni(context, path);
}

// The entries the backup stored for one mail folder: its mailboxes, indexes and folder
// file directly below it, whatever the mailboxes are called.
std::vector<std::string> MailFolderEntries(const std::vector<std::string>& listing,
                                           std::string_view folder) {
  const std::string prefix = platform::FoldCase(folder) + "\\";
  std::vector<std::string> entries;
  for (const std::string& name : listing) {
    const std::string folded = platform::FoldCase(name);
    if (!folded.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(folded).substr(prefix.size());
    if (rest.find('\\') != std::string_view::npos) continue;
    if (rest.ends_with(".mbs") || rest.ends_with(".idx") || rest == "folder.ini")
      entries.push_back(name);
  }
  return entries;
}

void ExtractInto(ClientContext& context, std::string_view archivePath,
                 const std::vector<std::string>& names, std::string_view folder) {
  if (!names.empty()) archive::ExtractFiles(context.session, archivePath, names, AsFolder(folder));
}

void RestoreAccountMail(ClientContext& context, const archive::BackupSelection& selection,
                        const Opera6Target& target, const std::string& account) {
  const std::string& archivePath = selection.ArchivePath;
  const std::vector<std::string> folders = archive::ReadDirectoryManifest(
      FetchAccountNote(context, archivePath, account, kFolderListFile));
  const std::vector<std::string>& listing = context.session.ArchiveListing();
  // From the last listed folder to the first, so that subfolders come before their
  // parents.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (it->empty() || !IsSafeRelativeFolder(*it)) {
      RecordAdapterFailure(context, kMessageUnsafeEntryName, *it);
      continue;
    }
    ExtractInto(context, archivePath, MailFolderEntries(listing, *it),
                JoinFolder(target.mail, *it));
  }
  if (target.showProgress) context.wizard.SetRestoreBar(60);
  ExtractInto(context, archivePath, MailFolderEntries(listing, account),
              JoinFolder(target.mail, account));
}

void RestoreSignature(ClientContext& context, const archive::BackupSelection& selection,
                      const Opera6Target& target, const std::string& account) {
  const platform::IniFile note =
      FetchAccountNote(context, selection.ArchivePath, account, kSignatureNoteFile);
  const std::string name = note.ReadString("Files", "File", "");
  if (name.empty()) return;
  if (!IsSafeName(name)) {
    RecordAdapterFailure(context, kMessageUnsafeEntryName, name);
    return;
  }
  const std::string accountFolder = AsFolder(JoinFolder(target.mail, account));
  const std::string folder =
      target.signatureToItsFolder
          ? TrustedDestination(context, note.ReadString("Directory", "Dir", ""), accountFolder)
          : accountFolder;
  archive::ExtractFiles(context.session, selection.ArchivePath, {account + "\\Signatures\\" + name},
                        AsFolder(folder));
}

void RestoreAccounts(ClientContext& context, const archive::BackupSelection& selection,
                     const Opera6Target& target) {
  const std::string& archivePath = selection.ArchivePath;
  for (std::size_t k = 1; k <= selection.Identities.size(); ++k) {
    if (!selection.IdentityTicked(k)) continue;
    const std::string& account = selection.Identities[k - 1].Caption;
    if (!IsSafeName(account)) {
      RecordAdapterFailure(context, kMessageUnsafeEntryName, account);
      continue;
    }
    const std::string accountFolder = JoinFolder(target.mail, account);
    if (selection.ItemTicked(kAccounts))
      ExtractInto(context, archivePath, {account + "\\Account.ini"}, accountFolder);
    if (selection.ItemTicked(kMailFolders)) RestoreAccountMail(context, selection, target, account);
    if (selection.ItemTicked(kFilters))
      ExtractInto(context, archivePath, {account + "\\filters.dat"}, accountFolder);
    if (selection.ItemTicked(kSignatures)) RestoreSignature(context, selection, target, account);
  }
  if (selection.Identities.empty()) return;
  if (selection.ItemTicked(kAccounts))
    ExtractInto(context, archivePath, {"Accounts.ini"}, target.mail);
  if (selection.ItemTicked(kAddressBook))
    ExtractInto(context, archivePath, {"Contacts.adr"}, target.contactsFolder);
}

} // namespace

std::vector<std::string> AccountNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  bool inAccounts = false;
  for (const std::string& line : lines) {
    if (line.find('[') != std::string::npos) inAccounts = false;
    if (inAccounts) {
      // A line with "?" carries the name after its last "?", less the line's last two
      // characters; with no "?" before those, the name is what precedes them.
      std::string name = line;
      if (line.find('?') != std::string::npos) {
        const std::size_t length = line.size();
        const std::size_t end = length >= 2 ? length - 2 : 0;
        const std::size_t mark = end >= 1 ? line.rfind('?', end - 1) : std::string::npos;
        name =
            mark == std::string::npos ? line.substr(0, end) : line.substr(mark + 1, end - mark - 1);
      }
      // A blank line names no account.
      if (!name.empty()) names.push_back(name);
    }
    if (platform::FoldCase(line) == "[accounts]") inAccounts = true;
  }
  return names;
}

void ListLive6(ClientContext& context, std::vector<std::string>& identities,
               std::vector<std::string>& items) {
  for (const std::string_view item : kItemNames)
    items.emplace_back(item);
  const std::string mail = MailFolder(ProgramFolder(context));
  if (mail.empty()) return;
  platform::Result<std::filesystem::path> host =
      context.files.Paths().ToHostPath(JoinFolder(mail, "accounts.ini"));
  if (!host) return;
  platform::Result<std::vector<std::string>> lines = platform::ReadTextLines(*host);
  if (!lines) return;
  // An account is kept in a folder of its name; a name that cannot be one is left out.
  for (std::string& name : AccountNames(*lines))
    if (IsSafeName(name)) identities.push_back(std::move(name));
}

bool Backup6(ClientContext& context, archive::BackupSelection& selection) {
  const std::string program = ProgramFolder(context);
  const std::string mail = MailFolder(program);
  selection.ClientFolder = mail;
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);
  archive::ArchiveSession& session = context.session;
  const std::string mailBase = AsFolder(mail);
  for (std::size_t k = 1; !mail.empty() && k <= selection.Identities.size(); ++k) {
    const std::string& account = selection.Identities[k - 1].Caption;
    if (!selection.IdentityTicked(k) || !IsSafeName(account)) continue;
    const std::string accountFolder = JoinFolder(mail, account);
    if (selection.ItemTicked(kAccounts)) {
      session.AddFile(JoinFolder(accountFolder, "Account.ini"), "", mailBase);
      session.CloseGroup(selection, ItemCaption(selection, kAccounts));
    }
    if (selection.ItemTicked(kMailFolders)) {
      BackupAccountMail(context, mail, account);
      session.CloseGroup(selection, ItemCaption(selection, kMailFolders));
    }
    if (selection.ItemTicked(kFilters)) {
      session.AddFile(JoinFolder(accountFolder, "filters.dat"), "", mailBase);
      session.CloseGroup(selection, ItemCaption(selection, kFilters));
    }
    if (selection.ItemTicked(kSignatures)) {
      BackupSignature(context, mail, account);
      session.CloseGroup(selection, ItemCaption(selection, kSignatures));
    }
  }
  if (!mail.empty() && selection.ItemTicked(kAccounts))
    session.AddFile(JoinFolder(mail, "Accounts.ini"), "", mailBase);
  if (!program.empty() && selection.ItemTicked(kAddressBook)) {
    session.AddFile(program + "Contacts.adr", "", program);
    session.CloseGroup(selection, ItemCaption(selection, kAddressBook));
  }
  return FinishBackup(context, selection);
}

bool Restore6(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  const std::string program = ProgramFolder(context);
  const bool otherDirectory = context.wizard.RestoreInOtherDirectory();
  Opera6Target target;
  target.mail = RestoreFolder(context, MailFolder(program), "Opera6");
  // With the wizard's folder chosen, nothing goes into the client: the address book
  // joins the accounts there, and each signature stays with its account.
  target.contactsFolder = otherDirectory ? target.mail : program;
  target.signatureToItsFolder = !otherDirectory;
  target.showProgress = true;
  selection.ClientFolder = target.mail;
  context.wizard.SetRestoreBar(30);
  if (!IsUsableFolder(target.mail)) {
    RecordAdapterFailure(context, kMessageClientFolderMissing, target.mail);
  } else {
    RestoreAccounts(context, selection, target);
  }
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

bool RestoreToFolder6(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  Opera6Target target;
  target.mail = JoinFolder(selection.TargetFolder, "");
  target.mail.pop_back();
  target.contactsFolder = target.mail;
  if (!IsUsableFolder(target.mail)) {
    RecordAdapterFailure(context, kMessageClientFolderMissing, target.mail);
  } else {
    RestoreAccounts(context, selection, target);
  }
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::opera
