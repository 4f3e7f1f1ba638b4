#include "archive/reading_cycles.h"

namespace corvane::archive {

void ExtractFiles(ArchiveSession& session, std::string_view archivePath,
                  const std::vector<std::string>& names, std::string_view destination,
                  bool listArchive) {
  session.BeginExtract();
  for (const std::string& name : names)
    session.SelectFile(name, destination);
  session.ExtractSelected(archivePath);
  if (listArchive) session.ListArchive(archivePath);
  session.EndExtract();
}

void ExtractTree(ArchiveSession& session, std::string_view archivePath, std::string_view prefix,
                 std::string_view destination, bool keepFolderNames) {
  if (keepFolderNames) {
    session.BeginExtractWithPaths();
  } else {
    session.BeginExtract();
  }
  session.SelectTree(prefix, destination);
  session.ExtractSelected(archivePath);
  session.EndExtract();
}

} // namespace corvane::archive
