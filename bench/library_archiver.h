#pragma once

// The archiver library driven the way the program drives it: a file list of Windows
// source paths, entry names answered by the callback as each file comes up, a password
// answered when the library asks, and every entry extracted below one folder.

#include <string>
#include <vector>

#include "archive/archiver_binding.h"
#include "mail_store.h"
#include "stop_request.h"

namespace corvane::bench {

struct Timing {
  double wallSeconds = 0;
  double cpuSeconds = 0; // user and system time of the whole process, its threads included
  double peakBytes = 0;  // the largest resident set of the process during the call
};

class LibraryArchiver {
public:
  LibraryArchiver(const archive::Archiver& archiver, StopRequest& stop)
      : archiver_(archiver), stop_(stop) {}

  // Writes archivePath from the store's files, which lie below storeFolder (a Windows
  // path without a trailing backslash), under entry names relative to storeFolder; AES-256
  // when password is not empty; copying unchanged entries from earlierArchive when it is
  // given. Throws on failure, Stopped on a stop request.
  Timing Backup(const std::string& archivePath, const std::string& storeFolder,
                const std::vector<StoreFile>& files, const std::string& password,
                const std::string& earlierArchive = {}) const;

  // Extracts every entry of archivePath below outputFolder with its folder names.
  Timing Restore(const std::string& archivePath, const std::string& outputFolder,
                 const std::string& password) const;

private:
  const archive::Archiver& archiver_;
  StopRequest& stop_;
};

// The Windows form of a store-relative path: "/" becomes "\".
std::string WindowsRelative(std::string relativePath);

} // namespace corvane::bench
