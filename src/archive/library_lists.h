#pragma once

// The archiver library's name lists, owned for as long as an object lives: the library
// allocates the entries, and only its own Done call may free them, whichever way the
// session leaves a cycle.

#include <string>
#include <vector>

#include "archive/archiver_binding.h"

namespace corvane::archive {

class LibraryFileList {
public:
  explicit LibraryFileList(const ArchiverCalls& calls);
  LibraryFileList(const LibraryFileList&) = delete;
  LibraryFileList& operator=(const LibraryFileList&) = delete;
  ~LibraryFileList();

  void Add(const std::string& name);
  SqxFileList* get() { return &list_; }

private:
  ArchiverCalls calls_;
  SqxFileList list_{};
};

class LibraryArchiveList {
public:
  explicit LibraryArchiveList(const ArchiverCalls& calls);
  LibraryArchiveList(const LibraryArchiveList&) = delete;
  LibraryArchiveList& operator=(const LibraryArchiveList&) = delete;
  ~LibraryArchiveList();

  SqxArcFileList* get() { return &list_; }
  // The names in list order, read by following each entry to the next.
  std::vector<std::string> Names() const;

private:
  ArchiverCalls calls_;
  SqxArcFileList list_{};
};

} // namespace corvane::archive
