#include "archive/cvbzip/extracted_files.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/library_support.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace corvane::cvbzip {
namespace {

namespace fs = std::filesystem;

// Files waiting to be written may hold this many bytes; reading waits beyond it.
constexpr uint64_t kQueueBytes = 64 << 20;

int WriteBytes(const fs::path& destination, const std::vector<char>& bytes,
               std::optional<std::time_t> modified) {
  TemporaryFile temporary;
  if (const int code = OpenTemporary(destination, temporary); code != SQX_OK) return code;
  int code = SQX_OK;
  if (!bytes.empty() &&
      std::fwrite(bytes.data(), 1, bytes.size(), temporary.stream) != bytes.size()) {
    code = CodeFromErrno(errno, SQX_ERROR_IO);
  }
  return FinishTemporary(temporary, destination, modified, code);
}

} // namespace

int OpenTemporary(const fs::path& destination, TemporaryFile& temporary) {
  std::error_code error;
  fs::create_directories(destination.parent_path(), error);
  if (error) return CodeFromErrorCode(error, SQX_ERROR_IO);
  return CreateMarkedTemporary(destination, temporary.path, temporary.stream, temporary.mark);
}

int FinishTemporary(TemporaryFile& temporaryFile, const fs::path& destination,
                    std::optional<std::time_t> modified, int code) {
  std::FILE* file = std::exchange(temporaryFile.stream, nullptr);
  const fs::path& temporary = temporaryFile.path;
  const bool flushed = std::fflush(file) == 0;
  const int flushError = errno;
  if (std::fclose(file) != 0 && code == SQX_OK) code = CodeFromErrno(errno, SQX_ERROR_IO);
  if (!flushed && code == SQX_OK) code = CodeFromErrno(flushError, SQX_ERROR_IO);
  std::error_code error;
  if (code == SQX_OK) {
    if (modified) {
      const auto system = std::chrono::system_clock::from_time_t(*modified);
      fs::last_write_time(temporary, std::chrono::file_clock::from_sys(system), error);
    }
    // Only a file that replaces an older one must reach the disk before the rename: a
    // crash could otherwise leave neither the old nor the new contents. A new file has
    // nothing to lose, and flushing each of tens of thousands of messages would make a
    // restore many times slower.
    const bool replaces = fs::exists(destination, error);
    if (replaces && !platform::SyncFileToDisk(temporary)) {
      code = SQX_ERROR_IO;
    } else {
      fs::rename(temporary, destination, error);
      if (error) code = CodeFromErrorCode(error, SQX_ERROR_IO);
    }
  }
  if (code != SQX_OK) fs::remove(temporary, error);
  temporaryFile.mark.reset();
  return code;
}

fs::path DestinationPaths::ToHost(const std::string& windowsPath) {
  const size_t split = windowsPath.rfind('\\');
  const std::string_view name = split == std::string::npos
                                    ? std::string_view()
                                    : std::string_view(windowsPath).substr(split + 1);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return paths_.ToHost(windowsPath);
  }
  const fs::path folder = paths_.ToHost(windowsPath.substr(0, split));
  if (folder.empty()) return {};
  fs::path exact = folder / name;
  std::error_code error;
  if (fs::exists(fs::symlink_status(exact, error))) return exact;

  auto [found, made] = folders_.try_emplace(folder);
  Listing& listing = found->second;
  if (made) {
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      const std::string listed = it->path().filename().string();
      auto [entry, added] = listing.try_emplace(platform::FoldCase(listed), listed);
      if (!added) entry->second.clear();
    }
  }
  const std::string folded = platform::FoldCase(name);
  const auto match = listing.find(folded);
  if (match == listing.end()) {
    // A new file, which this extraction is about to write under this name.
    listing.emplace(folded, std::string(name));
    return exact;
  }
  if (match->second.empty()) return paths_.ToHost(windowsPath);
  return folder / match->second;
}

ExtractedFileWriter::ExtractedFileWriter() : thread_([this] { Work(); }) {}

ExtractedFileWriter::~ExtractedFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ExtractedFileWriter::Write(fs::path destination, std::vector<char> bytes,
                                std::optional<std::time_t> modified) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queuedBytes_ < kQueueBytes; });
  queuedBytes_ += bytes.size();
  queue_.push_back({std::move(destination), std::move(bytes), modified});
  changed_.notify_all();
}

void ExtractedFileWriter::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<int> ExtractedFileWriter::TakeFailures() {
  std::lock_guard lock(mutex_);
  return std::exchange(failures_, {});
}

void ExtractedFileWriter::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    const int code = WriteBytes(job.destination, job.bytes, job.modified);
    lock.lock();
    busy_ = false;
    queuedBytes_ -= job.bytes.size();
    if (code != SQX_OK) failures_.push_back(code);
    changed_.notify_all();
  }
}

} // namespace corvane::cvbzip
