#pragma once

// What one extraction gathers as it goes, whichever reader feeds it: the first failure
// (an entry that fails leaves the others to be extracted, and the first failure is the
// result; only an abort or a write-protected drive stop at once) and the writer of the
// small files, whose failures arrive later. Every entry that fails is named to the
// program through the callback, so that a restore can say which files it lacks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/extracted_files.h"
#include "archive/cvbzip/library_support.h"
#include "archive/cvbzip/zip_directory.h"

namespace corvane::cvbzip {

class ExtractionRun {
public:
  // writes false: a test of the archive, which writes nothing. files: how many files
  // the extraction may write at most, which bounds the writer's threads.
  ExtractionRun(bool writes, CallbackChannel& channel, size_t files = SIZE_MAX);

  // Records a failure; true when it stops everything.
  bool Note(int code);
  // Records the failure of the entry named (as the program sees it) and names it to the
  // program, with what more there is to say; true when it stops everything.
  bool Note(int code, std::string_view entryName, std::string_view detail = {});
  // Records the failures the writer has met so far; true when one stops everything.
  bool NoteWritten();
  // Waits until every queued file is written and records the failures.
  bool Drain();

  bool Writes() const { return writer_.has_value(); }
  ExtractedFileWriter& Writer() { return *writer_; }
  int FirstFailure() const { return firstFailure_; }

private:
  CallbackChannel& channel_;
  int firstFailure_ = SQX_OK;
  std::optional<ExtractedFileWriter> writer_;
};

// How an entry that no reader here decodes is named to the program: its name as the
// program sees it and its method, or, for a record damaged beyond its name, no name and
// its position in the directory.
struct EntryNotice {
  std::string name;
  std::string detail;
};
EntryNotice NoticeFor(const DirectoryEntry& entry);

// Where an entry goes: its stored name, or its file name alone, below the output folder
// (the current folder when that is empty).
std::string ExtractionDestination(const SqxExtractOptions& options, const std::string& name,
                                  const std::string& outputFolder);

} // namespace corvane::cvbzip
