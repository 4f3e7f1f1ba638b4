#include "archive/cvbzip/entry_piece.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/winzip_aes.h"

namespace corvane::cvbzip {
namespace {

// libdeflate's levels for the compression codes 1 (fastest) to 5 (smallest); 6 is about
// zlib's usual level in size and several times its speed.
constexpr int kWholeLevels[] = {1, 4, 6, 8, 10};
// ISA-L has levels 0 to 3; 3 gives the smallest output.
constexpr int kChunkLevels[] = {1, 2, 3, 3, 3};
constexpr size_t kLevelBufferSizes[] = {ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT,
                                        ISAL_DEF_LVL3_DEFAULT, ISAL_DEF_LVL3_DEFAULT,
                                        ISAL_DEF_LVL3_DEFAULT};

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Reads exactly size bytes from offset: a file that grows is stored as it was when it was
// listed, one that shrinks cannot be stored whole.
bool ReadAt(std::FILE* file, uint64_t offset, unsigned char* out, size_t size) {
  if (offset > 0 && std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, size, file) == size;
}

} // namespace

PieceWorker::PieceWorker(int compression, std::string password)
    : compression_(compression), password_(std::move(password)) {
  if (compression_ == 0) return;
  whole_ = libdeflate_alloc_compressor(kWholeLevels[compression_ - 1]);
  if (whole_ == nullptr) throw std::bad_alloc();
  stream_ = std::make_unique<isal_zstream>();
  levelBuffer_.resize(kLevelBufferSizes[compression_ - 1]);
}

PieceWorker::~PieceWorker() {
  libdeflate_free_compressor(whole_);
}

void PieceWorker::Run(Piece& piece) {
  std::vector<unsigned char> dictionary;
  piece.code = piece.whole ? ReadWhole(piece) : ReadChunk(piece, dictionary);
  if (piece.code != SQX_OK || piece.whole) return;
  if (compression_ > 0) DeflateChunk(dictionary, piece);
}

int PieceWorker::ReadWhole(Piece& piece) {
  const size_t size = static_cast<size_t>(piece.length);
  std::vector<unsigned char>& input = buffer_;
  input.resize(size);
  if (size > 0) {
    File file(std::fopen(piece.host.c_str(), "rb"));
    if (!file || !ReadAt(file.get(), 0, input.data(), size)) return SQX_ERROR_SOURCE_UNREADABLE;
  }
  piece.encrypted = !password_.empty() && size > 0;
  if (!piece.encrypted) piece.crc = libdeflate_crc32(0, input.data(), size);

  // The data goes after the salt and password check when it is encrypted; a file that
  // does not shrink is stored as it is.
  const size_t start = piece.encrypted ? kAesSaltSize + kAesCheckSize : 0;
  piece.data.resize(start + size + (piece.encrypted ? kAesCodeSize : 0));
  size_t stored = 0;
  if (compression_ > 0 && size > 1) {
    stored = libdeflate_deflate_compress(whole_, input.data(), size, piece.data.data() + start,
                                         size - 1);
  }
  piece.deflated = stored > 0;
  if (!piece.deflated) {
    std::memcpy(piece.data.data() + start, input.data(), size);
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
  if (input.capacity() > kChunkSize) std::vector<unsigned char>().swap(input);
  return SQX_OK;
}

int PieceWorker::ReadChunk(Piece& piece, std::vector<unsigned char>& dictionary) {
  // The dictionary is the end of the previous chunk, read again here so that chunks need
  // nothing from each other and run on any thread in any order.
  const size_t before =
      compression_ > 0 ? static_cast<size_t>(std::min<uint64_t>(piece.offset, kDictionarySize)) : 0;
  File file(std::fopen(piece.host.c_str(), "rb"));
  if (!file) return SQX_ERROR_SOURCE_UNREADABLE;
  dictionary.resize(before);
  piece.raw.resize(static_cast<size_t>(piece.length));
  if (!ReadAt(file.get(), piece.offset - before, dictionary.data(), before) ||
      std::fread(piece.raw.data(), 1, piece.raw.size(), file.get()) != piece.raw.size()) {
    return SQX_ERROR_SOURCE_UNREADABLE;
  }
  return SQX_OK;
}

void PieceWorker::DeflateChunk(const std::vector<unsigned char>& dictionary, Piece& piece) {
  isal_zstream& stream = *stream_;
  isal_deflate_init(&stream);
  stream.level = static_cast<uint32_t>(kChunkLevels[compression_ - 1]);
  stream.level_buf = levelBuffer_.data();
  stream.level_buf_size = static_cast<uint32_t>(levelBuffer_.size());
  stream.gzip_flag = IGZIP_DEFLATE;
  stream.flush = piece.last ? NO_FLUSH : SYNC_FLUSH;
  stream.end_of_stream = piece.last ? 1 : 0;
  if (!dictionary.empty()) {
    isal_deflate_set_dict(&stream, const_cast<uint8_t*>(dictionary.data()),
                          static_cast<uint32_t>(dictionary.size()));
  }
  stream.next_in = piece.raw.data();
  stream.avail_in = static_cast<uint32_t>(piece.raw.size());
  // Deflate may grow data that does not compress by a little; the buffer grows if need be.
  piece.data.resize(piece.raw.size() + piece.raw.size() / 64 + ISAL_DEF_MAX_HDR_SIZE + 64);
  size_t produced = 0;
  for (;;) {
    stream.next_out = piece.data.data() + produced;
    stream.avail_out = static_cast<uint32_t>(piece.data.size() - produced);
    if (isal_deflate(&stream) != COMP_OK) {
      piece.code = SQX_ERROR_INTERNAL;
      return;
    }
    produced = piece.data.size() - stream.avail_out;
    const bool finished = piece.last ? stream.internal_state.state == ZSTATE_END
                                     : stream.avail_in == 0 && stream.avail_out > 0;
    if (finished) break;
    piece.data.resize(piece.data.size() * 2);
  }
  piece.data.resize(produced);
}

} // namespace corvane::cvbzip
