#pragma once

// The archiver library bound at run time: loaded from the program folder, with its
// thirteen calls resolved by name. The program cannot work without it, so binding either
// gives every call or fails with a reason and leaves nothing loaded.

#include <filesystem>

#include "archive/cvbzip/cvbzip.h"
#include "platform/dynamic_library.h"
#include "platform/result.h"

namespace corvane::archive {

// The library's file name in the program folder.
inline constexpr char kArchiverLibraryName[] = "libcvbzip.so";

struct ArchiverCalls {
  decltype(&SqxInitFileList) InitFileList = nullptr;
  decltype(&SqxDoneFileList) DoneFileList = nullptr;
  decltype(&SqxAddFileList) AddFileList = nullptr;
  decltype(&SqxInitArcFileList) InitArcFileList = nullptr;
  decltype(&SqxDoneArcFileList) DoneArcFileList = nullptr;
  decltype(&SqxAddArchiveComment) AddArchiveComment = nullptr;
  decltype(&SqxAddFileComments) AddFileComments = nullptr;
  decltype(&SqxAddFiles) AddFiles = nullptr;
  decltype(&SqxExtractFiles) ExtractFiles = nullptr;
  decltype(&SqxTestFiles) TestFiles = nullptr;
  decltype(&SqxDeleteFiles) DeleteFiles = nullptr;
  decltype(&SqxListFiles) ListFiles = nullptr;
  decltype(&SqxRepairFiles) RepairFiles = nullptr;
};

// The loaded library with its calls; the calls stay valid while this object lives.
class Archiver {
public:
  Archiver(platform::DynamicLibrary library, ArchiverCalls calls)
      : library_(std::move(library)), calls_(calls) {}

  const ArchiverCalls& Calls() const { return calls_; }
  const ArchiverCalls* operator->() const { return &calls_; }

private:
  platform::DynamicLibrary library_;
  ArchiverCalls calls_;
};

// Loads kArchiverLibraryName from programFolder and resolves all thirteen calls.
platform::Result<Archiver> BindArchiver(const std::filesystem::path& programFolder);

} // namespace corvane::archive
