#include "clients/adapter_steps.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "archive/registry_text.h"
#include "clients/client_messages.h"
#include "platform/text.h"
#include "platform/windows_path.h"

namespace corvane::clients {
namespace {

std::string WorkFolderRoot(const ClientContext& context) {
  return context.session.WorkFolder() + "\\";
}

void DeleteWorkFile(ClientContext& context, std::string_view fileName) {
  const std::string path = archive::WorkFolderFile(context.session.WorkFolder(), fileName);
  if (context.files.FileExists(path)) (void)context.files.DeleteFile(path);
}

// A failure of the adapter's own (not the library's): the job sees the session's flag
// and shows the note.
void RecordFailure(ClientContext& context, std::string_view messageKey, std::string detail) {
  context.session.SetErrorOccurred(true);
  context.notes.push_back({std::string(messageKey), std::move(detail)});
}

// A name made of dots alone (and blanks, which Windows drops from the end of a name)
// climbs or stays put on some system; none names a folder of a client's tree.
bool IsDotName(std::string_view name) {
  return !name.empty() && name.find_first_not_of(". ") == std::string_view::npos &&
         name.find('.') != std::string_view::npos && name != ".";
}

// Whether key path lies at or below scope, both as the registry spells them.
bool IsAtOrBelow(const std::string& path, const std::string& scope) {
  const std::string foldedPath = platform::FoldCase(path);
  const std::string foldedScope = platform::FoldCase(scope);
  if (foldedScope.empty()) return true;
  if (!foldedPath.starts_with(foldedScope)) return false;
  return foldedPath.size() == foldedScope.size() || foldedPath[foldedScope.size()] == '\\';
}

} // namespace

void BeginBackup(ClientContext& context, const archive::BackupSelection&) {
  // The archiver replaces a file at the archive path only once the new archive is
  // complete, so the old one stays until then: deleting it first would lose the only
  // backup whenever this one fails.
  context.session.BeginAdd();
}

void AddWorkFile(ClientContext& context, std::string_view fileName) {
  context.session.AddFile(archive::WorkFolderFile(context.session.WorkFolder(), fileName), "",
                          WorkFolderRoot(context));
}

bool FinishBackup(ClientContext& context, archive::BackupSelection& selection) {
  return FinishBackup(context, selection, [](platform::IniFile&) { return platform::Status(); });
}

void ExportRegistryKey(ClientContext& context, std::string_view rootName, std::string_view keyPath,
                       std::string_view fileName) {
  DeleteWorkFile(context, fileName);
  (void)context.registryExporter.ExportKey(
      rootName, keyPath, true, archive::WorkFolderFile(context.session.WorkFolder(), fileName));
  AddWorkFile(context, fileName);
}

void BackupFolderTree(ClientContext& context, archive::BackupSelection& selection,
                      std::string_view root, std::string_view mask, std::string_view extension,
                      std::string_view groupLabel) {
  archive::FolderSearch& search = context.folderSearch;
  search.Found().Clear();
  search.Run(std::string(root) + "\\" + std::string(mask));
  platform::Result<std::vector<std::string>> added =
      archive::AddFolderTree(context.session, context.files, selection, search.Found().All(),
                             {std::string(root), std::string(extension), std::string(groupLabel)});
  if (!added) RecordFailure(context, archive::kMessageWorkFolderFailed, added.message());
}

void FetchManifestAndList(ClientContext& context, std::string_view archivePath) {
  // A manifest left by an earlier restore must not stand in for this archive's.
  DeleteWorkFile(context, archive::kClientManifestName);
  archive::ExtractFiles(context.session, archivePath, {std::string(archive::kClientManifestName)},
                        WorkFolderRoot(context), true);
  platform::Result<platform::IniFile> manifest = archive::OpenManifest(
      context.files, archive::WorkFolderFile(context.session.WorkFolder(),
                                             archive::kClientManifestName));
  context.archivedFolders = manifest ? ArchivedFolders::Read(*manifest) : ArchivedFolders();
  context.session.SetRestoreFileCount(
      static_cast<int64_t>(context.session.ArchiveListing().size()));
}

std::vector<std::string> ExtractWorkFiles(ClientContext& context, std::string_view archivePath,
                                          const std::vector<std::string>& names) {
  for (const std::string& name : names)
    DeleteWorkFile(context, name);
  archive::ExtractFiles(context.session, archivePath, names, WorkFolderRoot(context));
  std::vector<std::string> arrived;
  for (const std::string& name : names) {
    if (context.files.FileExists(archive::WorkFolderFile(context.session.WorkFolder(), name)))
      arrived.push_back(name);
  }
  return arrived;
}

std::string RestoreFolder(const ClientContext& context, std::string_view clientFolder,
                          std::string_view subfolderName) {
  if (!context.wizard.RestoreInOtherDirectory()) return std::string(clientFolder);
  return context.wizard.OtherDirectory() + "\\" + std::string(subfolderName);
}

bool IsSafeRelativeFolder(std::string_view value) {
  if (value.empty()) return true;
  if (value.front() == '\\' || value.front() == '/') return false;
  if (value.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = value.find_first_of("\\/", start);
    const std::string_view name =
        value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (IsDotName(name)) return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

std::vector<std::string> FetchFolderTree(ClientContext& context, std::string_view archivePath) {
  return archive::FetchDirectoryManifest(context.session, context.files, archivePath);
}

void ExtractFolderTreeBelow(ClientContext& context, std::string_view archivePath,
                            const std::vector<std::string>& relativeFolders,
                            std::string_view destinationRoot) {
  // Every number goes to the library in one call, so the archive's directory is read
  // once however many folders the tree has.
  std::vector<archive::TreeSelection> trees;
  trees.reserve(relativeFolders.size());
  for (std::size_t k = 1; k <= relativeFolders.size(); ++k) {
    const std::string& relative = relativeFolders[k - 1];
    if (!IsSafeRelativeFolder(relative)) {
      RecordFailure(context, kMessageUnsafeEntryName, relative);
      continue;
    }
    trees.push_back(
        {archive::FolderPrefix(k), archive::FolderTreeDestination(destinationRoot, relative)});
  }
  archive::ExtractTrees(context.session, archivePath, trees);
}

void RestoreFolderTree(ClientContext& context, std::string_view archivePath,
                       std::string_view destinationRoot) {
  ExtractFolderTreeBelow(context, archivePath, FetchFolderTree(context, archivePath),
                         destinationRoot);
}

bool ImportRegistryExportBelow(ClientContext& context, std::string_view file,
                               const std::vector<RegistryScope>& allowedKeys) {
  platform::Result<std::string> bytes = context.files.ReadFile(file);
  if (!bytes) {
    RecordFailure(context, kMessageRegistryImportFailed, bytes.message());
    return false;
  }
  platform::Result<std::vector<std::string>> lines = archive::ReadRegText(*bytes, file);
  if (!lines) {
    RecordFailure(context, kMessageRegistryFileUnreadable, lines.message());
    return false;
  }
  // The header and the form marks come before the first key and are kept; a key's
  // values go with it. A key to delete passes the same check as a key to write.
  std::vector<std::string> kept;
  bool keepBlock = true;
  for (std::string& line : *lines) {
    const std::string_view text = archive::WithoutLeadingBlanks(line);
    if (!text.empty() && text.front() == '[') {
      const archive::KeyLineParts parts = archive::ParseKeyLine(text);
      const std::optional<platform::RootKey> root = platform::RootKeyFromName(parts.rootName);
      // Only the full root names mean the same to the importer as they do here.
      keepBlock = false;
      if (root && platform::EqualsNoCase(platform::RootKeyName(*root), parts.rootName)) {
        const std::string path = context.registry.Key(*root, parts.keyPath).path();
        for (const RegistryScope& scope : allowedKeys) {
          if (scope.root == *root &&
              IsAtOrBelow(path, context.registry.Key(scope.root, scope.path).path())) {
            keepBlock = true;
            break;
          }
        }
      }
      if (!keepBlock) {
        context.notes.push_back({std::string(kMessageRegistryKeySkipped),
                                 std::string(text.substr(1, text.size() - 2))});
      }
    }
    if (keepBlock) kept.push_back(std::move(line));
  }

  archive::TIORegistry& importer = context.registryExporter;
  const archive::TExpImpSource source = importer.ImportSource();
  importer.SetImportSource(archive::TExpImpSource::eiProperty);
  importer.RegistryData() = std::move(kept);
  const bool imported = importer.ImportFile("");
  importer.RegistryData().clear();
  importer.SetImportSource(source);
  if (!imported) RecordFailure(context, kMessageRegistryImportFailed, importer.LastErrorText());
  return imported;
}

namespace {

// A folder as the host's file system holds it, in the one spelling that comparisons use:
// the drive taken to its host folder (so that two drives for one folder, or a drive for
// a folder inside another drive, compare equal), names folded to one case, and the
// dots and blanks that Windows drops from the end of a name dropped. Nothing for a
// folder that names no place of the environment.
std::optional<std::vector<std::string>> PlaceOf(const ClientContext& context,
                                                const platform::WindowsPath& folder) {
  platform::Result<std::filesystem::path> host = context.files.Paths().ToHostPath(folder);
  if (!host) return std::nullopt;
  std::vector<std::string> names;
  for (const std::filesystem::path& part : host->lexically_normal()) {
    std::string name = platform::FoldCase(part.string());
    while (!name.empty() && (name.back() == '.' || name.back() == ' ') && name != "." &&
           name != "..")
      name.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == ".." && !names.empty() && names.back() != "/") {
      names.pop_back();
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::optional<std::vector<std::string>> PlaceOf(const ClientContext& context,
                                                std::string_view folder) {
  platform::Result<platform::WindowsPath> parsed = platform::WindowsPath::Parse(folder);
  if (!parsed) return std::nullopt;
  return PlaceOf(context, *parsed);
}

bool IsAtOrBelowPlace(const std::vector<std::string>& place, const std::vector<std::string>& base) {
  return place.size() >= base.size() && std::equal(base.begin(), base.end(), place.begin());
}

} // namespace

DestinationVerdict JudgeDestination(const ClientContext& context, std::string_view folder) {
  if (folder.empty() || folder.front() == '/') return DestinationVerdict::kOutside;
  platform::Result<platform::WindowsPath> parsed = platform::WindowsPath::Parse(folder);
  if (!parsed || parsed->Drive() == 'Z') return DestinationVerdict::kOutside;
  platform::Result<bool> inside = context.files.Paths().StaysInsideDrive(*parsed);
  if (!inside.ok() || !*inside) return DestinationVerdict::kOutside;
  // A drive's root holds the system's own folders and, on C:, the boot files; no
  // client keeps its data there.
  if (parsed->IsRoot()) return DestinationVerdict::kProtected;
  const std::optional<std::vector<std::string>> place = PlaceOf(context, *parsed);
  if (!place) return DestinationVerdict::kOutside;

  // Below the Windows folder the system loads libraries and programs, and from the
  // Start Menu's Startup folders it starts programs at logon: files an archive put
  // there would run. Every spelling the environment uses for them counts.
  std::vector<std::string> protectedFolders = context.shellFolders.StartMenuFolders();
  protectedFolders.push_back(context.shellFolders.WindowsFolder());
  for (std::string_view variable : {"SystemRoot", "windir"}) {
    if (std::optional<std::string> value = context.shellFolders.Variable(variable))
      protectedFolders.push_back(*value);
  }
  for (const std::string& protectedFolder : protectedFolders) {
    const std::optional<std::vector<std::string>> base = PlaceOf(context, protectedFolder);
    if (base && IsAtOrBelowPlace(*place, *base)) return DestinationVerdict::kProtected;
  }

  // The profiles folder holds every user's profile; only the current user's is ours.
  const std::optional<platform::WindowsPath> profile =
      [&]() -> std::optional<platform::WindowsPath> {
    platform::Result<platform::WindowsPath> path =
        platform::WindowsPath::Parse(context.shellFolders.UserProfile());
    if (!path) return std::nullopt;
    return *path;
  }();
  if (profile && !profile->IsRoot()) {
    const std::optional<std::vector<std::string>> own = PlaceOf(context, *profile);
    const std::optional<std::vector<std::string>> profiles = PlaceOf(context, profile->Parent());
    if (own && profiles && IsAtOrBelowPlace(*place, *profiles) && !IsAtOrBelowPlace(*place, *own))
      return DestinationVerdict::kOtherUsersFolder;
  }
  return DestinationVerdict::kTrusted;
}

std::string TrustedDestination(ClientContext& context, std::string_view folder,
                               std::string_view fallback) {
  // A folder of the user's own folders where the backup was made goes to the same place
  // among this user's folders, and is then judged like any other.
  if (const std::optional<std::string> moved =
          context.archivedFolders.Rebased(folder, context.shellFolders)) {
    if (JudgeDestination(context, *moved) == DestinationVerdict::kTrusted) {
      context.notes.push_back({std::string(kMessageFolderMoved),
                               std::string(folder) + " \u2192 " + *moved});
      return *moved;
    }
  }
  return TrustedDestinationHere(context, folder, fallback);
}

std::string TrustedDestinationHere(ClientContext& context, std::string_view folder,
                                   std::string_view fallback) {
  const DestinationVerdict verdict = JudgeDestination(context, folder);
  if (verdict == DestinationVerdict::kTrusted) return std::string(folder);
  const std::string_view messageKey = verdict == DestinationVerdict::kOtherUsersFolder
                                          ? kMessageOtherUsersFolder
                                          : kMessageDestinationReplaced;
  context.notes.push_back({std::string(messageKey), std::string(folder)});
  return std::string(fallback);
}

bool AddWorkManifest(ClientContext& context, std::string_view fileName,
                     const ManifestWriter& write) {
  platform::Result<platform::IniFile> manifest =
      archive::StartManifest(context.files, context.session.WorkFolder(), fileName);
  platform::Status written = manifest.ok() ? write(*manifest) : platform::Status(manifest.error());
  if (written) written = manifest->Flush();
  if (!written) {
    RecordFailure(context, archive::kMessageWorkFolderFailed, written.message());
    return false;
  }
  AddWorkFile(context, fileName);
  return true;
}

bool FinishBackupWithManifest(ClientContext& context, archive::BackupSelection& selection,
                              const ManifestWriter& writeManifest) {
  // An archive without its manifest could not be restored, so none is written. The
  // user's folders go last, so that a restore elsewhere can place what the archive names.
  const auto withFolders = [&](platform::IniFile& manifest) {
    platform::Status written = writeManifest(manifest);
    return written ? ArchivedFolders::Of(context.shellFolders).Write(manifest) : written;
  };
  if (AddWorkManifest(context, archive::kClientManifestName, withFolders))
    context.session.CommitAdd(selection.ArchivePath);
  context.session.EndAdd();
  return context.session.ErrorOccurred();
}

bool FinishBackup(ClientContext& context, archive::BackupSelection& selection,
                  const ManifestWriter& ownSections) {
  const std::optional<std::string_view> emailClient =
      archive::ManifestClientName(selection.ClientCode);
  return FinishBackupWithManifest(context, selection, [&](platform::IniFile& manifest) {
    if (!emailClient) {
      return platform::Status(platform::MakeError("No client has the code " +
                                                  std::to_string(selection.ClientCode) + "."));
    }
    platform::Status sections = archive::WriteClientSections(manifest, *emailClient, selection);
    return sections ? ownSections(manifest) : sections;
  });
}

} // namespace corvane::clients

// ---- Names and folders of clients that keep their data by folder ----

namespace corvane::clients {

std::string JoinFolder(std::string_view folder, std::string_view name) {
  while (!folder.empty() && folder.back() == '\\')
    folder.remove_suffix(1);
  std::string joined(folder);
  joined += '\\';
  joined += name;
  return joined;
}

void RecordAdapterFailure(ClientContext& context, std::string_view messageKey, std::string detail) {
  RecordFailure(context, messageKey, std::move(detail));
}

bool IsSafeName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/") == std::string_view::npos &&
         IsSafeRelativeFolder(name);
}

bool IsUsableFolder(std::string_view folder) {
  if (folder.empty()) return false;
  return folder.front() == '/' || platform::WindowsPath::Parse(folder).ok();
}

} // namespace corvane::clients

// ---- Clients whose archives name their own user folders ----

namespace corvane::clients {

bool IsPlainRelativeFolder(std::string_view value) {
  return IsSafeRelativeFolder(value) && value.find_first_of("*?") == std::string_view::npos;
}

bool IdentityFolderAllowed(ClientContext& context, std::string_view caption) {
  if (!caption.empty() && IsPlainRelativeFolder(caption)) return true;
  RecordFailure(context, kMessageUnsafeEntryName, std::string(caption));
  return false;
}

} // namespace corvane::clients
