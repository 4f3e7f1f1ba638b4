// Writing an archive. The listed files are read and deflated on worker threads, a window
// of pieces ahead of the one being written; the calling thread alone talks to the
// callback and writes, in list order: the "next file" notification before each file,
// progress while its data goes out, and volume requests from the volume writer. So the
// callback sees exactly the order of a writer that works file by file, only sooner.

#include "archive/cvbzip/add_files.h"

#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/cvbzip/compression_pool.h"
#include "archive/cvbzip/earlier_archive.h"
#include "archive/cvbzip/library_support.h"
#include "archive/cvbzip/volume_set.h"
#include "archive/cvbzip/winzip_aes.h"
#include "archive/cvbzip/zip_stream_writer.h"
#include "platform/file_io.h"

namespace corvane::cvbzip {
namespace {

namespace fs = std::filesystem;

// Progress goes to the callback about once per this many bytes of a file, and at its end:
// the program repaints its windows on every callback.
constexpr uint64_t kProgressStep = kChunkSize;
// How far reading runs ahead of writing: the bytes the pieces in flight may hold (what
// they read and what they made of it), and their number. This bounds the memory of a
// backup whatever the sizes of its files.
constexpr uint64_t kWindowBytes = 64 << 20;
constexpr size_t kWindowPieces = 4096;
// An entry written before its sizes are known gets zip64 sizes from this size on; deflate
// never grows data by the 256 MB left below 4 GiB.
constexpr uint64_t kLargeEntry = 0xf0000000;

// The pieces of one file handed over and not yet written, in order. A vector rather than a
// deque: a file is moved about several times on its way, and nearly every file has one
// piece, which a deque would pay a block of its own for.
class PieceQueue {
public:
  bool empty() const { return next_ == pieces_.size(); }
  void push_back(std::shared_ptr<Piece> piece) { pieces_.push_back(std::move(piece)); }
  std::shared_ptr<Piece> TakeFront() {
    std::shared_ptr<Piece> piece = std::move(pieces_[next_++]);
    if (empty()) {
      pieces_.clear();
      next_ = 0;
    }
    return piece;
  }

private:
  std::vector<std::shared_ptr<Piece>> pieces_;
  size_t next_ = 0;
};

// One listed file, looked up ahead of its turn.
struct PlannedFile {
  std::string sourcePath;
  std::string storedName; // the entry's name, made from sourcePath on a worker
  std::string host; // as text, which each piece copies: a path would parse it every time
  bool regular = false;
  uint64_t size = 0;
  std::time_t modified = 0;
  bool chunked = false;
  // A large file's likely copy in the earlier archive: its pieces are handed over only
  // when that copy turns out not to hold the file.
  const DirectoryEntry* earlierCopy = nullptr;
  // A large file's earlier entry with chunk records: each chunk of the file that the
  // entry's chunk of the same index is proven to hold takes that chunk's deflate data.
  std::shared_ptr<const ChunkSource> chunkSource;
  // With chunkSource, for an encrypted entry of the file's very size: first only proven,
  // every chunk and the authentication code, so that it can be copied whole, salt and all;
  // otherwise its chunks are reused under a salt of the new entry's own.
  bool verdictPass = false;
  uint64_t verdictsHanded = 0;
  // Then, when every chunk was proven, the entry's stored bytes are copied chunk by chunk
  // (each read on a worker and checked against the CRC proven), its authentication
  // beside them.
  bool copyPass = false;
  uint64_t copiesHanded = 0;
  std::vector<uint32_t> provenCrcs;
  uint64_t submitted = 0; // bytes of the file handed to pieces so far
  bool allHanded = false; // every piece of the file is with the workers, or written
  PieceQueue pieces; // handed over, not yet written
};

uint64_t HeldBytes(const Piece& piece) {
  // A verdict holds no bytes; otherwise the bytes read, and about as many made of them.
  if (piece.verdictOnly) return 4096;
  return 2 * piece.length + 4096;
}

class Adder {
public:
  Adder(const SqxAddOptions& options, std::string password, CallbackChannel& channel,
        VolumeWriter& volumes, const HostPaths& paths, const SqxFileList& files,
        const EarlierArchive* earlier)
      : options_(options), password_(std::move(password)), channel_(channel), zip_(volumes),
        paths_(paths), nextToPlan_(files.first), earlier_(earlier),
        pool_(options.compression, password_, earlier) {}

  Adder(const Adder&) = delete;
  Adder& operator=(const Adder&) = delete;
  ~Adder() { stopping_ = true; }

  int AddAll() {
    for (;;) {
      if (planned_.empty() && !Plan(true)) break;
      if (const int code = AddOne(planned_.front()); code != SQX_OK) return code;
      Retire(std::move(planned_.front()));
      planned_.pop_front();
      if (handIndex_ > 0) --handIndex_;
    }
    return zip_.Finish();
  }

private:
  // Files are looked up on the workers, a batch at a time and a few batches ahead: mapping
  // a path and asking for its kind, size and time take several system calls per file,
  // which for tens of thousands of message files would otherwise be most of what the
  // calling thread does.
  struct PlanBatch {
    std::vector<std::string> sources;
    std::vector<PlannedFile> files;
    std::shared_ptr<Piece> job;
  };
  static constexpr size_t kPlanBatch = 64;
  static constexpr size_t kPlanBatchesAhead = 32;

  void KeepPlanning() {
    while (nextToPlan_ != nullptr && planning_.size() < kPlanBatchesAhead) {
      auto batch = std::make_shared<PlanBatch>();
      for (; nextToPlan_ != nullptr && batch->sources.size() < kPlanBatch;
           nextToPlan_ = nextToPlan_->next) {
        batch->sources.emplace_back(nextToPlan_->name);
      }
      batch->job = std::make_shared<Piece>();
      batch->job->task = [this, raw = batch.get()] {
        raw->files.reserve(raw->sources.size());
        for (const std::string& source : raw->sources)
          raw->files.push_back(PlanFile(source));
      };
      handed_.push_back(batch->job);
      planning_.push_back(std::move(batch));
    }
    pool_.SubmitAll(handed_);
  }

  // Queues the next listed file once it is looked up, waiting for that when wait is set.
  // False when there is none (yet).
  bool Plan(bool wait) {
    if (ready_.empty()) {
      KeepPlanning();
      if (planning_.empty()) return false;
      PlanBatch& batch = *planning_.front();
      if (!wait && !pool_.Done(*batch.job)) return false;
      pool_.Wait(*batch.job);
      if (batch.job->code != SQX_OK) {
        // Planning ran out of memory: the files are looked up here instead.
        batch.files.clear();
        for (const std::string& source : batch.sources)
          batch.files.push_back(PlanFile(source));
      }
      for (PlannedFile& file : batch.files)
        ready_.push_back(std::move(file));
      planning_.pop_front();
      KeepPlanning();
    }
    planned_.push_back(std::move(ready_.front()));
    ready_.pop_front();
    return true;
  }

  // Looks a listed file up; on a worker thread.
  PlannedFile PlanFile(const std::string& sourcePath) const {
    PlannedFile file;
    file.sourcePath = sourcePath;
    file.storedName = StoredNameForAdding(sourcePath);
    // Missing sources and folders are skipped: the program lists files that may have
    // gone, and names every entry of a folder listing, sub-folders included. The mapping
    // of the path gives kind, size and time with the one look it takes at the file.
    platform::HostFileStatus status;
    file.host = paths_.ToHost(file.sourcePath, status).native();
    file.regular = status.kind == platform::HostFileStatus::Kind::Regular;
    if (file.regular) {
      file.size = status.size;
      file.modified = ModificationTime(status.modified);
      file.chunked = file.size > kWholeFileLimit;
    }
    file.allHanded = !file.regular;
    if (file.chunked && earlier_ != nullptr) {
      const bool encrypted = !password_.empty();
      if (options_.compression > 0) {
        file.chunkSource = earlier_->ChunkedCandidate(file.size, encrypted,
                                                      LastNamePart(file.sourcePath), password_);
      }
      if (file.chunkSource) {
        file.verdictPass = encrypted && file.chunkSource->entry->size == file.size;
      } else {
        // An entry of an archive written before chunk records, or a stored one.
        file.earlierCopy = earlier_->LargeCandidate(file.size, encrypted,
                                                    LastNamePart(file.sourcePath));
      }
    }
    return file;
  }

  // The time an entry carries: the file's own, or the time of the backup.
  std::time_t ModificationTime(std::chrono::system_clock::time_point written) const {
    if (options_.keepTimes == 1) return std::chrono::system_clock::to_time_t(written);
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  }

  // Hands pieces to the workers, in list order, while the window has room; at least one
  // when nothing is in flight, so that writing never waits for a piece never handed over.
  // The window is filled again once a quarter of it is free, and what is handed over
  // goes to the workers at once: one wake-up serves many pieces.
  void TopUp() {
    if (heldPieces_ > 0 &&
        (heldBytes_ > kWindowBytes / 4 * 3 || heldPieces_ > kWindowPieces / 4 * 3)) {
      return;
    }
    for (;;) {
      if (heldPieces_ > 0 && (heldBytes_ >= kWindowBytes || heldPieces_ >= kWindowPieces)) break;
      PlannedFile* file = NextWithData();
      if (file == nullptr) break;
      HandPiece(*file);
    }
    SubmitHanded();
  }

  // Small whole files are handed over in groups, each group one job: one hand-over, one
  // wake and one wait then serve many files. A group's pieces live in its vector, which
  // has room for them all from the start, so the pointers to them stay good.
  static constexpr size_t kGroupFiles = 32;
  static constexpr uint64_t kGroupBytes = 1 << 20;

  Piece& GroupMember(PlannedFile& file) {
    if (!group_) {
      group_ = std::make_shared<Piece>();
      group_->group.reserve(kGroupFiles);
    }
    Piece& member = group_->group.emplace_back();
    member.owner = group_.get();
    // Until a worker runs it, which sets the code: a group that ends early (a worker out
    // of memory) fails the files it did not reach.
    member.code = SQX_ERROR_INTERNAL;
    file.pieces.push_back(std::shared_ptr<Piece>(group_, &member));
    groupBytes_ += file.size;
    return member;
  }

  void CloseGroup() {
    if (!group_) return;
    handed_.push_back(std::move(group_));
    group_.reset();
    groupBytes_ = 0;
  }

  // The job a piece was handed over in: its group's, or its own.
  static const Piece& JobOf(const Piece& piece) {
    return piece.owner != nullptr ? *piece.owner : piece;
  }

  // What is handed over goes to the workers, the open group too.
  void SubmitHanded() {
    CloseGroup();
    pool_.SubmitAll(handed_);
  }

  // Hands the next piece of file to the workers.
  void HandPiece(PlannedFile& file) {
    if (!file.chunked) {
      // A whole file is handed over once: it takes the file's path along.
      Piece& member = GroupMember(file);
      member.host = std::move(file.host);
      member.fileName = LastNamePart(file.sourcePath);
      member.length = file.size;
      file.submitted = file.size;
      file.allHanded = true;
      heldBytes_ += HeldBytes(member);
      ++heldPieces_;
      if (group_->group.size() == kGroupFiles || groupBytes_ >= kGroupBytes) CloseGroup();
      return;
    }
    // Anything else goes after the group that is open, as it comes after it in the list.
    CloseGroup();
    auto piece = std::make_shared<Piece>();
    piece->host = file.host;
    if (file.earlierCopy != nullptr) {
      // The proof holds no more than a few slices, whatever the file's size.
      piece->earlierCopy = file.earlierCopy;
      piece->fileSize = file.size;
      piece->stop = &stopping_;
      file.allHanded = true;
      heldBytes_ += HeldBytes(*piece);
      ++heldPieces_;
      file.pieces.push_back(piece);
      handed_.push_back(std::move(piece));
      return;
    }
    if (file.verdictPass || file.copyPass) {
      piece->source = file.chunkSource;
      piece->stop = &stopping_;
      piece->whole = false;
      const uint64_t chunks = file.chunkSource->Count();
      if (file.verdictPass) {
        piece->verdictOnly = true;
        piece->offset = file.verdictsHanded * kChunkSize;
        piece->length = std::min(kChunkSize, file.size - piece->offset);
        piece->last = piece->offset + piece->length == file.size;
        file.allHanded = ++file.verdictsHanded == chunks;
      } else {
        piece->copyStored = true;
        piece->index = static_cast<size_t>(file.copiesHanded);
        piece->storedCrc = file.provenCrcs[piece->index];
        piece->length = file.chunkSource->lengths[piece->index];
        file.allHanded = ++file.copiesHanded == chunks;
      }
      heldBytes_ += HeldBytes(*piece);
      ++heldPieces_;
      file.pieces.push_back(piece);
      handed_.push_back(std::move(piece));
      return;
    }
    piece->offset = file.submitted;
    piece->source = file.chunkSource;
    piece->whole = false;
    piece->length = std::min(kChunkSize, file.size - file.submitted);
    piece->last = file.submitted + piece->length == file.size;
    file.submitted += piece->length;
    file.allHanded = piece->last;
    heldBytes_ += HeldBytes(*piece);
    ++heldPieces_;
    file.pieces.push_back(piece);
    handed_.push_back(std::move(piece));
  }

  // The first planned file with data not yet handed over, planning further as needed.
  PlannedFile* NextWithData() {
    for (;;) {
      if (handIndex_ < planned_.size()) {
        PlannedFile& file = planned_[handIndex_];
        if (!file.allHanded) return &file;
        ++handIndex_;
        continue;
      }
      if (planned_.size() >= kWindowPieces || !Plan(false)) return nullptr;
    }
  }

  // Pieces and files done with are freed on a worker, a batch at a time. Their memory was
  // mostly taken on the workers, and freeing it here, where the allocator locks each
  // worker's heap in turn, would cost this thread several microseconds per file.
  // A batch goes once it holds this many, or this many bytes of buffers.
  static constexpr size_t kRetiredBatch = 256;
  static constexpr uint64_t kRetiredBytes = 4 << 20;
  struct Retired {
    std::vector<std::shared_ptr<Piece>> pieces;
    std::vector<PlannedFile> files;
    uint64_t bytes = 0;
  };
  void Retire(std::shared_ptr<Piece> piece) {
    retired_.bytes += piece->data.capacity() + piece->raw.capacity();
    retired_.pieces.push_back(std::move(piece));
    FreeRetired();
  }
  void Retire(PlannedFile&& file) {
    retired_.files.push_back(std::move(file));
    FreeRetired();
  }
  void FreeRetired() {
    if (retired_.pieces.size() + retired_.files.size() < kRetiredBatch &&
        retired_.bytes < kRetiredBytes) {
      return;
    }
    auto batch = std::make_shared<Retired>(std::move(retired_));
    retired_ = Retired();
    auto job = std::make_shared<Piece>();
    job->task = [batch] { *batch = Retired(); };
    pool_.Submit(std::move(job));
  }

  // Waits for the next piece of file and takes it out of the window.
  std::shared_ptr<Piece> Take(PlannedFile& file) {
    TopUp();
    // A large file whose earlier copy did not hold it has its pieces handed over late,
    // when the window may be full of the files after it.
    if (file.pieces.empty()) HandPiece(file);
    SubmitHanded();
    std::shared_ptr<Piece> piece = file.pieces.TakeFront();
    // A group's files are done together: one wait serves them all.
    const Piece& job = JobOf(*piece);
    if (!lastDone_ || &job != &JobOf(*lastDone_)) pool_.Wait(job);
    lastDone_ = piece;
    heldBytes_ -= HeldBytes(*piece);
    --heldPieces_;
    Retire(piece);
    return piece;
  }

  int AddOne(PlannedFile& file) {
    std::string entryName = file.sourcePath;
    if (const int code = channel_.NextFileToAdd(entryName); code != SQX_OK) return code;
    if (!file.regular) return SQX_OK;
    ZipEntry entry;
    // The callback may name the entry otherwise; mostly it keeps the name made ahead.
    entry.storedName =
        entryName == file.sourcePath ? std::move(file.storedName) : StoredNameForAdding(entryName);
    if (entry.storedName.empty()) return SQX_ERROR_UNSAFE_ENTRY_NAME;
    entry.modified = file.modified;
    entry.size = file.size;
    if (file.verdictPass) {
      bool proven = true;
      file.provenCrcs.clear();
      do {
        const std::shared_ptr<Piece> verdict = Take(file);
        proven = proven && verdict->proven;
        file.provenCrcs.push_back(verdict->storedCrc);
      } while (!file.allHanded || !file.pieces.empty());
      file.verdictPass = false;
      if (proven) {
        if (const int code = CopyEncrypted(file, entry); code != SQX_OK) return code;
        return channel_.Progress(100);
      }
      // Some chunk changed: the entry is encrypted anew, taking the chunks that did not.
      file.allHanded = false;
      handIndex_ = 0;
    }
    if (file.earlierCopy != nullptr) {
      const std::shared_ptr<Piece> proof = Take(file);
      if (proof->proven) {
        ChunkSource records;
        if (DecodeChunkRecords(*file.earlierCopy, records)) {
          entry.chunkShift = records.chunkShift;
          entry.chunkLengths = records.lengths;
          entry.chunkCrcs = records.crcs;
        }
        if (const int code =
                CopyEarlier(file, *file.earlierCopy, proof->storedCrc, proof->fileCrc, entry);
            code != SQX_OK) {
          return code;
        }
        return channel_.Progress(100);
      }
      // Not the file's bytes after all: it is compressed like any other. It is the first
      // planned file, so handing over starts with it again.
      file.earlierCopy = nullptr;
      file.allHanded = false;
      handIndex_ = 0;
    }
    const int code = file.chunked ? AddChunked(file, entry) : AddWhole(file, entry);
    if (code != SQX_OK) return code;
    return channel_.Progress(100);
  }

  // A large file whose earlier entry a worker proved to hold its bytes now: the entry's
  // stored bytes go out as they are, read a second time for the copy. Should they differ
  // from the bytes proven (the earlier archive changed meanwhile), the backup fails rather
  // than store what nobody checked.
  int CopyEarlier(const PlannedFile& file, const DirectoryEntry& earlier, uint32_t storedCrc,
                  uint32_t fileCrc, ZipEntry& entry) {
    entry.method = earlier.method;
    entry.encrypted = earlier.encrypted;
    entry.crc = earlier.encrypted ? 0 : fileCrc;
    entry.compressedSize = earlier.compressedSize;
    if (const int begun = zip_.BeginEntry(entry); begun != SQX_OK) return begun;
    // Progress follows the file's own bytes, spread over what is stored of it.
    uint64_t copied = 0;
    uint64_t reported = 0;
    uint32_t copiedCrc = 0;
    const int written = earlier_->ReadStored(
        earlier,
        [&](const unsigned char* data, size_t size) {
          if (const int code = zip_.WriteData(data, size); code != SQX_OK) return code;
          copied += size;
          // In floating point: the product of two sizes past 4 GiB would not fit 64 bits.
          const auto done = static_cast<uint64_t>(static_cast<double>(copied) /
                                                  static_cast<double>(earlier.compressedSize) *
                                                  static_cast<double>(file.size));
          if (copied < earlier.compressedSize && done - reported >= kProgressStep) {
            reported = done;
            return channel_.Progress(static_cast<int>(done * 100 / file.size));
          }
          return SQX_OK;
        },
        copiedCrc);
    if (written != SQX_OK) return written;
    if (copiedCrc != storedCrc) return SQX_ERROR_ARCHIVE_DAMAGED;
    return zip_.EndEntry(entry);
  }

  // An encrypted large file whose earlier entry was proven chunk by chunk to hold it: the
  // entry's stored bytes go out as they are, salt and all, read on the workers. Its
  // authentication code is computed anew beside the copy, from the very bytes copied, and
  // written in place of the stored one, which it equals unless that was damaged.
  int CopyEncrypted(PlannedFile& file, ZipEntry& entry) {
    const ChunkSource& source = *file.chunkSource;
    const DirectoryEntry& earlier = *source.entry;
    auto authentication = std::make_shared<Piece>();
    authentication->source = file.chunkSource;
    authentication->authenticate = true;
    authentication->whole = false;
    authentication->stop = &stopping_;
    pool_.Submit(authentication);
    file.copyPass = true;
    file.copiesHanded = 0;
    file.allHanded = false;
    handIndex_ = 0;

    entry.method = earlier.method;
    entry.encrypted = true;
    entry.crc = 0;
    entry.compressedSize = earlier.compressedSize;
    entry.chunkShift = source.chunkShift;
    entry.chunkLengths = source.lengths;
    if (const int code = zip_.BeginEntry(entry); code != SQX_OK) return code;
    uint32_t crc = 0;
    for (size_t k = 0; k < source.Count(); ++k) {
      const std::shared_ptr<Piece> piece = Take(file);
      if (piece->code != SQX_OK) return piece->code;
      if (const int code = zip_.WriteData(piece->data.data(), piece->data.size());
          code != SQX_OK) {
        return code;
      }
      crc = static_cast<uint32_t>(
          crc32_combine(crc, piece->rawCrc, static_cast<z_off_t>(piece->data.size())));
      const uint64_t done = std::min(file.size, (k + 1) * kChunkSize);
      if (done < file.size) {
        if (const int code = channel_.Progress(static_cast<int>(done * 100 / file.size));
            code != SQX_OK) {
          return code;
        }
      }
    }
    file.copyPass = false;
    pool_.Wait(*authentication);
    if (authentication->code != SQX_OK || authentication->storedCrc != crc ||
        authentication->data.size() != kAesCodeSize) {
      return SQX_ERROR_ARCHIVE_DAMAGED;
    }
    if (const int code = zip_.WriteData(authentication->data.data(), kAesCodeSize);
        code != SQX_OK) {
      return code;
    }
    return zip_.EndEntry(entry);
  }

  static std::string LastNamePart(const std::string& sourcePath) {
    const size_t split = sourcePath.find_last_of('\\');
    return split == std::string::npos ? sourcePath : sourcePath.substr(split + 1);
  }

  int AddWhole(PlannedFile& file, ZipEntry& entry) {
    const std::shared_ptr<Piece> piece = Take(file);
    if (piece->code != SQX_OK) return piece->code;
    entry.method = piece->deflated ? kMethodDeflate : kMethodStore;
    entry.encrypted = piece->encrypted;
    entry.crc = piece->crc;
    entry.compressedSize = piece->data.size();
    if (const int code = zip_.BeginEntry(entry); code != SQX_OK) return code;
    // Progress follows the file's own bytes, spread over what is stored of it.
    const size_t total = piece->data.size();
    const size_t step = entry.size > kProgressStep
                            ? std::max<size_t>(1, total * kProgressStep / entry.size)
                            : total;
    for (size_t written = 0; written < total;) {
      const size_t part = std::min(step, total - written);
      if (const int code = zip_.WriteData(piece->data.data() + written, part); code != SQX_OK) {
        return code;
      }
      written += part;
      if (written < total) {
        if (const int code = channel_.Progress(static_cast<int>(written * 100 / total));
            code != SQX_OK) {
          return code;
        }
      }
    }
    return zip_.EndEntry(entry);
  }

  // A large file goes out chunk by chunk; its sizes and CRC follow its data. Whether it is
  // deflated or stored is decided by its first chunk.
  int AddChunked(PlannedFile& file, ZipEntry& entry) {
    entry.sizesKnown = false;
    entry.large = entry.size >= kLargeEntry;
    entry.encrypted = !password_.empty();
    entry.chunkShift = static_cast<unsigned>(std::countr_zero(kChunkSize));
    entry.chunkLengths.clear();
    entry.chunkCrcs.clear();
    std::optional<EntryEncryptor> encryptor;
    uint64_t done = 0;
    uint32_t crc = 0;
    while (done < entry.size) {
      const std::shared_ptr<Piece> piece = Take(file);
      if (piece->code != SQX_OK) return piece->code;
      if (done == 0) {
        entry.method = options_.compression > 0 && piece->data.size() < piece->raw.size()
                           ? kMethodDeflate
                           : kMethodStore;
        if (const int code = zip_.BeginEntry(entry); code != SQX_OK) return code;
        if (entry.encrypted) {
          encryptor.emplace(password_);
          const auto& preamble = encryptor->Preamble();
          if (const int code = zip_.WriteData(preamble.data(), preamble.size()); code != SQX_OK) {
            return code;
          }
          entry.compressedSize += preamble.size();
        }
      }
      std::vector<unsigned char>& bytes = entry.method == kMethodDeflate ? piece->data : piece->raw;
      // The chunk's CRC, taken on its worker, joins the CRCs before it.
      crc = static_cast<uint32_t>(
          crc32_combine(crc, piece->rawCrc, static_cast<z_off_t>(piece->raw.size())));
      entry.chunkLengths.push_back(static_cast<uint32_t>(bytes.size()));
      if (!encryptor) entry.chunkCrcs.push_back(piece->rawCrc);
      if (encryptor) encryptor->Encrypt(bytes.data(), bytes.size());
      if (const int code = zip_.WriteData(bytes.data(), bytes.size()); code != SQX_OK) return code;
      entry.compressedSize += bytes.size();
      done += piece->length;
      if (done < entry.size) {
        if (const int code = channel_.Progress(static_cast<int>(done * 100 / entry.size));
            code != SQX_OK) {
          return code;
        }
      }
    }
    if (encryptor) {
      const auto code = encryptor->Finish();
      if (const int failure = zip_.WriteData(code.data(), code.size()); failure != SQX_OK) {
        return failure;
      }
      entry.compressedSize += code.size();
    }
    entry.crc = encryptor ? 0 : crc;
    return zip_.EndEntry(entry);
  }

  const SqxAddOptions& options_;
  std::string password_;
  CallbackChannel& channel_;
  ZipStreamWriter zip_;
  const HostPaths& paths_;
  const SqxListEntry* nextToPlan_;
  const EarlierArchive* earlier_;
  // Files looked up and not yet written; those before handIndex_ have all their pieces
  // handed over.
  std::deque<PlannedFile> planned_;
  // Batches being looked up, in list order, and files looked up but not yet planned.
  std::deque<std::shared_ptr<PlanBatch>> planning_;
  std::deque<PlannedFile> ready_;
  size_t handIndex_ = 0;
  uint64_t heldBytes_ = 0;
  size_t heldPieces_ = 0;
  std::vector<std::shared_ptr<Piece>> handed_; // handed over, not yet with the workers
  Retired retired_;
  // The group of small files being filled, and its files' bytes.
  std::shared_ptr<Piece> group_;
  uint64_t groupBytes_ = 0;
  // The piece waited for last, whose job is done: holding it keeps that job (a whole group)
  // where it is, so that no later job can come to lie at the same address.
  std::shared_ptr<Piece> lastDone_;
  // Set when the adder ends, so that a proof still running on a worker stops early.
  std::atomic<bool> stopping_ = false;
  CompressionPool pool_;
};

} // namespace

int AddFiles(const char* archivePath, const SqxFileList& files, const SqxAddOptions& options,
             SqxCallback callback, void* userValue) {
  if (options.compression < 0 || options.compression > 5 ||
      (options.encryption != 0 && options.encryption != SQX_ENCRYPTION_AES256) ||
      (options.volumeNaming != 0 && options.volumeNaming != SQX_VOLUME_NAMING_NUMBERED)) {
    return SQX_ERROR_INVALID_OPTION;
  }
  uint64_t volumeBytes = 0;
  if (options.multipleVolumes == 1) {
    volumeBytes = VolumeBytesForCode(options.volumeSize);
    if (volumeBytes == 0) return SQX_ERROR_INVALID_OPTION;
  }
  const void* passwordEnd = std::memchr(options.password, '\0', sizeof options.password);
  if (passwordEnd == nullptr) return SQX_ERROR_NAME_TOO_LONG;
  std::string password(options.password, static_cast<const char*>(passwordEnd));

  CallbackChannel channel(callback, userValue);
  HostPaths paths;
  const fs::path host = paths.ToHost(archivePath);
  if (host.empty()) return SQX_ERROR_IO;
  if (paths.DriveMissing(archivePath)) return SQX_ERROR_DRIVE_MISSING;
  std::error_code error;
  if (!fs::is_directory(host.parent_path(), error)) return SQX_ERROR_FOLDER_MISSING;

  // The earlier archive is a hint: a path that cannot be mapped, a missing file or one
  // that cannot be used gives a full backup, never a failed one.
  const void* earlierEnd = std::memchr(options.reuseArchive, '\0', sizeof options.reuseArchive);
  std::unique_ptr<const EarlierArchive> earlier;
  if (earlierEnd != nullptr && options.reuseArchive[0] != '\0') {
    earlier = EarlierArchive::Open(paths.ToHost(options.reuseArchive));
  }

  VolumeWriter writer(paths, archivePath, volumeBytes, channel);
  if (const int code = writer.Open(); code != SQX_OK) return code;
  {
    // The workers end, and the earlier archive is closed, before the volumes are committed
    // (which may replace that very archive) or removed.
    Adder adder(options, std::move(password), channel, writer, paths, files, earlier.get());
    const int code = adder.AddAll();
    if (code != SQX_OK) return code;
  }
  earlier.reset();
  return writer.Commit();
}

} // namespace corvane::cvbzip
