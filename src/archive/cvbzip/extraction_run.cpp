/*
 * Gathers the failures of one extraction, those met while reading as well as those the writer
 * threads leave behind, names them to the program and tells the caller when to stop. Without a
 * writer, NoteWritten and Drain have nothing to collect and return false.
 */
#include "archive/cvbzip/extraction_run.h"

#include "archive/cvbzip/library_support.h"

namespace corvane::cvbzip {

ExtractionRun::ExtractionRun(bool writes, CallbackChannel& channel, size_t files)
    : channel_(channel) {
  if (writes) writer_.emplace(ExtractedFileWriter::ThreadsFor(files));
}

bool ExtractionRun::Note(int code) {
  if (firstFailure_ == SQX_OK) firstFailure_ = code;
  return StopsEverything(code);
}

bool ExtractionRun::Note(int code, std::string_view entryName, std::string_view detail) {
  // An abort is no fault of the entry: the program knows it stopped the call.
  if (code != SQX_ERROR_ABORTED &&
      channel_.EntryFailed(entryName, code, detail) == SQX_ERROR_ABORTED) {
    // The entry's own code goes in first, so that FirstFailure keeps it rather than the abort that
    // answered it.
    Note(code);
    return Note(SQX_ERROR_ABORTED);
  }
  return Note(code);
}

bool ExtractionRun::NoteWritten() {
  bool stop = false;
  if (writer_) {
    // Note stands left of the ||, so each failure is still recorded after one has asked to stop.
    for (const auto& [code, entryName] : writer_->TakeFailures())
      stop = Note(code, entryName) || stop;
  }
  return stop;
}

bool ExtractionRun::Drain() {
  if (writer_) writer_->Drain();
  return NoteWritten();
}

EntryNotice NoticeFor(const DirectoryEntry& entry) {
  if (!entry.nameKnown) return {std::string(), std::to_string(entry.position)};
  return {ProgramName(entry.storedName), entry.failure == SQX_ERROR_UNSUPPORTED_ARCHIVE
                                             ? MethodDescription(entry)
                                             : std::string()};
}

std::string ExtractionDestination(const SqxExtractOptions& options, const std::string& name,
                                  const std::string& outputFolder) {
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name;
  // "a\b.txt" gives "b.txt".
  const std::string fileName =
      options.keepFolderNames == 1 ? name : name.substr(name.rfind('\\') + 1);
  return outputFolder.empty() ? fileName : outputFolder + "\\" + fileName;
}

} // namespace corvane::cvbzip
