#include "archive/folder_tree.h"

#include "archive/archive_messages.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "platform/text.h"

namespace corvane::archive {
namespace {

std::string_view WithoutTrailingBackslashes(std::string_view path) {
  while (!path.empty() && path.back() == '\\')
    path.remove_suffix(1);
  return path;
}

std::string_view WithoutBackslashesAround(std::string_view path) {
  while (!path.empty() && path.front() == '\\')
    path.remove_prefix(1);
  return WithoutTrailingBackslashes(path);
}

// Whether a folder of "directory.ini" climbs above the destination root: any ".." name
// in it. The manifest comes from the archive, which anyone may have written.
bool ClimbsOut(std::string_view relative) {
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

} // namespace

std::vector<std::string> DistinctFolders(const std::vector<std::string>& foundFolders) {
  std::vector<std::string> distinct;
  for (const std::string& folder : foundFolders) {
    bool seen = false;
    for (const std::string& earlier : distinct) {
      if (platform::EqualsNoCase(earlier, folder)) {
        seen = true;
        break;
      }
    }
    if (!seen) distinct.push_back(folder);
  }
  return distinct;
}

std::string RelativeFolder(std::string_view root, std::string_view folder) {
  const std::string_view base = WithoutTrailingBackslashes(root);
  const bool inside = folder.size() >= base.size() &&
                      platform::EqualsNoCase(folder.substr(0, base.size()), base) &&
                      (folder.size() == base.size() || folder[base.size()] == '\\');
  if (!inside) return std::string(WithoutTrailingBackslashes(folder));
  return std::string(WithoutBackslashesAround(folder.substr(base.size())));
}

std::string FolderTreeDestination(std::string_view destinationRoot, std::string_view relative) {
  std::string destination(WithoutTrailingBackslashes(destinationRoot));
  destination += '\\';
  if (!relative.empty()) {
    destination += relative;
    destination += '\\';
  }
  return destination;
}

std::string FolderPrefix(std::size_t k) {
  return "Dir" + std::to_string(k);
}

platform::Result<std::vector<std::string>>
AddFolderTree(ArchiveSession& session, const platform::FileSystem& files,
              BackupSelection& selection, const std::vector<std::string>& foundFolders,
              const FolderTreeBackup& tree) {
  const std::vector<std::string> folders = DistinctFolders(foundFolders);
  std::vector<std::string> relativeFolders;
  relativeFolders.reserve(folders.size());
  for (std::size_t k = 1; k <= folders.size(); ++k) {
    const std::string_view folder = WithoutTrailingBackslashes(folders[k - 1]);
    // The folder itself is the base, so its entries are stored by their own names.
    session.AddFolderFiles(folder, FolderPrefix(k), std::string(folder) + "\\", tree.extension);
    if (!tree.groupLabel.empty()) session.CloseGroup(selection, tree.groupLabel);
    relativeFolders.push_back(RelativeFolder(tree.root, folders[k - 1]));
  }
  platform::Status written = WriteDirectoryManifest(files, session.WorkFolder(), relativeFolders);
  if (!written) return written.error();
  session.AddFile(WorkFolderFile(session.WorkFolder(), kDirectoryManifestName), "",
                  session.WorkFolder() + "\\");
  return folders;
}

void ExtractFolderTree(ArchiveSession& session, std::string_view archivePath,
                       const std::vector<std::string>& relativeFolders,
                       std::string_view destinationRoot) {
  // All numbers go to the library in one call: a tree of fifty folders in an archive of
  // 100,000 entries would otherwise read the archive's directory fifty times.
  std::vector<TreeSelection> trees;
  trees.reserve(relativeFolders.size());
  for (std::size_t k = 1; k <= relativeFolders.size(); ++k) {
    // A number whose folder would leave the destination is not restored; the others are.
    // The refusal is recorded first, so a failure of the extraction itself is the text
    // the job shows.
    if (ClimbsOut(relativeFolders[k - 1])) {
      session.RecordError(kMessageUnsafeEntryName);
      continue;
    }
    trees.push_back(
        {FolderPrefix(k), FolderTreeDestination(destinationRoot, relativeFolders[k - 1])});
  }
  ExtractTrees(session, archivePath, trees);
}

std::vector<std::string> FetchDirectoryManifest(ArchiveSession& session,
                                                const platform::FileSystem& files,
                                                std::string_view archivePath) {
  const std::string path = WorkFolderFile(session.WorkFolder(), kDirectoryManifestName);
  // What an earlier restore of this run extracted must not stand in for this archive's.
  if (files.FileExists(path)) (void)files.DeleteFile(path);
  ExtractFiles(session, archivePath, {std::string(kDirectoryManifestName)},
               session.WorkFolder() + "\\");
  platform::Result<platform::IniFile> manifest = OpenManifest(files, path);
  if (!manifest) return {};
  return ReadDirectoryManifest(*manifest);
}

} // namespace corvane::archive
