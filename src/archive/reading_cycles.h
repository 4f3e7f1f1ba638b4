#pragma once

// Short reading cycles that restores repeat many times: begin, select, extract, end.

#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_session.h"

namespace corvane::archive {

// Extracts entries by name into one destination folder in a reading cycle of its own,
// listing the archive in the same cycle when asked (a restore's first cycle).
void ExtractFiles(ArchiveSession& session, std::string_view archivePath,
                  const std::vector<std::string>& names, std::string_view destination,
                  bool listArchive = false);

// Extracts every entry of the last listing below prefix into destination, dropping the
// stored folder names or keeping them below the destination.
void ExtractTree(ArchiveSession& session, std::string_view archivePath, std::string_view prefix,
                 std::string_view destination, bool keepFolderNames = false);

// ExtractTree for several trees at once: one reading cycle and one library call, so the
// archive is opened and its directory read once however many trees there are. The
// entries come in archive order, each into its tree's destination; an entry below two
// prefixes goes with the first tree. No trees: no cycle at all.
void ExtractTrees(ArchiveSession& session, std::string_view archivePath,
                  const std::vector<TreeSelection>& trees, bool keepFolderNames = false);

} // namespace corvane::archive
