#pragma once

// A folder tree stored as numbered folders. The folder search reports the folder of every
// matching entry; each distinct folder, in the order of its first report, gets a number k
// and its own direct entries are stored under the archive prefix "Dir" followed by k.
// "directory.ini" maps each number to the folder relative to the tree's root, so a
// restore can put the tree back below any folder. Nothing but the entries of a folder is
// stored under its number: sub-folders have numbers of their own.

#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_session.h"
#include "archive/backup_selection.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace corvane::archive {

// The distinct folders of a search's reports, in the order of their first report.
// Folders compare without regard to letter case, as Windows names do.
std::vector<std::string> DistinctFolders(const std::vector<std::string>& foundFolders);

// A folder relative to the tree's root, without leading or trailing backslash; empty for
// the root itself. A folder outside the root keeps its path, less its trailing backslash.
std::string RelativeFolder(std::string_view root, std::string_view folder);

// The folder an entry of numbered folder `relative` goes to below a destination root:
// the root, a backslash, the relative folder and a backslash, or the root and a
// backslash for the tree's root itself. The root may end with a backslash or not.
std::string FolderTreeDestination(std::string_view destinationRoot, std::string_view relative);

// The prefix of numbered folder k ("Dir3").
std::string FolderPrefix(std::size_t k);

struct FolderTreeBackup {
  // The root of the client's data, as searched.
  std::string root;
  // The extension of the entries to store ("*" for all, "url").
  std::string extension;
  // When not empty: every folder closes a progress group with this label.
  std::string groupLabel;
};

// Adds the entries of each distinct found folder under its number, then writes
// "directory.ini" into the session's work folder and adds it at the archive root.
// Returns the folders by number (k - 1); an error when the manifest cannot be written.
platform::Result<std::vector<std::string>>
AddFolderTree(ArchiveSession& session, const platform::FileSystem& files,
              BackupSelection& selection, const std::vector<std::string>& foundFolders,
              const FolderTreeBackup& tree);

// Restores a stored tree below destinationRoot in one reading cycle that drops stored
// folder names: the entries under each number's prefix go to the folder "directory.ini"
// names for it. relativeFolders are the manifest's values by number; the session's
// ArchiveListing must hold the archive's entries. A folder with a ".." name is refused
// with the unsafe-name error, and the other numbers still restore.
void ExtractFolderTree(ArchiveSession& session, std::string_view archivePath,
                       const std::vector<std::string>& relativeFolders,
                       std::string_view destinationRoot);

// Extracts "directory.ini" into the work folder in a reading cycle of its own and reads
// it; no folders when the archive holds none.
std::vector<std::string> FetchDirectoryManifest(ArchiveSession& session,
                                                const platform::FileSystem& files,
                                                std::string_view archivePath);

} // namespace corvane::archive
