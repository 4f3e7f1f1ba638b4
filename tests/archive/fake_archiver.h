#pragma once

// A stand-in for the archiver library, for checking exactly what the session hands to it
// and how the session answers each callback. The test scripts the callbacks a call makes
// (one step per notification) and the result it returns; the fake records every call with
// its names and options, and the record of each step as the session left it.
//
// The library's calls are plain C functions without a context, so the fake reaches them
// through one pointer to the fake that lives at the time; one fake at a time.

#include <optional>
#include <string>
#include <vector>

#include "archive/archiver_binding.h"

namespace corvane::archive {

// One callback the fake makes, with the record's fields on entry.
struct FakeStep {
  int notification = SQX_NOTIFY_PROGRESS;
  std::string fileName;   // offset 4
  std::string outputPath; // offset 276
  int value = 0;          // offset 576
  int volumeKind = 0;     // offset 564
  int volumeNumber = 0;   // offset 580
};

FakeStep AddStep(std::string source);
FakeStep ExtractStep(std::string proposedPath);
FakeStep ProgressStep(int percent);

// The session's answer to a step and the record's text fields after it.
struct FakeAnswer {
  int answer = -1;
  std::string fileName;
  std::string outputPath;
};

struct FakeCall {
  std::string function; // "AddFiles", "ExtractFiles" or "ListFiles"
  std::string archivePath;
  std::vector<std::string> names; // the file list as handed over
  std::optional<SqxAddOptions> addOptions;
  std::optional<SqxExtractOptions> extractOptions;
  std::vector<FakeAnswer> answers;
};

class FakeArchiver {
public:
  FakeArchiver();
  FakeArchiver(const FakeArchiver&) = delete;
  FakeArchiver& operator=(const FakeArchiver&) = delete;
  ~FakeArchiver();

  // The table of functions that reach this fake.
  ArchiverCalls Calls() const;

  // The script of the next add, extract or list call: its callbacks, in order, and its
  // result. A step answered with 0 ends the call with the abort code, as the library
  // does. The script is used up by the call.
  std::vector<FakeStep> steps;
  int result = SQX_OK;
  // The names the next list call reports.
  std::vector<std::string> listing;

  std::vector<FakeCall> calls;
  // Lists initialised and not yet freed.
  int openLists = 0;

  // The answers of the last call.
  const std::vector<FakeAnswer>& Answers() const { return calls.back().answers; }

  // Runs the script against the callback; used by the fake's functions.
  int Run(FakeCall call, SqxCallback callback, void* userValue);
};

} // namespace corvane::archive
