/*
 * Runs each extraction as one closed cycle on the caller's session: begin, select, extract, end.
 * The tree functions select from the session's last listing, so a cycle that lists the archive has
 * to come before them.
 */
#include "archive/reading_cycles.h"

namespace corvane::archive {

void ExtractFiles(ArchiveSession& session, std::string_view archivePath,
                  const std::vector<std::string>& names, std::string_view destination,
                  bool listArchive) {
  session.BeginExtract();
  // With no names the cycle still runs to its end, so the archive can be listed with nothing
  // selected.
  for (const std::string& name : names)
    session.SelectFile(name, destination);
  session.ExtractSelected(archivePath);
  if (listArchive) session.ListArchive(archivePath);
  session.EndExtract();
}

namespace {

// Opens the cycle only; the caller has to close it with EndExtract.
void BeginReading(ArchiveSession& session, bool keepFolderNames) {
  if (keepFolderNames) {
    session.BeginExtractWithPaths();
  } else {
    session.BeginExtract();
  }
}

} // namespace

void ExtractTree(ArchiveSession& session, std::string_view archivePath, std::string_view prefix,
                 std::string_view destination, bool keepFolderNames) {
  BeginReading(session, keepFolderNames);
  session.SelectTree(prefix, destination);
  session.ExtractSelected(archivePath);
  session.EndExtract();
}

void ExtractTrees(ArchiveSession& session, std::string_view archivePath,
                  const std::vector<TreeSelection>& trees, bool keepFolderNames) {
  // Leaves before BeginReading, so no cycle is left open.
  if (trees.empty()) return;
  BeginReading(session, keepFolderNames);
  session.SelectTrees(trees);
  session.ExtractSelected(archivePath);
  session.EndExtract();
}

} // namespace corvane::archive
