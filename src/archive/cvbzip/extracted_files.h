#pragma once

// Writing extracted files. A file appears under its name only when whole: one that
// replaces an existing file goes to a temporary file beside its destination and is
// renamed over it, and a new one is written without a name and linked into its folder
// (platform/new_files.h). Small entries are handed, read into memory, to threads of
// their own, so that creating and writing files overlaps with reading the archive.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archive/cvbzip/file_bytes.h"
#include "archive/cvbzip/library_support.h"
#include "platform/new_files.h"

namespace corvane::cvbzip {

// A file being written beside its destination, marked in use until it is renamed into
// place or removed.
struct TemporaryFile {
  std::filesystem::path path;
  std::FILE* stream = nullptr;
  std::optional<platform::FileInUseMark> mark;
};

// Starts a temporary file beside destination (its folders made, unless the caller knows
// they are there); a result code.
int OpenTemporary(const std::filesystem::path& destination, TemporaryFile& temporary,
                  bool makeFolders = true);
// Closes the temporary file and, when code is SQX_OK and the file was written whole, gives
// it the time and renames it over destination; otherwise removes it. The result code.
// mayReplace false says that destination did not exist when its folder was looked at,
// which spares a look before the rename.
int FinishTemporary(TemporaryFile& temporary, const std::filesystem::path& destination,
                    std::optional<std::time_t> modified, int code, bool mayReplace = true);

// Host paths of the files one extraction writes. Mapping a Windows name that does not
// exist yet makes the path mapper list its folder for a match without regard to case; a
// restore of thousands of message files into one folder would list it once per file. So
// the folder is mapped as usual, and the file name is looked up in a listing of the folder
// made once per extraction and kept up to date with the files it writes. That listing
// is also when the leftovers of killed extractions go from the folder.
//
// An entry replaces the existing file whose name differs only in letter case, as it would
// on Windows. Two entries whose names differ only in case (a Linux profile may hold
// "notes" and "NOTES") are two files, each under its own name, where the host file system
// keeps them apart; where it does not, the second has no path and fails.
class DestinationPaths {
public:
  explicit DestinationPaths(const HostPaths& paths) : paths_(paths) {}

  // An empty path when the path cannot be mapped, or names a file that the host cannot
  // keep apart from another this extraction writes. isNew, when given, tells whether no
  // file had the name when its folder was listed.
  std::filesystem::path ToHost(const std::string& windowsPath, bool* isNew = nullptr);

private:
  // The files of one folded name in a folder.
  struct Names {
    // The files there when the folder was listed.
    std::set<std::string, std::less<>> listed;
    // The entry names this extraction writes, with the files they go to.
    std::map<std::string, std::filesystem::path, std::less<>> written;
  };
  struct Folder {
    std::map<std::string, Names, std::less<>> names; // by folded name
    std::optional<bool> caseSensitive;
  };

  // Whether the host keeps names that differ only in case apart in folder, tried once
  // with a file of its own.
  bool CaseSensitive(const std::filesystem::path& folder, Folder& listing);

  const HostPaths& paths_;
  // Host folders by folded Windows path: entries share few folders, and mapping one
  // looks at every name on the way.
  std::map<std::string, std::filesystem::path, std::less<>> hostFolders_;
  // By the host folder's bytes: comparing paths goes component by component.
  std::unordered_map<std::string, Folder> folders_;
};

// Writes whole files, read into memory, on threads of their own. Creating, writing and
// renaming tens of thousands of small files is mostly the kernel's work, which several
// threads share out over the cores. Files with one destination go to one thread, in the
// order they were queued, so that the later entry wins as it would in one thread.
class ExtractedFileWriter {
public:
  // threads 0 uses every core, at least two and at most eight: the files of one folder
  // all take the folder's lock to be created and renamed, and beyond a few threads the
  // extra ones only spin on that lock and cost the thread that hands them work a wake-up
  // each (a restore of 10,000 messages took 7% longer with fifteen threads than with
  // eight).
  explicit ExtractedFileWriter(int threads = 0);
  // The threads for an extraction of at most files files: the default, but no more than
  // there are files.
  static int ThreadsFor(size_t files);
  ExtractedFileWriter(const ExtractedFileWriter&) = delete;
  ExtractedFileWriter& operator=(const ExtractedFileWriter&) = delete;
  // Writes what is still queued, then ends the threads.
  ~ExtractedFileWriter();

  // Queues a whole file; waits while the queue holds too many bytes. isNew: no file had
  // the destination's name when its folder was listed. entryName names the file in the
  // failures.
  void Write(std::filesystem::path destination, FileBytes bytes,
             std::optional<std::time_t> modified, bool isNew = false, std::string entryName = {});
  // Waits until every queued file is written.
  void Drain();
  // Waits until no queued file goes to destination, so that the caller may write it.
  void WaitFor(const std::filesystem::path& destination);
  // The failures met since the last call (each code with its entry's name), in the order
  // the files were queued, and forgets them.
  std::vector<std::pair<int, std::string>> TakeFailures();

private:
  struct Job {
    std::filesystem::path destination;
    FileBytes bytes;
    std::optional<std::time_t> modified;
    bool isNew = false;
    uint64_t number = 0;
    std::string entryName;
  };
  struct Failure {
    uint64_t number = 0;
    int code = 0;
    std::string entryName;
  };
  struct Lane {
    std::deque<Job> queue;
    bool busy = false;
    std::condition_variable wake;
    // Folders this lane has made or found, which need no second look.
    std::unordered_set<std::string> folders; // by the folders' bytes
    // The folder the lane's last new file went to, held open for the next: files come
    // in archive order, which keeps a folder's files together.
    std::optional<platform::NewFilesFolder> newFiles;
    // False once the host has shown that it cannot write unnamed files.
    bool unnamedFiles = true;
  };

  void Work(Lane& lane);
  // Wakes every lane that has files queued; called with mutex_ held.
  void WakeAll();
  static int WriteBytes(const Job& job, Lane& lane);
  bool Idle() const;

  std::mutex mutex_;
  // Signalled, when the calling thread waits, as files are written.
  std::condition_variable changed_;
  int waiting_ = 0;
  std::deque<Lane> lanes_; // not moved once made: each thread holds its own
  uint64_t queuedBytes_ = 0;
  uint64_t nextNumber_ = 0;
  // Destinations queued or being written, by their bytes.
  std::unordered_map<std::string, int> pending_;
  bool stopping_ = false;
  std::vector<Failure> failures_;
  std::atomic<bool> failed_{false}; // failures_ holds something
  std::vector<std::thread> threads_;
};

} // namespace corvane::cvbzip
