#include "archive/cvbzip/directory_extraction.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "archive/cvbzip/extracted_files.h"
#include "archive/cvbzip/extraction_run.h"
#include "archive/cvbzip/inflation_pool.h"
#include "archive/cvbzip/large_entry_pieces.h"

namespace corvane::cvbzip {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kProgressStep = 1 << 20;
// Entries inflated ahead of the calling thread may hold this many bytes (read and
// inflated), and be this many.
constexpr uint64_t kReadAheadBytes = 48 << 20;
constexpr size_t kReadAheadEntries = 4096;

// The program's password, asked for once, when the first encrypted entry's data is
// needed. After a cancelled or empty answer no more questions reach the program, and
// every encrypted entry fails with the outcome of the one question.
class PasswordAnswer {
public:
  explicit PasswordAnswer(CallbackChannel& channel) : channel_(channel) {}

  bool Asked() const { return asked_; }
  // SQX_OK once a password is at hand.
  int Outcome() const { return outcome_; }
  const std::shared_ptr<const std::string>& Password() const { return password_; }

  // Asks when not asked yet; the outcome.
  int Get() {
    if (asked_) return outcome_;
    asked_ = true;
    std::string answer;
    outcome_ = channel_.PasswordRequest(answer);
    if (outcome_ == SQX_OK && answer.empty()) outcome_ = SQX_ERROR_PASSWORD_MISSING;
    if (outcome_ == SQX_OK) password_ = std::make_shared<const std::string>(std::move(answer));
    return outcome_;
  }

private:
  CallbackChannel& channel_;
  bool asked_ = false;
  int outcome_ = SQX_OK;
  std::shared_ptr<const std::string> password_;
};

class DirectoryExtraction {
public:
  DirectoryExtraction(const ArchiveStream& stream, const ZipDirectory& directory,
                      const SqxFileList& names, const SqxExtractOptions* options,
                      CallbackChannel& channel, const HostPaths& paths)
      : stream_(stream), directory_(directory), options_(options), channel_(channel), paths_(paths),
        passwords_(channel) {
    Plan(names);
    pool_.emplace(stream, directory, Threads());
  }

  int Run(const std::string& outputFolder);

private:
  enum class Step { Skip, Folder, Unsafe, NotPlain, Unreadable, Data };

  struct Pending {
    size_t index;
    std::shared_ptr<InflationJob> job;
  };

  void Plan(const SqxFileList& names);
  // The workers the plan needs: a call for a few entries (the manifests a restore reads
  // first) would otherwise start and end a thread on every core for nothing.
  int Threads() const {
    if (piecesPlanned_) return 0;
    return static_cast<int>(
        std::clamp<size_t>(dataEntries_, 1, std::max(1u, std::thread::hardware_concurrency())));
  }
  // Hands the workers further entries, up to the read-ahead cap. Encrypted entries wait
  // until the password has been asked for.
  void Fill();
  // Forgets the jobs of entries before index, which were not needed after all.
  void DropBefore(size_t index);
  const std::string& PasswordFor(const DirectoryEntry& entry) const;
  EntryInflater& Local();

  // The whole data of entry index (bytes null: checked only), with its progress.
  int ReadInMemory(size_t index, FileBytes* bytes);
  // The data of entry index streamed to file (null: checked only), with its progress.
  int StreamTo(size_t index, std::FILE* file);
  int ExtractLarge(size_t index, const fs::path& destination, bool isNew);
  int ReadData(size_t index, FileBytes* bytes) {
    return ReadsWhole(directory_.entries[index]) ? ReadInMemory(index, bytes)
                                                 : StreamTo(index, nullptr);
  }

  const ArchiveStream& stream_;
  const ZipDirectory& directory_;
  const SqxExtractOptions* options_;
  CallbackChannel& channel_;
  const HostPaths& paths_;
  PasswordAnswer passwords_;
  std::vector<Step> steps_;
  std::vector<std::string> programNames_;
  size_t nextToFill_ = 0;
  std::deque<Pending> pending_;
  uint64_t pendingBytes_ = 0;
  std::optional<EntryInflater> local_;
  const std::string noPassword_;
  // Entries planned for their data, and whether one of them is large and deflated (and
  // so inflated in pieces on every worker).
  size_t dataEntries_ = 0;
  bool piecesPlanned_ = false;
  // Last, so that the workers stop before anything they use goes.
  std::optional<InflationPool> pool_;
};

void DirectoryExtraction::Plan(const SqxFileList& names) {
  const size_t count = directory_.entries.size();
  steps_.resize(count);
  programNames_.resize(count);
  const ListMatcher wanted(&names);
  for (size_t i = 0; i < count; ++i) {
    const DirectoryEntry& entry = directory_.entries[i];
    if (!entry.nameKnown) {
      // Any name asked for may be this entry's.
      steps_[i] = Step::Unreadable;
    } else if (entry.reader == DirectoryEntry::Reader::Nobody) {
      steps_[i] = wanted.Matches(ProgramName(entry.storedName)) ? Step::Unreadable : Step::Skip;
    } else if (entry.kind == DirectoryEntry::Kind::Folder) {
      steps_[i] = Step::Folder;
    } else if (!wanted.Matches(ProgramName(entry.storedName))) {
      steps_[i] = Step::Skip;
    } else if ((programNames_[i] = SafeProgramName(entry.storedName)).empty()) {
      steps_[i] = Step::Unsafe;
    } else if (options_ != nullptr && entry.kind != DirectoryEntry::Kind::File) {
      // A link (or any entry that is no plain file) is never restored: as a link it could
      // lead later entries out of the destination, as a file it would hold wrong data.
      steps_[i] = Step::NotPlain;
    } else {
      steps_[i] = Step::Data;
      ++dataEntries_;
      if (MayInflateInPieces(entry)) piecesPlanned_ = true;
    }
  }
}

void DirectoryExtraction::Fill() {
  const size_t count = directory_.entries.size();
  std::vector<std::shared_ptr<InflationJob>> submitted;
  while (nextToFill_ < count && pendingBytes_ < kReadAheadBytes &&
         pending_.size() < kReadAheadEntries) {
    const DirectoryEntry& entry = directory_.entries[nextToFill_];
    if (steps_[nextToFill_] != Step::Data || !ReadsWhole(entry)) {
      ++nextToFill_;
      continue;
    }
    if (entry.encrypted) {
      if (!passwords_.Asked()) break;
      if (passwords_.Outcome() != SQX_OK) {
        ++nextToFill_;
        continue;
      }
    }
    auto job = std::make_shared<InflationJob>();
    job->entry = &entry;
    if (entry.encrypted) job->password = passwords_.Password();
    submitted.push_back(job);
    pending_.push_back({nextToFill_, std::move(job)});
    pendingBytes_ += entry.size + entry.compressedSize;
    ++nextToFill_;
  }
  pool_->SubmitAll(submitted);
}

void DirectoryExtraction::DropBefore(size_t index) {
  bool dropped = false;
  while (!pending_.empty() && pending_.front().index < index) {
    const DirectoryEntry& entry = *pending_.front().job->entry;
    pendingBytes_ -= entry.size + entry.compressedSize;
    pending_.pop_front();
    dropped = true;
  }
  // Refilled in batches rather than one entry per entry taken: a worker that has run out
  // of entries sleeps, and handing it one entry at a time would wake it for each.
  if (dropped && pending_.size() <= kReadAheadEntries / 2 && pendingBytes_ <= kReadAheadBytes / 2) {
    Fill();
  }
}

const std::string& DirectoryExtraction::PasswordFor(const DirectoryEntry& entry) const {
  if (!entry.encrypted || !passwords_.Password()) return noPassword_;
  return *passwords_.Password();
}

EntryInflater& DirectoryExtraction::Local() {
  if (!local_) local_.emplace(stream_, directory_);
  return *local_;
}

int DirectoryExtraction::ReadInMemory(size_t index, FileBytes* bytes) {
  const DirectoryEntry& entry = directory_.entries[index];
  if (entry.encrypted) {
    if (const int code = passwords_.Get(); code != SQX_OK) return code;
    Fill();
  }
  FileBytes data;
  int code = SQX_OK;
  if (!pending_.empty() && pending_.front().index == index) {
    const std::shared_ptr<InflationJob> job = pending_.front().job;
    pool_->Wait(*job);
    code = job->code;
    data = std::move(job->bytes);
    DropBefore(index + 1);
  } else {
    code = Local().ReadWhole(entry, PasswordFor(entry), data);
  }
  if (code != SQX_OK) return code;
  // The data is all there at once; the program still sees a file's progress in the
  // steps a streamed read would give it.
  for (uint64_t done = kProgressStep; done < entry.size; done += kProgressStep) {
    if (const int failure = channel_.Progress(static_cast<int>(done * 100 / entry.size));
        failure != SQX_OK) {
      return failure;
    }
  }
  if (const int failure = channel_.Progress(100); failure != SQX_OK) return failure;
  if (bytes != nullptr) *bytes = std::move(data);
  return SQX_OK;
}

int DirectoryExtraction::StreamTo(size_t index, std::FILE* file) {
  const DirectoryEntry& entry = directory_.entries[index];
  if (entry.encrypted) {
    if (const int code = passwords_.Get(); code != SQX_OK) return code;
    Fill();
  }
  uint64_t done = 0;
  uint64_t nextReport = kProgressStep;
  const EntryInflater::Sink sink = [&](const char* data, size_t size) -> int {
    if (file != nullptr && std::fwrite(data, 1, size, file) != size) {
      return CodeFromErrno(errno, SQX_ERROR_IO);
    }
    done += size;
    if (done >= nextReport && done < entry.size) {
      nextReport = done + kProgressStep;
      return channel_.Progress(static_cast<int>(done * 100 / entry.size));
    }
    return SQX_OK;
  };
  std::optional<int> code = InflateInPieces(Local(), *pool_, entry, sink);
  if (!code) {
    // Read again as one stream, over whatever the pieces wrote: a read that succeeds
    // writes every byte of the entry from the start.
    if (file != nullptr && std::fseek(file, 0, SEEK_SET) != 0) {
      return CodeFromErrno(errno, SQX_ERROR_IO);
    }
    done = 0;
    nextReport = kProgressStep;
    code = Local().Stream(entry, PasswordFor(entry), sink);
  }
  if (*code != SQX_OK) return *code;
  return channel_.Progress(100);
}

int DirectoryExtraction::ExtractLarge(size_t index, const fs::path& destination, bool isNew) {
  TemporaryFile temporary;
  if (const int code = OpenTemporary(destination, temporary); code != SQX_OK) return code;
  const int code = StreamTo(index, temporary.stream);
  return FinishTemporary(temporary, destination, directory_.entries[index].modified, code, !isNew);
}

int DirectoryExtraction::Run(const std::string& outputFolder) {
  // Ends before the call returns, once every queued file is written.
  ExtractionRun run(options_ != nullptr, channel_, dataEntries_);
  DestinationPaths destinations(paths_);

  Fill();
  for (size_t i = 0; i < directory_.entries.size(); ++i) {
    DropBefore(i);
    if (run.NoteWritten()) return run.FirstFailure();
    const DirectoryEntry& entry = directory_.entries[i];
    switch (steps_[i]) {
    case Step::Folder:
      // A folder holds no data: one that does is a file whose type bits were damaged,
      // and it must not simply go missing from a restore that reports success.
      if (entry.size > 0) {
        if (run.Note(SQX_ERROR_ARCHIVE_DAMAGED, ProgramName(entry.storedName))) {
          return run.FirstFailure();
        }
      }
      continue;
    case Step::Skip:
      continue;
    case Step::Unreadable:
      if (const EntryNotice notice = NoticeFor(entry);
          run.Note(entry.failure, notice.name, notice.detail)) {
        return run.FirstFailure();
      }
      continue;
    case Step::Unsafe:
    case Step::NotPlain:
      if (run.Note(SQX_ERROR_UNSAFE_ENTRY_NAME, ProgramName(entry.storedName))) {
        return run.FirstFailure();
      }
      continue;
    case Step::Data:
      break;
    }
    const std::string& name = programNames_[i];
    if (options_ == nullptr) {
      int failure = channel_.EntryToTest(name, entry.size);
      if (failure == SQX_OK) failure = ReadData(i, nullptr);
      if (failure != SQX_OK && run.Note(failure, name)) return run.FirstFailure();
      continue;
    }
    std::string destination = ExtractionDestination(*options_, name, outputFolder);
    if (const int failure = channel_.NextFileToExtract(name, destination, entry.size);
        failure != SQX_OK) {
      if (run.Note(failure, name)) return run.FirstFailure();
      continue;
    }
    bool isNew = false;
    const fs::path host = destinations.ToHost(destination, &isNew);
    int failure = SQX_ERROR_IO;
    if (host.empty()) {
      // Not a path of the environment: nothing to write to.
    } else if (ReadsWhole(entry)) {
      FileBytes bytes;
      failure = ReadInMemory(i, &bytes);
      if (failure == SQX_OK) {
        run.Writer().Write(host, std::move(bytes), entry.modified, isNew, name);
      }
    } else {
      // Of two entries with one destination the later wins: an earlier one still queued
      // is written first.
      run.Writer().WaitFor(host);
      failure = ExtractLarge(i, host, isNew);
    }
    if (failure != SQX_OK && run.Note(failure, name)) return run.FirstFailure();
  }
  if (run.Drain()) return run.FirstFailure();
  return run.FirstFailure();
}

} // namespace

int ExtractFromDirectory(const ArchiveStream& stream, const ZipDirectory& directory,
                         const SqxFileList& names, const SqxExtractOptions* options,
                         const std::string& outputFolder, CallbackChannel& channel,
                         const HostPaths& paths) {
  DirectoryExtraction extraction(stream, directory, names, options, channel, paths);
  return extraction.Run(outputFolder);
}

} // namespace corvane::cvbzip
