/*
 * Start-up runs in two steps, the work folder and then the archiver library, and an engine is
 * built only when both succeeded. Either failure returns at once with a message key, the failing
 * step's own text and a null engine.
 */
#include "archive/archive_engine.h"

#include "archive/archive_messages.h"

namespace corvane::archive {

// Members are initialised in the header's declaration order, so the session takes its calls and
// path from the finished members; the parameters are moved from by then.
ArchiveEngine::ArchiveEngine(Archiver archiver, WorkFolder workFolder,
                             ArchiveSessionServices services)
    : archiver_(std::move(archiver)), workFolder_(std::move(workFolder)),
      session_(std::make_unique<ArchiveSession>(archiver_.Calls(), workFolder_.Path(),
                                                std::move(services))) {}

ArchiveEngineStart InitArchiveEngine(const std::filesystem::path& programFolder,
                                     const platform::ShellFolders& shellFolders,
                                     ArchiveSessionServices services) {
  ArchiveEngineStart start;
  platform::Result<WorkFolder> workFolder =
      WorkFolder::Create(services.files, shellFolders.TempPath());
  if (!workFolder) {
    start.messageKey = kMessageWorkFolderFailed;
    start.detail = workFolder.message();
    return start;
  }
  platform::Result<Archiver> archiver = BindArchiver(programFolder);
  if (!archiver) {
    // The work folder goes again with the failed start.
    start.messageKey = kMessageArchiverMissing;
    start.detail = archiver.message();
    return start;
  }
  // The services are given away only here, since creating the work folder still needs their file
  // access.
  start.engine = std::make_unique<ArchiveEngine>(std::move(*archiver), std::move(*workFolder),
                                                 std::move(services));
  return start;
}

} // namespace corvane::archive
