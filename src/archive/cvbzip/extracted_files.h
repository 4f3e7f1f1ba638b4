#pragma once

// Writing extracted files. Each file goes to a temporary file beside its destination and
// is renamed over it only when whole, so that an existing file is replaced only by a
// complete new one. Small entries are handed, read into memory, to a thread of their own,
// so that creating, writing and renaming files overlaps with reading the archive.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/cvbzip/library_support.h"

namespace corvane::cvbzip {

// A file being written beside its destination, marked in use until it is renamed into
// place or removed.
struct TemporaryFile {
  std::filesystem::path path;
  std::FILE* stream = nullptr;
  std::optional<platform::FileInUseMark> mark;
};

// Starts a temporary file beside destination (its folders made); a result code.
int OpenTemporary(const std::filesystem::path& destination, TemporaryFile& temporary);
// Closes the temporary file and, when code is SQX_OK and the file was written whole, gives
// it the time and renames it over destination; otherwise removes it. The result code.
int FinishTemporary(TemporaryFile& temporary, const std::filesystem::path& destination,
                    std::optional<std::time_t> modified, int code);

// Host paths of the files one extraction writes. Mapping a Windows name that does not
// exist yet makes the path mapper list its folder for a match without regard to case; a
// restore of thousands of message files into one folder would list it once per file. So
// the folder is mapped as usual, and the file name is looked up in a listing of the folder
// made once per extraction and kept up to date with the files it writes.
class DestinationPaths {
public:
  explicit DestinationPaths(const HostPaths& paths) : paths_(paths) {}

  // An empty path when the path cannot be mapped.
  std::filesystem::path ToHost(const std::string& windowsPath);

private:
  // Folded names to names as listed; a name that two entries share without regard to
  // case maps to an empty string, and such names go through the path mapper.
  using Listing = std::map<std::string, std::string, std::less<>>;

  const HostPaths& paths_;
  std::map<std::filesystem::path, Listing> folders_;
};

class ExtractedFileWriter {
public:
  ExtractedFileWriter();
  ExtractedFileWriter(const ExtractedFileWriter&) = delete;
  ExtractedFileWriter& operator=(const ExtractedFileWriter&) = delete;
  // Writes what is still queued, then ends the thread.
  ~ExtractedFileWriter();

  // Queues a whole file; waits while the queue holds too many bytes.
  void Write(std::filesystem::path destination, std::vector<char> bytes,
             std::optional<std::time_t> modified);
  // Waits until every queued file is written.
  void Drain();
  // The failures met since the last call, in the order of the files, and forgets them.
  std::vector<int> TakeFailures();

private:
  struct Job {
    std::filesystem::path destination;
    std::vector<char> bytes;
    std::optional<std::time_t> modified;
  };

  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  uint64_t queuedBytes_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::vector<int> failures_;
  std::thread thread_;
};

} // namespace corvane::cvbzip
