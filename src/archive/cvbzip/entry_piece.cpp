#include "archive/cvbzip/entry_piece.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/earlier_archive.h"
#include "archive/cvbzip/winzip_aes.h"
#include "platform/file_io.h"

namespace corvane::cvbzip {
namespace {

// libdeflate's levels for the compression codes 1 (fastest) to 5 (smallest); its level 5
// is smaller than zlib's usual level 6 on mail and about three times as fast.
constexpr int kLevels[] = {1, 3, 5, 8, 10};

constexpr uint16_t kDeflateMethod = 8;

// The largest stored block deflate has.
constexpr size_t kStoredBlock = 65535;

// Appends data as stored blocks, the last one final when final is set.
void AppendStoredBlocks(const unsigned char* data, size_t size, bool final,
                        std::vector<unsigned char>& out) {
  do {
    const size_t part = std::min(size, kStoredBlock);
    const bool last = part == size;
    out.push_back(final && last ? 1 : 0);
    out.push_back(static_cast<unsigned char>(part));
    out.push_back(static_cast<unsigned char>(part >> 8));
    out.push_back(static_cast<unsigned char>(~part));
    out.push_back(static_cast<unsigned char>(~part >> 8));
    out.insert(out.end(), data, data + part);
    data += part;
    size -= part;
  } while (size > 0);
}

// Turns a complete raw deflate stream into one that goes on: the final-block flag of its
// last block is cleared, and an empty stored block brings it to a byte boundary. False
// when the stream does not decode to its end.
bool MakeContinuable(std::vector<unsigned char>& stream, std::vector<unsigned char>& sink) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  size_t flagByte = 0;
  unsigned flagMask = 1;
  int padding = -1;
  for (;;) {
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(sink.size());
    const int result = inflate(&z, Z_BLOCK);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) break;
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
    if ((z.data_type & 128) == 0) continue;
    // At a block boundary; the bits not yet used of the last byte read come first.
    const int unused = z.data_type & 7;
    if ((z.data_type & 64) != 0) {
      // After the final block: what is left of its last byte is padding.
      padding = unused;
      continue;
    }
    const size_t consumed = static_cast<size_t>(z.next_in - stream.data());
    flagByte = unused > 0 ? consumed - 1 : consumed;
    flagMask = unused > 0 ? 0x100u >> unused : 1u;
  }
  const bool ended = z.avail_in == 0 && padding >= 0;
  inflateEnd(&z);
  if (!ended || flagByte >= stream.size() || (stream[flagByte] & flagMask) == 0) return false;
  stream[flagByte] &= static_cast<unsigned char>(~flagMask);
  // The empty stored block's three header bits are zeros: the padding holds them when it
  // has room, otherwise they spill into one more zero byte.
  if (padding < 3) stream.push_back(0);
  for (unsigned char byte : {0x00, 0x00, 0xff, 0xff})
    stream.push_back(byte);
  return true;
}

// Makes buffer hold at least size bytes. It never shrinks here: growing a vector again
// to a size it had before fills the new part with zeros, which for buffers read into again
// and again is work thrown away.
void EnsureSize(std::vector<unsigned char>& buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
}

} // namespace

PieceWorker::PieceWorker(int compression, std::string password, const EarlierArchive* earlier)
    : compression_(compression), password_(std::move(password)), earlier_(earlier) {
  if (compression_ == 0) return;
  compressor_ = libdeflate_alloc_compressor(kLevels[compression_ - 1]);
  if (compressor_ == nullptr) throw std::bad_alloc();
  sink_.resize(1 << 16);
}

PieceWorker::~PieceWorker() {
  libdeflate_free_compressor(compressor_);
}

EntryReuser& PieceWorker::Reuser() {
  if (!reuser_) reuser_ = std::make_unique<EntryReuser>(*earlier_);
  return *reuser_;
}

void PieceWorker::Run(Piece& piece) {
  if (piece.task) {
    piece.task();
    piece.code = SQX_OK;
    return;
  }
  if (piece.earlierCopy != nullptr) return Prove(piece);
  if (piece.source && earlier_ != nullptr && piece.authenticate) {
    piece.code = Reuser().Authenticate(*piece.source, piece.stop, piece.storedCrc, piece.data,
                                       piece.proven)
                     ? SQX_OK
                     : SQX_ERROR_ARCHIVE_DAMAGED;
    return;
  }
  if (piece.source && earlier_ != nullptr && piece.copyStored) return CopyStored(piece);
  if (piece.verdictOnly) {
    // Read into the worker's own buffer: a verdict holds no bytes while it waits.
    piece.code = SQX_OK;
    piece.proven = false;
    // A file that grew is read as it was listed; one that shrank proves nothing.
    std::vector<unsigned char>& raw = buffer_;
    const size_t length = static_cast<size_t>(piece.length);
    EnsureSize(raw, length);
    if (!platform::ReadFileRange(piece.host, piece.offset, raw.data(), length)) return;
    piece.rawCrc = libdeflate_crc32(0, raw.data(), length);
    piece.proven = ReuseChunk(piece, raw.data(), spare_);
    piece.chunkReused = false;
    if (raw.capacity() > kChunkSize) std::vector<unsigned char>().swap(raw);
    return;
  }
  piece.code = piece.whole ? ReadWhole(piece) : ReadChunk(piece);
  if (piece.code != SQX_OK || piece.whole) return;
  piece.rawCrc = libdeflate_crc32(0, piece.raw.data(), piece.raw.size());
  if (compression_ > 0) {
    if (piece.source && ReuseChunk(piece, piece.raw.data(), piece.data)) return;
    DeflateChunk(piece);
  }
}

bool PieceWorker::ReuseChunk(Piece& piece, const unsigned char* raw,
                             std::vector<unsigned char>& deflate) {
  if (!piece.source || earlier_ == nullptr) return false;
  const size_t index = static_cast<size_t>(piece.offset / kChunkSize);
  // Only a verdict needs the CRC of the stored bytes, for the copy that may follow it.
  piece.chunkReused =
      Reuser().ProvenChunk(*piece.source, index, raw, static_cast<size_t>(piece.length),
                           piece.rawCrc, piece.last, deflate,
                           piece.verdictOnly ? &piece.storedCrc : nullptr);
  if (!piece.chunkReused) deflate.clear();
  return piece.chunkReused;
}

void PieceWorker::CopyStored(Piece& piece) {
  const ChunkSource& source = *piece.source;
  piece.code = SQX_ERROR_ARCHIVE_DAMAGED;
  if (piece.index >= source.Count()) return;
  const size_t preamble = piece.index == 0 ? kAesSaltSize + kAesCheckSize : 0;
  const size_t length = source.lengths[piece.index];
  piece.data.resize(preamble + length);
  if (!Reuser().ReadArchive(source.dataOffset - preamble + source.starts[piece.index],
                            piece.data.data(), piece.data.size())) {
    return;
  }
  // The bytes copied must be the bytes proven: an earlier archive changed meanwhile fails
  // the backup rather than put what nobody checked into it.
  if (libdeflate_crc32(0, piece.data.data() + preamble, length) != piece.storedCrc) return;
  piece.rawCrc = libdeflate_crc32(0, piece.data.data(), piece.data.size());
  piece.code = SQX_OK;
}

int PieceWorker::ReadWhole(Piece& piece) {
  const size_t size = static_cast<size_t>(piece.length);
  std::vector<unsigned char>& buffer = buffer_;
  EnsureSize(buffer, size);
  const unsigned char* input = buffer.data();
  // Exactly the size listed: a file that grew is stored as it was when it was listed, one
  // that shrank cannot be stored whole.
  if (size > 0 && !platform::ReadFileRange(piece.host, 0, buffer.data(), size)) {
    return SQX_ERROR_SOURCE_UNREADABLE;
  }
  piece.encrypted = !password_.empty() && size > 0;
  const bool wantCrc = size > 0 && (!piece.encrypted || earlier_ != nullptr);
  const uint32_t crc = wantCrc ? libdeflate_crc32(0, input, size) : 0;
  if (!piece.encrypted) piece.crc = crc;
  if (earlier_ != nullptr && size > 0 && Reuse(piece, input, size, crc)) {
    if (buffer.capacity() > kChunkSize) std::vector<unsigned char>().swap(buffer);
    return SQX_OK;
  }

  // The data goes after the salt and password check when it is encrypted; a file that
  // does not shrink is stored as it is.
  const size_t start = piece.encrypted ? kAesSaltSize + kAesCheckSize : 0;
  piece.data.resize(start + size + (piece.encrypted ? kAesCodeSize : 0));
  size_t stored = 0;
  if (compression_ > 0 && size > 1) {
    stored = libdeflate_deflate_compress(compressor_, input, size, piece.data.data() + start,
                                         size - 1);
  }
  piece.deflated = stored > 0;
  if (!piece.deflated) {
    if (size > 0) std::memcpy(piece.data.data() + start, input, size);
    stored = size;
  }
  if (piece.encrypted) {
    EntryEncryptor encryptor(password_);
    std::memcpy(piece.data.data(), encryptor.Preamble().data(), start);
    encryptor.Encrypt(piece.data.data() + start, stored);
    const auto code = encryptor.Finish();
    std::memcpy(piece.data.data() + start + stored, code.data(), code.size());
    stored += kAesCodeSize;
  }
  piece.data.resize(start + stored);
  // Small files are many; their read buffer is kept for the next, a large one is not.
  if (buffer.capacity() > kChunkSize) std::vector<unsigned char>().swap(buffer);
  return SQX_OK;
}

bool PieceWorker::Reuse(Piece& piece, const unsigned char* input, size_t size, uint32_t crc) {
  Reuser();
  for (const DirectoryEntry* entry :
       earlier_->Candidates(size, crc, piece.encrypted, piece.fileName)) {
    if (reuser_->ProvenStoredData(*entry, password_, input, size, crc, piece.data)) {
      piece.deflated = entry->method == kDeflateMethod;
      piece.reused = true;
      return true;
    }
  }
  piece.data.clear();
  return false;
}

void PieceWorker::Prove(Piece& piece) {
  // A proof that cannot be made is no failure: the file is then compressed as usual.
  piece.code = SQX_OK;
  piece.proven = false;
  if (earlier_ == nullptr) return;
  const auto stopped = [&piece] { return piece.stop != nullptr && *piece.stop; };
  if (earlier_->ReadStored(
          *piece.earlierCopy,
          [&](const unsigned char*, size_t) { return stopped() ? SQX_ERROR_ABORTED : SQX_OK; },
          piece.storedCrc) != SQX_OK) {
    return;
  }
  bool proven = false;
  const int code = earlier_->ProveLarge(
      *piece.earlierCopy, password_, piece.host, piece.fileSize,
      [&](uint64_t) { return piece.stop != nullptr && *piece.stop ? SQX_ERROR_ABORTED : SQX_OK; },
      proven, piece.fileCrc);
  piece.proven = code == SQX_OK && proven;
}

int PieceWorker::ReadChunk(Piece& piece) {
  piece.raw.resize(static_cast<size_t>(piece.length));
  // A file that shrank since it was listed cannot be stored as listed.
  if (!platform::ReadFileRange(piece.host, piece.offset, piece.raw.data(), piece.raw.size())) {
    return SQX_ERROR_SOURCE_UNREADABLE;
  }
  return SQX_OK;
}

void PieceWorker::DeflateChunk(Piece& piece) {
  const size_t size = piece.raw.size();
  piece.data.resize(libdeflate_deflate_compress_bound(compressor_, size));
  const size_t produced = libdeflate_deflate_compress(compressor_, piece.raw.data(), size,
                                                      piece.data.data(), piece.data.size());
  piece.data.resize(produced);
  if (produced > 0 && (piece.last || MakeContinuable(piece.data, sink_))) return;
  // Never expected; stored blocks join as well, only larger.
  piece.data.clear();
  AppendStoredBlocks(piece.raw.data(), size, piece.last, piece.data);
}

} // namespace corvane::cvbzip
