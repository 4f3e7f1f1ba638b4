#include "clients/eudora.h"

#include <algorithm>
#include <array>

#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients::eudora {
namespace {

// The backup reads the command line that the installation registers for every user, a
// direct restore the current user's copy of it, which the restored settings carry.
constexpr std::string_view kInstalledCommandLineKey =
    "SOFTWARE\\Qualcomm\\Eudora\\CommandLine\\Current";
constexpr std::string_view kUserCommandLineKey = "SOFTWARE\\Qualcomm\\Eudora\\CommandLine";
constexpr std::string_view kUserCommandLineValue = "Current";

constexpr std::string_view kSettingsKey = "Software\\Qualcomm";
constexpr std::string_view kSettingsExport = "EudorakSettings.reg";
constexpr std::string_view kWizardSubfolder = "Eudora";
constexpr std::string_view kDefaultDataBelowAppData = "Qualcomm\\Eudora";
constexpr std::string_view kMailPrefix = "Mail";
constexpr std::array<std::string_view, 3> kMailboxExtensions{"mbx", "toc", "pce"};

// Item positions, in the order of the item list.
constexpr std::size_t kAccountsSettings = 1;
constexpr std::size_t kMailFolders = 2;
constexpr std::size_t kFilters = 3;
constexpr std::size_t kSignatures = 4;
constexpr std::size_t kAddressBook = 5;

std::string ReadText(const platform::RegistryKey& key, std::string_view name) {
  platform::Result<std::optional<std::string>> value = key.ReadString(name);
  return value.ok() && *value ? **value : std::string();
}

std::string InstalledCommandLine(ClientContext& context) {
  return ReadText(context.registry.Key(platform::RootKey::kClassesRoot, kInstalledCommandLineKey),
                  "");
}

std::string UserCommandLine(ClientContext& context) {
  return ReadText(context.registry.Key(platform::RootKey::kCurrentUser, kUserCommandLineKey),
                  kUserCommandLineValue);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Windows' cutting of a command line, quotes grouping blanks and dropped.
std::vector<std::string> QuotedArguments(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (IsBlank(c) && !quoted) {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

std::vector<std::string_view> Words(std::string_view commandLine) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = commandLine.find(' ', start);
    words.push_back(commandLine.substr(
        start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) return words;
    start = blank + 1;
  }
}

bool BeginsDrivePath(std::string_view word) {
  return word.size() >= 3 &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')) &&
         word[1] == ':' && word[2] == '\\';
}

std::string Joined(const std::vector<std::string_view>& words, std::size_t first,
                   std::size_t last) {
  std::string text(words[first]);
  for (std::size_t k = first + 1; k <= last; ++k) {
    text += ' ';
    text += words[k];
  }
  return text;
}

std::string UnquotedDataFolder(const platform::FileSystem& files, std::string_view commandLine) {
  const std::vector<std::string_view> words = Words(commandLine);
  const std::size_t last = words.size() - 1;
  // A reading may end where the next argument visibly begins: at a drive path, or at a
  // settings file given by its bare name as the last word.
  auto endsArgument = [&](std::size_t end) {
    return end == last || BeginsDrivePath(words[end + 1]) ||
           (end + 1 == last && words[last].find('\\') == std::string_view::npos &&
            platform::FoldCase(words[last]).ends_with(".ini"));
  };
  for (std::size_t start = 1; start <= last; ++start) {
    if (!BeginsDrivePath(words[start])) continue;
    for (std::size_t end = last + 1; end-- > start;) {
      if (!endsArgument(end)) continue;
      std::string candidate = Joined(words, start, end);
      if (files.FolderExists(candidate)) return candidate;
    }
  }
  for (std::size_t start = 1; start <= last; ++start) {
    if (!BeginsDrivePath(words[start])) continue;
    std::size_t end = start;
    while (!endsArgument(end))
      ++end;
    return Joined(words, start, end);
  }
  if (words.size() < 3) return std::string(commandLine);
  return std::string(words[1]);
}

// A session step failed for a reason of the adapter's own; the job sees the session's
// flag and shows the note.
void RecordFailure(ClientContext& context, std::string_view messageKey, std::string detail) {
  context.session.SetErrorOccurred(true);
  context.notes.push_back({std::string(messageKey), std::move(detail)});
}

void CloseItem(ClientContext& context, archive::BackupSelection& selection, std::size_t item) {
  context.session.CloseGroup(selection, selection.Items[item - 1].Caption);
}

// The mailboxes: those of every folder below the data folder that holds a description
// file under their own folder names, those of the data folder itself under "Mail", and
// the ".fol" folders in "directory.ini", which is what a direct restore puts back.
void AddMailFolders(ClientContext& context, const std::string& dataFolder) {
  archive::ArchiveSession& session = context.session;
  const std::string root = dataFolder + "\\";
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(root + "*.pce");

  std::vector<std::string> folderList;
  for (const std::string& folder : search.Found().All()) {
    if (platform::EqualsNoCase(folder, root)) continue;
    const std::string withoutBackslash = folder.substr(0, folder.size() - 1);
    for (const std::string_view extension : kMailboxExtensions)
      session.AddFolderFiles(withoutBackslash, "", root, extension);
    if (platform::FoldCase(withoutBackslash).ends_with(".fol"))
      folderList.push_back(archive::RelativeFolder(dataFolder, folder));
  }
  for (const std::string_view extension : kMailboxExtensions)
    session.AddFolderFiles(dataFolder, kMailPrefix, root, extension);

  const platform::Status written =
      archive::WriteDirectoryManifest(context.files, session.WorkFolder(), folderList);
  if (written) {
    AddWorkFile(context, archive::kDirectoryManifestName);
  } else {
    RecordFailure(context, archive::kMessageWorkFolderFailed, written.message());
  }
  session.AddFolderFiles(root + "Stationery", "", root, "*");
}

// Where the entries of each item go: below root (ending with a backslash), the data
// folder's own mailboxes into mailFolder.
struct Destination {
  std::string root;
  std::string mailFolder;
};

void ExtractItems(ClientContext& context, const archive::BackupSelection& selection,
                  const Destination& to, bool showProgress) {
  archive::ArchiveSession& session = context.session;
  const std::string& archivePath = selection.ArchivePath;
  if (selection.ItemTicked(kAccountsSettings)) {
    archive::ExtractTree(session, archivePath, "Spool", to.root + "Spool\\");
    archive::ExtractFiles(session, archivePath, {"eudora.ini"}, to.root);
  }
  if (selection.ItemTicked(kMailFolders)) {
    archive::ExtractTree(session, archivePath, "Stationery", to.root + "Stationery\\");
    archive::ExtractTree(session, archivePath, kMailPrefix, to.mailFolder);
    // Each ".fol" folder comes back with the folders stored in its entry names, below
    // the root; the last listed first, as they have always been restored.
    const std::vector<std::string> folderList = FetchFolderTree(context, archivePath);
    for (std::size_t k = folderList.size(); k >= 1; --k) {
      const std::string& folder = folderList[k - 1];
      if (folder.empty()) continue;
      if (!IsSafeRelativeFolder(folder)) {
        RecordFailure(context, kMessageUnsafeEntryName, folder);
        continue;
      }
      archive::ExtractTree(session, archivePath, folder, to.root, true);
    }
  }
  if (showProgress) context.wizard.SetRestoreBar(60);
  if (selection.ItemTicked(kFilters)) {
    archive::ExtractTree(session, archivePath, "Filters", to.root + "Filters\\");
    archive::ExtractFiles(session, archivePath, {"filters.pce"}, to.root);
  }
  if (selection.ItemTicked(kAddressBook)) {
    archive::ExtractFiles(session, archivePath, {"nndbase.toc"}, to.root);
    archive::ExtractFiles(session, archivePath, {"nndbase.txt"}, to.root);
  }
  if (selection.ItemTicked(kSignatures)) {
    archive::ExtractTree(session, archivePath, "Sigs", to.root + "Sigs\\");
  }
}

// Whether an archive holds files of the data folder, not just its manifests and settings.
bool HoldsDataFiles(const std::vector<std::string>& listing) {
  return std::any_of(listing.begin(), listing.end(), [](const std::string& entry) {
    return !platform::EqualsNoCase(entry, archive::kClientManifestName) &&
           !platform::EqualsNoCase(entry, archive::kDirectoryManifestName) &&
           !platform::EqualsNoCase(entry, kSettingsExport);
  });
}

// Where the client keeps its data when nothing says otherwise.
std::string DefaultDataFolder(ClientContext& context) {
  const std::optional<std::string> appData = context.shellFolders.Folder("AppData");
  return appData ? JoinFolder(*appData, kDefaultDataBelowAppData) : std::string();
}

// The user's command line with every mention of the folder `from` (the data folder and
// the settings file in it) made to name `to`.
void PointCommandLineAt(ClientContext& context, std::string_view from, std::string_view to) {
  const std::string commandLine = UserCommandLine(context);
  std::string pointed;
  std::size_t at = 0;
  while (at < commandLine.size()) {
    if (platform::EqualsNoCase(std::string_view(commandLine).substr(at, from.size()), from)) {
      pointed += to;
      at += from.size();
    } else {
      pointed += commandLine[at++];
    }
  }
  const platform::Status written =
      context.registry.Key(platform::RootKey::kCurrentUser, kUserCommandLineKey)
          .SetString(kUserCommandLineValue, pointed);
  if (!written) RecordFailure(context, kMessageRegistryImportFailed, written.message());
}

} // namespace

std::string DataFolderFromCommandLine(const platform::FileSystem& files,
                                      std::string_view commandLine) {
  std::string folder;
  if (commandLine.find('"') != std::string_view::npos) {
    const std::vector<std::string> arguments = QuotedArguments(commandLine);
    if (arguments.size() >= 2) {
      folder = arguments[1];
    } else if (!arguments.empty()) {
      folder = arguments[0];
    }
  } else if (!commandLine.empty()) {
    folder = UnquotedDataFolder(files, commandLine);
  }
  while (folder.size() > 1 && folder.back() == '\\')
    folder.pop_back();
  return folder;
}

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  for (const std::string_view key :
       {"Message58", "Message59", "Message66", "Message63", "Message62"})
    items.push_back(context.messages.Text(key));
  identities.push_back(context.messages.Text("Message57"));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);
  archive::ArchiveSession& session = context.session;

  // An installation whose command line sits only with the user (one that a restore set
  // up, or one made for this user alone) is found through the user's copy.
  std::string commandLine = InstalledCommandLine(context);
  if (commandLine.empty()) commandLine = UserCommandLine(context);
  const std::string dataFolder = DataFolderFromCommandLine(context.files, commandLine);
  selection.ClientFolder = dataFolder;

  if (!dataFolder.empty()) {
    const std::string root = dataFolder + "\\";
    if (selection.ItemTicked(kAccountsSettings)) {
      session.AddFolderFiles(root + "Spool", "", root, "*");
      session.AddFile(root + "eudora.ini", "", root);
      CloseItem(context, selection, kAccountsSettings);
    }
    if (selection.ItemTicked(kMailFolders)) {
      AddMailFolders(context, dataFolder);
      CloseItem(context, selection, kMailFolders);
    }
    if (selection.ItemTicked(kFilters)) {
      session.AddFolderFiles(root + "Filters", "", root, "*");
      session.AddFile(root + "filters.pce", "", root);
      CloseItem(context, selection, kFilters);
    }
    if (selection.ItemTicked(kSignatures)) {
      session.AddFolderFiles(root + "Sigs", "", root, "*");
      CloseItem(context, selection, kSignatures);
    }
    if (selection.ItemTicked(kAddressBook)) {
      session.AddFile(root + "nndbase.toc", "", root);
      session.AddFile(root + "nndbase.txt", "", root);
      CloseItem(context, selection, kAddressBook);
    }
  }
  ExportRegistryKey(context, "HKEY_CURRENT_USER", kSettingsKey, kSettingsExport);
  return FinishBackup(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  // The folder the client uses now stands in when the restored command line names one
  // the archive may not write to.
  const std::string currentFolder =
      DataFolderFromCommandLine(context.files, UserCommandLine(context));
  if (!ExtractWorkFiles(context, selection.ArchivePath, {std::string(kSettingsExport)}).empty()) {
    ImportRegistryExportBelow(
        context, archive::WorkFolderFile(context.session.WorkFolder(), kSettingsExport),
        {{platform::RootKey::kCurrentUser, std::string(kSettingsKey)}});
  }

  std::string dataFolder;
  if (context.wizard.RestoreInOtherDirectory()) {
    // The wizard names a folder, not a command line: it is taken as it stands.
    dataFolder = RestoreFolder(context, "", kWizardSubfolder);
  } else {
    const std::string archived = DataFolderFromCommandLine(context.files, UserCommandLine(context));
    dataFolder = archived.empty()
                     ? currentFolder
                     : TrustedDestination(context, archived,
                                          currentFolder.empty() ? DefaultDataFolder(context)
                                                                : currentFolder);
    // The restored command line must name the folder the data went to, or the client
    // would open a folder that holds none of it.
    if (!archived.empty() && !dataFolder.empty() && !platform::EqualsNoCase(archived, dataFolder))
      PointCommandLineAt(context, archived, dataFolder);
  }
  selection.ClientFolder = dataFolder;
  // With no folder to put them in, the archive's files would stay behind unsaid.
  if (dataFolder.empty() && HoldsDataFiles(context.session.ArchiveListing()))
    RecordFailure(context, kMessageClientFolderMissing, selection.ArchivePath);

  context.wizard.SetRestoreBar(30);
  if (!dataFolder.empty()) {
    ExtractItems(context, selection, {dataFolder + "\\", dataFolder + "\\"}, true);
  } else {
    context.wizard.SetRestoreBar(60);
  }
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  const std::string& target = selection.TargetFolder;
  ExtractItems(context, selection, {target, target + std::string(kMailPrefix) + "\\"}, false);
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::eudora
