#pragma once

// The steps that client adapters share, named so that each client's unit reads as its
// own decisions and nothing else: starting and finishing a backup, storing and restoring
// a folder tree, the first reading cycle of a restore, the wizard's folder choice, and
// the checks that keep a restore from trusting an archive further than its job needs.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/backup_selection.h"
#include "clients/adapter.h"
#include "platform/ini_file.h"
#include "platform/result.h"

namespace corvane::clients {

// ---- Backup ----

// Begins a new archive. A file already at the archive path stays until the new archive
// replaces it whole.
void BeginBackup(ClientContext& context, const archive::BackupSelection& selection);

// Adds a file of the work folder (a manifest, a registry export) at the archive root.
void AddWorkFile(ClientContext& context, std::string_view fileName);

// Writes "infobak.ini" for the selection (the client's manifest name, the ticked
// identities and items), adds it, commits the archive and ends the cycle. Answers
// whether the session recorded an error. A manifest that cannot be written fails the
// backup: an archive without it could not be restored.
bool FinishBackup(ClientContext& context, archive::BackupSelection& selection);

// Exports a registry key with its subkeys into a file of the work folder (written anew)
// and adds it at the archive root. An export that fails leaves the file with its header
// alone, which is archived all the same: the backup of the client's files goes on.
void ExportRegistryKey(ClientContext& context, std::string_view rootName, std::string_view keyPath,
                       std::string_view fileName);

// Searches root (without trailing backslash) for the mask and stores every folder that
// reports a match under its own "Dir" number, with "directory.ini" at the root. Each
// folder closes a progress group with groupLabel.
void BackupFolderTree(ClientContext& context, archive::BackupSelection& selection,
                      std::string_view root, std::string_view mask, std::string_view extension,
                      std::string_view groupLabel);

// ---- Restore ----

// The first reading cycle of every restore: "infobak.ini" into the work folder, the
// archive listed, the restore bar started over for its entries.
void FetchManifestAndList(ClientContext& context, std::string_view archivePath);

// Extracts entries by name into the work folder in a reading cycle of their own, after
// deleting files of those names left there, so that a file the archive lacks is missing
// afterwards instead of standing in from an earlier run. Answers the names that arrived.
std::vector<std::string> ExtractWorkFiles(ClientContext& context, std::string_view archivePath,
                                          const std::vector<std::string>& names);

// The folder a direct restore writes to: the client's own folder, or, when the wizard's
// choice "Restore in other directory in order to import" is on, the folder given there
// followed by the client's subfolder name.
std::string RestoreFolder(const ClientContext& context, std::string_view clientFolder,
                          std::string_view subfolderName);

// Whether a "directory.ini" value names a folder below the destination root: no "..",
// no drive, not absolute. Empty names the root itself.
bool IsSafeRelativeFolder(std::string_view value);

// Extracts "directory.ini" and reads the relative folder of each number.
std::vector<std::string> FetchFolderTree(ClientContext& context, std::string_view archivePath);

// Restores a folder tree below destinationRoot, each numbered folder into the folder
// "directory.ini" names for it. A value that would leave the root is not restored: its
// number is skipped, the session records an error and the report names the value.
void ExtractFolderTreeBelow(ClientContext& context, std::string_view archivePath,
                            const std::vector<std::string>& relativeFolders,
                            std::string_view destinationRoot);

// Both: the whole tree of the archive below destinationRoot.
void RestoreFolderTree(ClientContext& context, std::string_view archivePath,
                       std::string_view destinationRoot);

// A registry key an adapter's own backup exports, so a restore may import below it.
struct RegistryScope {
  platform::RootKey root;
  std::string path;
};

// Imports a registry export taken from an archive, but only the keys at or below one of
// allowedKeys; every other key is skipped with its values and named in the report. An
// archive can thereby restore the client's settings and nothing else (no autostart
// entry, no other program's keys). Answers whether the import succeeded; a failure
// records an error in the session.
bool ImportRegistryExportBelow(ClientContext& context, std::string_view file,
                               const std::vector<RegistryScope>& allowedKeys);

// What a restore may make of a folder an archive names (a store root, a user folder).
enum class DestinationVerdict {
  kTrusted,
  // Not a place of the environment: Z: (the host's whole file system), a host or
  // network path, a path that leaves its drive through a link, or no path at all.
  kOutside,
  // A place where files run or rule the system: the Windows folder or below it, a Start
  // Menu or Startup folder of the user or of all users, or a drive's root.
  kProtected,
  // Below the profiles folder but outside the current user's profile.
  kOtherUsersFolder,
};

// The one check every folder taken from archive data passes before a restore writes
// there. The folder is compared as the host holds it, without regard to case, so no
// second spelling or second drive for the same folder escapes.
DestinationVerdict JudgeDestination(const ClientContext& context, std::string_view folder);

// The folder when JudgeDestination trusts it. Otherwise the fallback, the client's
// current folder, and the report names the refused folder: as another user's folder, or
// as a folder the restore may not write to. A folder among the user's own folders where
// the archive was made (ArchivedFolders) is first moved to the same place among this
// user's, and the report says so.
std::string TrustedDestination(ClientContext& context, std::string_view folder,
                               std::string_view fallback);
// The same for a folder already spelt for this environment (one whose variable the
// restore expanded for this user): it is judged as it stands, never moved.
std::string TrustedDestinationHere(ClientContext& context, std::string_view folder,
                                   std::string_view fallback);

// ---- Manifests of a client's own ----

// Fills a manifest (an INI file in the work folder, created empty) and flushes it.
using ManifestWriter = std::function<platform::Status(platform::IniFile& manifest)>;

// Writes a manifest of the client's own into the work folder and adds it at the archive
// root. A manifest that cannot be written fails the backup, as "infobak.ini" does;
// answers whether it was written.
bool AddWorkManifest(ClientContext& context, std::string_view fileName,
                     const ManifestWriter& write);

// FinishBackup for a client that writes the whole of "infobak.ini" itself.
bool FinishBackupWithManifest(ClientContext& context, archive::BackupSelection& selection,
                              const ManifestWriter& writeManifest);

// FinishBackup for a client whose "infobak.ini" holds sections of its own: ownSections
// adds them after the common ones.
bool FinishBackup(ClientContext& context, archive::BackupSelection& selection,
                  const ManifestWriter& ownSections);

} // namespace corvane::clients

// ---- Names and folders of clients that keep their data by folder ----

namespace corvane::clients {

// folder, one backslash and name, however many backslashes folder ends with. With an
// empty name: folder with one closing backslash, as the session takes bases and
// destinations.
std::string JoinFolder(std::string_view folder, std::string_view name);

// A failure of the adapter's own, not the library's: the session records an error, so
// the job reports the restore as failed, and the note says what was refused.
void RecordAdapterFailure(ClientContext& context, std::string_view messageKey, std::string detail);

// Whether a name taken from an archive (an identity, a user, a file) is one plain name:
// no separator, no drive, nothing that climbs.
bool IsSafeName(std::string_view name);

// Whether a restore can write below folder: a drive path or a host path a user typed.
// An empty folder or a path without a drive (a client that is not registered) is not.
bool IsUsableFolder(std::string_view folder);

} // namespace corvane::clients

// ---- Clients whose archives name their own user folders ----

namespace corvane::clients {

// Whether a name taken from an archive (an identity's caption, a folder of its own folder
// list) may name a folder below a destination: IsSafeRelativeFolder, and no wildcard,
// since selecting entries by a name with one would take other entries as well.
bool IsPlainRelativeFolder(std::string_view value);

// Whether an identity's caption from an archive may name the identity's folder below a
// destination and select its entries: not empty, and a plain relative folder. A refused
// caption is recorded as an unsafe name.
bool IdentityFolderAllowed(ClientContext& context, std::string_view caption);

} // namespace corvane::clients
