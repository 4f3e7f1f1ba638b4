#include "archive/cvbzip/large_entry_pieces.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "archive/cvbzip/cvbzip.h"

namespace corvane::cvbzip {
namespace {

constexpr uint16_t kMethodDeflate = 8;
// Compressed bytes read at a time. A window without a join (after the first piece) says
// the stream was not written in pieces.
constexpr size_t kWindow = 4 << 20;
// The most bytes one piece may inflate to: the writer's chunks are far smaller, and a cut
// between pieces that were not joined there gives a larger piece or none at all.
constexpr size_t kPieceLimit = 4 << 20;
// Pieces handed to the workers and not yet passed on, which bounds the memory held: a
// few more than the workers, so that none waits for the calling thread.
constexpr size_t kPiecesAhead = 24;

constexpr unsigned char kJoin[] = {0x00, 0x00, 0xff, 0xff};
// A final block of fixed codes that holds nothing: it ends a piece cut at a join.
constexpr unsigned char kEmptyFinalBlock[] = {0x03, 0x00};

class PieceRun {
public:
  PieceRun(InflationPool& pool, const DirectoryEntry& entry, const EntryInflater::Sink& sink)
      : pool_(pool), entry_(entry), sink_(sink) {}

  // Hands the workers one piece; its bytes end at a join unless last.
  std::optional<int> Submit(const unsigned char* data, size_t size, bool last) {
    auto job = std::make_shared<InflationJob>();
    // The buffers of pieces passed on serve again: fresh ones would each cost the
    // kernel a page fault per page when first written.
    if (!spare_.empty()) {
      job->piece = std::move(spare_.back().first);
      job->bytes = std::move(spare_.back().second);
      spare_.pop_back();
    }
    // Copied with memcpy: the buffer's allocator would construct byte by byte.
    const size_t ending = last ? 0 : sizeof kEmptyFinalBlock;
    job->piece.resize(size + ending);
    if (size > 0) std::memcpy(job->piece.data(), data, size);
    if (ending > 0) std::memcpy(job->piece.data() + size, kEmptyFinalBlock, ending);
    job->pieceLimit = kPieceLimit;
    pool_.Submit(job);
    ahead_.push_back(std::move(job));
    if (ahead_.size() < kPiecesAhead) return SQX_OK;
    return PassOldest();
  }

  // Passes on every piece still with the workers, then checks the whole.
  std::optional<int> Finish() {
    while (!ahead_.empty()) {
      const std::optional<int> code = PassOldest();
      if (code != SQX_OK) return code;
    }
    if (produced_ != entry_.size || (entry_.checkCrc && crc_ != entry_.crc)) return std::nullopt;
    return SQX_OK;
  }

private:
  std::optional<int> PassOldest() {
    const std::shared_ptr<InflationJob> job = std::move(ahead_.front());
    ahead_.pop_front();
    pool_.Wait(*job);
    if (job->code != SQX_OK) return std::nullopt;
    const size_t size = job->bytes.size();
    if (size > entry_.size - produced_) return std::nullopt;
    produced_ += size;
    crc_ = static_cast<uint32_t>(crc32_combine(crc_, job->crc, static_cast<z_off_t>(size)));
    const int code = size == 0 ? SQX_OK : sink_(job->bytes.data(), size);
    spare_.emplace_back(std::move(job->piece), std::move(job->bytes));
    return code;
  }

  InflationPool& pool_;
  const DirectoryEntry& entry_;
  const EntryInflater::Sink& sink_;
  std::deque<std::shared_ptr<InflationJob>> ahead_;
  std::vector<std::pair<FileBytes, FileBytes>> spare_; // input and output buffers
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
};

// Where the first join within bytes [from, end) starts. Its third byte is looked for
// with memchr, which goes through memory many bytes at a time; in compressed data one
// byte in 256 has its value.
std::optional<size_t> FindJoin(const unsigned char* bytes, size_t from, size_t end) {
  size_t at = from + 2;
  while (at + 2 <= end) {
    const void* found = std::memchr(bytes + at, kJoin[2], end - 1 - at);
    if (found == nullptr) return std::nullopt;
    at = static_cast<size_t>(static_cast<const unsigned char*>(found) - bytes);
    if (bytes[at + 1] == kJoin[3] && bytes[at - 1] == kJoin[1] && bytes[at - 2] == kJoin[0]) {
      return at - 2;
    }
    ++at;
  }
  return std::nullopt;
}

} // namespace

bool MayInflateInPieces(const DirectoryEntry& entry) {
  return entry.method == kMethodDeflate && !entry.encrypted && !ReadsWhole(entry);
}

std::optional<int> InflateInPieces(EntryInflater& reader, InflationPool& pool,
                                   const DirectoryEntry& entry, const EntryInflater::Sink& sink) {
  if (!MayInflateInPieces(entry)) return std::nullopt;
  const std::optional<uint64_t> start = reader.DataStart(entry);
  if (!start) return std::nullopt;
  PieceRun run(pool, entry, sink);
  // The compressed bytes read and not yet handed out; pieces start at its front.
  FileBytes window;
  // What is kept of one window is less than a window (or the stream is given up), so the
  // window never grows beyond two, and never moves its bytes to grow.
  window.reserve(2 * kWindow);
  size_t searched = 0; // bytes of window already searched for a join
  uint64_t position = *start;
  uint64_t left = entry.compressedSize;
  while (left > 0) {
    const size_t slice = static_cast<size_t>(std::min<uint64_t>(left, kWindow));
    const size_t kept = window.size();
    window.resize(kept + slice);
    if (reader.ReadStored(position, slice,
                          reinterpret_cast<unsigned char*>(window.data()) + kept) != SQX_OK) {
      return std::nullopt;
    }
    position += slice;
    left -= slice;

    const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
    size_t pieceStart = 0;
    // A join that ends the entry's data would leave no final block after it.
    const size_t searchEnd = left > 0 ? window.size() : window.size() - 1;
    while (searched + sizeof kJoin <= searchEnd) {
      const std::optional<size_t> found = FindJoin(bytes, searched, searchEnd);
      if (!found) break;
      const size_t end = *found + sizeof kJoin;
      if (const std::optional<int> code = run.Submit(bytes + pieceStart, end - pieceStart, false);
          code != SQX_OK) {
        return code;
      }
      pieceStart = end;
      searched = end;
    }
    searched = window.size() >= sizeof kJoin ? window.size() - (sizeof kJoin - 1) : 0;
    searched = std::max(searched, pieceStart);
    // A stream with no join in a whole window was not written in pieces.
    if (window.size() - pieceStart > kWindow && left > 0) return std::nullopt;
    window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(pieceStart));
    searched -= pieceStart;
  }
  if (const std::optional<int> code =
          run.Submit(reinterpret_cast<const unsigned char*>(window.data()), window.size(), true);
      code != SQX_OK) {
    return code;
  }
  return run.Finish();
}

} // namespace corvane::cvbzip
