#pragma once

// Starting the archive engine: the process's work folder and the bound archiver library,
// with the session that uses them. The program cannot back up or restore anything
// without them, so a failure tells the caller which message to show before it ends.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "archive/archive_session.h"
#include "archive/archiver_binding.h"
#include "archive/work_folder.h"
#include "platform/shell_folders.h"

namespace corvane::archive {

// The engine of one process. Its parts go in reverse order: the session first, then the
// work folder (removed with its contents), then the library.
class ArchiveEngine {
public:
  ArchiveEngine(Archiver archiver, WorkFolder workFolder, ArchiveSessionServices services);
  ArchiveEngine(const ArchiveEngine&) = delete;
  ArchiveEngine& operator=(const ArchiveEngine&) = delete;

  ArchiveSession& Session() { return *session_; }
  const WorkFolder& OwnWorkFolder() const { return workFolder_; }

private:
  Archiver archiver_;
  WorkFolder workFolder_;
  std::unique_ptr<ArchiveSession> session_;
};

struct ArchiveEngineStart {
  // Null when the engine could not start.
  std::unique_ptr<ArchiveEngine> engine;
  // Then: the key of the text to show in an error box before the program ends
  // ("Message69" when the archiver library is missing or incomplete) ...
  std::string_view messageKey;
  // ... and what failed, in the platform's words, for the terminal.
  std::string detail;

  explicit operator bool() const { return engine != nullptr; }
};

// Makes the work folder below the system temporary folder and binds the archiver library
// from programFolder. The services go to the session; the message source and the prompts
// are made by the caller beforehand.
ArchiveEngineStart InitArchiveEngine(const std::filesystem::path& programFolder,
                                     const platform::ShellFolders& shellFolders,
                                     ArchiveSessionServices services);

} // namespace corvane::archive
