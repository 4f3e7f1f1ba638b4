#include "archive/cvbzip/extracted_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <system_error>
#include <utility>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/folded_name.h"
#include "archive/cvbzip/library_support.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace corvane::cvbzip {
namespace {

namespace fs = std::filesystem;

// Files waiting to be written may hold this many bytes; reading waits beyond it.
constexpr uint64_t kQueueBytes = 64 << 20;
// Files queued for a sleeping lane before it is woken.
constexpr size_t kWakeBatch = 16;
// The modification times given to extracted files: those of 32-bit fields, signed or not.
constexpr std::time_t kEarliestTime = INT32_MIN;
constexpr std::time_t kLatestTime = UINT32_MAX;

// A time far beyond what file systems keep comes from a damaged field; it is left out.
std::optional<std::time_t> KeptTime(std::optional<std::time_t> modified) {
  if (modified && *modified >= kEarliestTime && *modified <= kLatestTime) return modified;
  return std::nullopt;
}

} // namespace

int OpenTemporary(const fs::path& destination, TemporaryFile& temporary, bool makeFolders) {
  if (makeFolders) {
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) return CodeFromErrorCode(error, SQX_ERROR_IO);
  }
  return CreateTemporaryMarkedOnStream(destination, temporary.path, temporary.stream,
                                       temporary.mark);
}

int FinishTemporary(TemporaryFile& temporaryFile, const fs::path& destination,
                    std::optional<std::time_t> modified, int code, bool mayReplace) {
  // The mark sits on the stream's descriptor: the stream stays open until the file is in
  // place or removed, so that no cleaner takes it in between.
  std::FILE* file = std::exchange(temporaryFile.stream, nullptr);
  const fs::path& temporary = temporaryFile.path;
  if (std::fflush(file) != 0 && code == SQX_OK) code = CodeFromErrno(errno, SQX_ERROR_IO);
  std::error_code error;
  if (code == SQX_OK) {
    // The time is set through the open file, after the last write; a file system that
    // keeps no times still gets the file.
    if (const std::optional<std::time_t> kept = KeptTime(modified)) {
      static_cast<void>(platform::SetStreamModifiedTime(file, *kept));
    }
    // Only a file that replaces an older one must reach the disk before the rename: a
    // crash could otherwise leave neither the old nor the new contents. A new file has
    // nothing to lose, and flushing each of tens of thousands of messages would make a
    // restore many times slower.
    const bool replaces = mayReplace && fs::exists(destination, error);
    if (replaces && !platform::SyncStreamToDisk(file)) {
      code = SQX_ERROR_IO;
    } else {
      fs::rename(temporary, destination, error);
      if (error) code = CodeFromErrorCode(error, SQX_ERROR_IO);
    }
  }
  if (code != SQX_OK) fs::remove(temporary, error);
  temporaryFile.mark.reset();
  // Everything was written and flushed above; closing can only report what a file
  // system that defers its writes found late, and the file is in place by then.
  if (std::fclose(file) != 0 && code == SQX_OK) code = CodeFromErrno(errno, SQX_ERROR_IO);
  return code;
}

fs::path DestinationPaths::ToHost(const std::string& windowsPath, bool* isNew) {
  if (isNew != nullptr) *isNew = false;
  const size_t split = windowsPath.rfind('\\');
  const std::string_view name = split == std::string::npos
                                    ? std::string_view()
                                    : std::string_view(windowsPath).substr(split + 1);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return paths_.ToHost(windowsPath);
  }
  const std::string windowsFolder = windowsPath.substr(0, split);
  auto [known, mapped] = hostFolders_.try_emplace(FoldedName(windowsFolder));
  if (mapped) known->second = paths_.ToHost(windowsFolder);
  const fs::path& folder = known->second;
  if (folder.empty()) return {};

  // The folder is listed once, when the first name in it is looked up; after that the
  // listing answers, kept up to date with the files this extraction writes. Before this
  // extraction writes into the folder, the listing also removes the temporary files that
  // a killed extraction left there; the mark keeps those of a writer still at work.
  auto [found, made] = folders_.try_emplace(folder.native());
  Folder& listing = found->second;
  if (made) {
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      const std::string listed = it->path().filename().string();
      if (IsTemporaryName(listed) && platform::RemoveUnusedFile(it->path())) continue;
      listing.names[FoldedName(listed)].listed.insert(listed);
    }
  }
  Names& names = listing.names[FoldedName(name)];
  // The same entry name again: the later entry replaces the earlier one.
  if (const auto same = names.written.find(name); same != names.written.end()) {
    return same->second;
  }
  const auto taken = [&](std::string_view listed) {
    return std::any_of(names.written.begin(), names.written.end(),
                       [&](const auto& entry) { return entry.second == folder / listed; });
  };
  fs::path host;
  if (names.listed.count(name) > 0 && !taken(name)) {
    // The file there under this very name.
    host = folder / name;
  } else if (names.written.empty() && names.listed.size() == 1) {
    // The first entry of the name replaces the file there in another case, as on Windows.
    host = folder / *names.listed.begin();
  } else if (names.written.empty() && names.listed.size() > 1) {
    host = paths_.ToHost(windowsPath);
  } else if (names.written.empty() ||
             (names.listed.count(name) == 0 && CaseSensitive(folder, listing))) {
    // A new file, which this extraction is about to write under this name. A second name
    // in another case is a file of its own only where the host keeps the two apart.
    host = folder / name;
    if (isNew != nullptr) *isNew = true;
  } else {
    return {};
  }
  names.written.emplace(name, host);
  return host;
}

bool DestinationPaths::CaseSensitive(const fs::path& folder, Folder& listing) {
  if (listing.caseSensitive) return *listing.caseSensitive;
  // A temporary name of lower-case letters and digits, looked for in upper case. Should
  // the probe be left behind, the next extraction's listing removes it.
  bool sensitive = false;
  std::error_code error;
  fs::create_directories(folder, error);
  fs::path probe;
  std::FILE* stream = nullptr;
  std::optional<platform::FileInUseMark> mark;
  if (!error && CreateTemporaryMarkedOnStream(folder / "case", probe, stream, mark) == SQX_OK) {
    std::string upper = probe.filename().string();
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sensitive = !fs::exists(folder / upper, error) && !error;
    fs::remove(probe, error);
    mark.reset();
    std::fclose(stream);
  }
  listing.caseSensitive = sensitive;
  return sensitive;
}

int ExtractedFileWriter::WriteBytes(const Job& job, Lane& lane) {
  const fs::path folder = job.destination.parent_path();
  const bool known = lane.folders.count(folder.native()) > 0;
  if (!known) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return CodeFromErrorCode(error, SQX_ERROR_IO);
    lane.folders.insert(folder.native());
  }
  // A new file is written without a name and linked into place whole: no temporary name
  // to create, mark and rename, and one change to the folder instead of two, which is
  // what the threads writing into one folder wait for each other on.
  bool mayReplace = !job.isNew;
  if (job.isNew && lane.unnamedFiles) {
    int error = 0;
    if (!lane.newFiles || lane.newFiles->Path().native() != folder.native()) {
      lane.newFiles = platform::NewFilesFolder::Open(folder, error);
      if (!lane.newFiles) return CodeFromErrno(error, SQX_ERROR_IO);
    }
    switch (lane.newFiles->WriteNew(job.destination.filename().native(), job.bytes.data(),
                                    job.bytes.size(), KeptTime(job.modified), error)) {
    case platform::NewFilesFolder::Outcome::Written:
      return SQX_OK;
    case platform::NewFilesFolder::Outcome::Failed:
      return CodeFromErrno(error, SQX_ERROR_IO);
    case platform::NewFilesFolder::Outcome::Unsupported:
      lane.unnamedFiles = false;
      break;
    case platform::NewFilesFolder::Outcome::NameTaken:
      // A file of the name came after the folder was listed; the entry replaces it.
      mayReplace = true;
      break;
    }
  }
  TemporaryFile temporary;
  if (const int code = OpenTemporary(job.destination, temporary, false); code != SQX_OK) {
    return code;
  }
  // One write of the whole file, without the stream's buffer.
  std::setvbuf(temporary.stream, nullptr, _IONBF, 0);
  int code = SQX_OK;
  if (!job.bytes.empty() &&
      std::fwrite(job.bytes.data(), 1, job.bytes.size(), temporary.stream) != job.bytes.size()) {
    code = CodeFromErrno(errno, SQX_ERROR_IO);
  }
  return FinishTemporary(temporary, job.destination, job.modified, code, mayReplace);
}

int ExtractedFileWriter::ThreadsFor(size_t files) {
  const auto threads = static_cast<size_t>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  return static_cast<int>(std::clamp<size_t>(files, 1, threads));
}

ExtractedFileWriter::ExtractedFileWriter(int threads) {
  if (threads <= 0) threads = ThreadsFor(SIZE_MAX);
  for (int i = 0; i < threads; ++i)
    lanes_.emplace_back();
  threads_.reserve(lanes_.size());
  for (Lane& lane : lanes_)
    threads_.emplace_back([this, &lane] { Work(lane); });
}

ExtractedFileWriter::~ExtractedFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (Lane& lane : lanes_)
      lane.wake.notify_all();
  }
  for (std::thread& thread : threads_)
    thread.join();
}

void ExtractedFileWriter::Write(fs::path destination, FileBytes bytes,
                                std::optional<std::time_t> modified, bool isNew,
                                std::string entryName) {
  Lane& lane = lanes_[std::hash<std::string>()(destination.native()) % lanes_.size()];
  std::unique_lock lock(mutex_);
  if (queuedBytes_ >= kQueueBytes) {
    WakeAll();
    ++waiting_;
    changed_.wait(lock, [this] { return queuedBytes_ < kQueueBytes; });
    --waiting_;
  }
  queuedBytes_ += bytes.size();
  ++pending_[destination.native()];
  lane.queue.push_back({std::move(destination), std::move(bytes), modified, isNew, nextNumber_++,
                        std::move(entryName)});
  // A lane that ran out of files sleeps until a batch of them waits; a lane at work
  // finds the new file when it looks again. Waking it for each file would cost a switch
  // to the kernel and back on both sides for every small file.
  if (lane.queue.size() == kWakeBatch) lane.wake.notify_one();
}

void ExtractedFileWriter::WakeAll() {
  for (Lane& lane : lanes_) {
    if (!lane.queue.empty()) lane.wake.notify_one();
  }
}

bool ExtractedFileWriter::Idle() const {
  return std::all_of(lanes_.begin(), lanes_.end(),
                     [](const Lane& lane) { return lane.queue.empty() && !lane.busy; });
}

void ExtractedFileWriter::Drain() {
  std::unique_lock lock(mutex_);
  WakeAll();
  ++waiting_;
  changed_.wait(lock, [this] { return Idle(); });
  --waiting_;
}

void ExtractedFileWriter::WaitFor(const fs::path& destination) {
  std::unique_lock lock(mutex_);
  if (pending_.find(destination.native()) == pending_.end()) return;
  WakeAll();
  ++waiting_;
  changed_.wait(lock, [&] { return pending_.find(destination.native()) == pending_.end(); });
  --waiting_;
}

std::vector<std::pair<int, std::string>> ExtractedFileWriter::TakeFailures() {
  // Asked after every entry: without a failure it takes no lock that the lanes need.
  if (!failed_.load(std::memory_order_acquire)) return {};
  std::vector<Failure> failures;
  {
    std::lock_guard lock(mutex_);
    failures = std::exchange(failures_, {});
    failed_.store(false, std::memory_order_release);
  }
  std::sort(failures.begin(), failures.end(),
            [](const Failure& a, const Failure& b) { return a.number < b.number; });
  std::vector<std::pair<int, std::string>> named;
  named.reserve(failures.size());
  for (Failure& failure : failures)
    named.emplace_back(failure.code, std::move(failure.entryName));
  return named;
}

void ExtractedFileWriter::Work(Lane& lane) {
  std::unique_lock lock(mutex_);
  std::deque<Job> batch;
  for (;;) {
    lane.wake.wait(lock, [&] { return stopping_ || !lane.queue.empty(); });
    if (lane.queue.empty()) return;
    // Everything queued is taken at once and accounted for at once, so that the lanes
    // and the thread that queues take the shared lock once per batch, not twice a file.
    batch.swap(lane.queue);
    lane.busy = true;
    lock.unlock();
    std::vector<Failure> failed;
    size_t size = 0;
    for (Job& job : batch) {
      if (const int code = WriteBytes(job, lane); code != SQX_OK) {
        failed.push_back({job.number, code, std::move(job.entryName)});
      }
      size += job.bytes.size();
      job.bytes = {};
    }
    lock.lock();
    lane.busy = false;
    queuedBytes_ -= size;
    for (const Job& job : batch) {
      if (const auto found = pending_.find(job.destination.native()); --found->second == 0) {
        pending_.erase(found);
      }
    }
    batch.clear();
    if (!failed.empty()) {
      for (Failure& failure : failed)
        failures_.push_back(std::move(failure));
      failed_.store(true, std::memory_order_release);
    }
    if (waiting_ > 0) changed_.notify_all();
  }
}

} // namespace corvane::cvbzip
