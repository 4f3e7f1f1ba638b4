#pragma once

// Whole-file reads and crash-safe whole-file writes on host paths. Everything that
// rewrites a file the user cares about (hives, INI files, text files) writes it through
// WriteFileAtomic, so that a crash or a full disk leaves either the old file or the new
// one, never half of each.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

Result<std::string> ReadFileBytes(const std::filesystem::path& path);

// What one stat of a path says about the file it leads to, links followed: enough for a
// reader of many files to learn kind, size and time with a single call each.
struct HostFileStatus {
  enum class Kind { Missing, Regular, Folder, Other };
  Kind kind = Kind::Missing; // Missing too when the path cannot be looked up at all
  uint64_t size = 0;         // regular files only
  std::chrono::system_clock::time_point modified;
};
HostFileStatus StatHostFile(const std::string& path);

// Reads exactly size bytes from offset of the file at path into out: one open, as few
// reads as the file gives and one close, with no stream and no buffer of its own, for
// readers of many small files. False when the file cannot be opened or read, or holds
// fewer bytes from offset; bytes of a file that grew past offset + size are not read.
bool ReadFileRange(const std::string& path, uint64_t offset, unsigned char* out, size_t size);

// A file open for positioned reads. Each read names its offset, so that threads may share
// one, and a read costs one system call rather than a seek and a read.
class ReadOnlyFile {
public:
  // nullopt when the file cannot be opened.
  static std::optional<ReadOnlyFile> Open(const std::string& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // Exactly size bytes from offset into out; false when the file holds fewer there or
  // cannot be read.
  bool ReadAt(uint64_t offset, unsigned char* out, size_t size) const;

private:
  explicit ReadOnlyFile(int descriptor) : descriptor_(descriptor) {}

  int descriptor_ = -1;
};

// Writes to a temporary file in the same folder, flushes it to disk and renames it over
// the target. The target's permission bits are kept when it already exists. The
// temporary file is "<target>.corvane-" and six letters or digits, marked in use (see
// FileInUseMark) until it has its final name.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that WriteFileAtomic calls for `path` left when their
// process was killed: only names of exactly that pattern, and only files no living
// writer marks.
void RemoveLeftoverWritesOf(const std::filesystem::path& path);
// The same for several files, listing each folder they share only once.
void RemoveLeftoverWritesOf(const std::vector<std::filesystem::path>& paths);
// The same for every file of a folder: whatever the target, the temporary files of
// WriteFileAtomic and of FileSystem's copies that no living writer marks.
void RemoveLeftoverWritesIn(const std::filesystem::path& folder);

// Cleans each folder a writer writes into of the leftovers of killed writes
// (RemoveLeftoverWritesIn), the first time only: a writer of many files into one folder
// lists it once. One object serves every thread.
class LeftoverWriteSweep {
public:
  void BeforeWritingInto(const std::filesystem::path& folder);

private:
  std::mutex mutex_;
  std::set<std::filesystem::path> cleaned_;
};

// Flushes a file that was written by other means (a stream) to disk, so that renaming it
// over an older file afterwards cannot leave an empty file behind after a crash.
Status SyncFileToDisk(const std::filesystem::path& path);

// The same for a file still open as stream, through its own descriptor: its buffer and
// then the file.
Status SyncStreamToDisk(std::FILE* stream);

// Writes size bytes straight to a stream's file, past the stream's buffer, which must hold
// nothing: for a writer that keeps buffers of its own, each written whole, so that the
// file takes them at the offsets they start at. 0, or the errno value of the failure.
int WriteStraightToFile(std::FILE* stream, const void* data, size_t size);

// Asks the system to start writing the bytes of a stream's file from offset, length bytes,
// to disk without waiting for them: a writer that does so as it goes finds little left for
// the sync at its end. Only a hint; bytes still in the stream's buffer are not included.
void StartWritingToDisk(std::FILE* stream, uint64_t offset, uint64_t length);

// Gives a file still open as stream its modification time (seconds since 1970), through
// its own descriptor; the access time stays. Called after the last write.
Status SetStreamModifiedTime(std::FILE* stream, std::time_t modified);

// Marks a file that this process is still writing, so that another process cleaning up
// the leftovers of interrupted writes leaves it alone. The mark is an exclusive lock
// (flock) on the file, which the kernel drops when the process ends, however it ends: a
// leftover that nobody marks belongs to a writer that is gone.
class FileInUseMark {
public:
  // Marks a file that the caller has just created under `path`. Fails when the file is no
  // longer there (a cleaner took it between its creation and the mark); the caller then
  // starts again under a new name.
  static Result<FileInUseMark> Take(const std::filesystem::path& path);
  // Marks the file that the caller has just created under `path` and writes as stream,
  // on the stream's own descriptor rather than a second one. The mark then lasts only as
  // long as the stream is open: the caller renames the file into place before it closes
  // the stream. Fails as Take does.
  static Result<FileInUseMark> TakeOnStream(std::FILE* stream, const std::filesystem::path& path);

  FileInUseMark(FileInUseMark&& other) noexcept;
  FileInUseMark& operator=(FileInUseMark&& other) noexcept;
  FileInUseMark(const FileInUseMark&) = delete;
  FileInUseMark& operator=(const FileInUseMark&) = delete;
  ~FileInUseMark(); // drops the mark

private:
  FileInUseMark(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}

  int descriptor_ = -1;
  // False for a mark on a stream's descriptor, which the stream closes.
  bool owned_ = true;
};

// Removes a regular file that no process marks as in use. False when it is marked, gone,
// not a regular file (a link is never followed) or cannot be removed.
bool RemoveUnusedFile(const std::filesystem::path& path);

// RemoveUnusedFile for every entry of a folder whose name isLeftover accepts. A folder
// that cannot be listed has nothing removed.
void RemoveUnusedFilesIn(const std::filesystem::path& folder,
                         const std::function<bool(std::string_view name)>& isLeftover);

} // namespace corvane::platform
