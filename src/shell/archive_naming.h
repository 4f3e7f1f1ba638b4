#pragma once

// How backup archives are named and which earlier ones a new backup replaces.
//
// A default name is the client's stem, today's short date with every character that is
// not a digit replaced by "-", and ".cvb". A run that writes archives of two versions of
// one client (two Netscape versions share "NetscapeBackup ") puts the version text after
// the stem, so that neither archive overwrites the other.
//
// Pruning after a backup deletes earlier archives of the same client version only: the
// candidates are the "*.cvb" files of the folder whose name, less a leading user-name
// prefix and the trailing date, equals the new archive's. A scheduled run that backs up
// two clients into one folder must never delete the first client's fresh archive.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "archive/backup_selection.h"
#include "platform/file_system.h"

namespace corvane::shell {

// The name stem of a client variant ("EudoraBackup "), empty for a code without one.
// windowsVersion decides between the two stems of code 1.
std::string ArchiveNameStem(archive::ClientCode code, std::string_view windowsVersion);

// The version text a variant's archive carries when another version of its family is
// backed up beside it ("6.x/7.x" for 967); empty for clients without versions.
std::string_view VariantVersionText(archive::ClientCode code);

// Today's date in the locale's short date format, with every non-digit replaced by "-".
std::string ShortDateForFileName();
// The same rule for a date text given.
std::string DigitsAndDashes(std::string_view dateText);

// The file name without folder: stem, version text (when not empty, with the characters
// a file name cannot hold replaced by "-", followed by a blank), date text, ".cvb". Empty
// for a code without a stem.
std::string DefaultArchiveName(archive::ClientCode code, std::string_view windowsVersion,
                               std::string_view dateText, std::string_view versionText = {});

// The part of an archive's file name that says which client (and version) made it: the
// name without ".cvb", without the user-name prefix (userPrefix, "Maria ", when the name
// begins with it) and without the trailing run of digits and dashes.
std::string ArchiveNameKey(std::string_view fileName, std::string_view userPrefix);

// The backup mode's pruning after a backup that ended without failure and abort.
struct PruneRule {
  int mode = 2; // 1 delete the newest earlier archive, 2 none, 3 keep `keep` newest
  int keep = 3;
};

// The archive a new backup to archivePath may copy unchanged entries from: the archive
// at that path itself when it is being overwritten, otherwise the newest of the earlier
// archives that pruning would look at. Empty when there is none. Only a hint: the
// archiver proves every entry it copies and ignores an archive it cannot use.
std::string EarlierArchiveToReuse(const platform::FileSystem& files, std::string_view archivePath,
                                  std::string_view userPrefix = {});

// Deletes earlier archives of the same client version (see above) in the archive's folder,
// with their volumes; returns the Windows paths deleted. Failures to delete are ignored.
// At most kPruneListLimit candidates are looked at, the newest first.
inline constexpr std::size_t kPruneListLimit = 1000;
std::vector<std::string> PruneEarlierArchives(const platform::FileSystem& files, PruneRule rule,
                                              std::string_view archivePath,
                                              std::string_view userPrefix = {});

} // namespace corvane::shell
