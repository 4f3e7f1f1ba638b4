/*
 * Turns one archive entry's stored bytes into checked plain data, either in one buffer (ReadWhole)
 * or slice by slice through a callback (Stream). ReadsWhole tells the two apart: ReadWhole refuses
 * an entry it rejects, Stream has no such limit. Both find the data through the local header,
 * decrypt it in place in input_, inflate it unless it is stored, and check size and CRC.
 * InflatePiece works on bytes its caller already holds and shares only the decompressor with
 * ReadWhole.
 */
#include "archive/cvbzip/entry_inflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/library_support.h"
#include "archive/cvbzip/winzip_aes.h"

namespace corvane::cvbzip {
namespace {

constexpr uint16_t kMethodStore = 0;
constexpr size_t kSliceSize = 256 << 10;
constexpr size_t kPreambleSize = kAesSaltSize + kAesCheckSize;
// Deflate never grows data by more than its stored blocks' headers, a few bytes per
// 64 KiB: an entry whose stored size is far beyond that is damaged or not deflate.
constexpr uint64_t kWholeStoredLimit = kWholeEntryLimit + (kWholeEntryLimit >> 4) + kAesOverhead;

// zlib's raw inflate, ended with the stream.
class RawInflate {
public:
  // Negative window bits select raw deflate, which has no zlib header or trailer.
  RawInflate() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  // zlib's internal state refers back to the z_stream it was set up with, so a copy would not
  // work.
  RawInflate(const RawInflate&) = delete;
  RawInflate& operator=(const RawInflate&) = delete;
  ~RawInflate() {
    if (ready_) inflateEnd(&stream_);
  }
  bool Ready() const { return ready_; }
  z_stream& Get() { return stream_; }

private:
  z_stream stream_{};
  bool ready_ = false;
};

} // namespace

bool ReadsWhole(const DirectoryEntry& entry) {
  // The second limit is 4 MiB plus a sixteenth (4,194,304 + 262,144 = 4,456,448 bytes) plus
  // kAesOverhead.
  return entry.size <= kWholeEntryLimit && entry.compressedSize <= kWholeStoredLimit;
}

// Both arguments are kept as references and must outlive this object. A failed open is not
// reported here; ReadWhole and Stream return it later from openError_.
EntryInflater::EntryInflater(const ArchiveStream& stream, const ZipDirectory& directory)
    : stream_(stream), directory_(directory) {
  file_ = std::fopen(stream.path.c_str(), "rb");
  if (file_ == nullptr) {
    openError_ = errno;
  } else {
    // Reads are of whole entries or large slices, and go where they are needed at once.
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
}

EntryInflater::~EntryInflater() {
  if (file_ != nullptr) std::fclose(file_);
  if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
}

int EntryInflater::ReadStored(uint64_t offset, size_t size, unsigned char* into) {
  if (std::fseek(file_, static_cast<long>(stream_.base + offset), SEEK_SET) != 0 ||
      std::fread(into, 1, size, file_) != size) {
    // The directory said these bytes are there: the file shrank or cannot be read.
    return CodeFromErrno(std::ferror(file_) ? errno : 0, SQX_ERROR_IO);
  }
  return SQX_OK;
}

int EntryInflater::ReadWhole(const DirectoryEntry& entry, const std::string& password,
                             FileBytes& bytes) {
  bytes.clear();
  if (file_ == nullptr) return CodeFromErrno(openError_, SQX_ERROR_IO);
  if (!ReadsWhole(entry)) return SQX_ERROR_INTERNAL;
  // The local header and the data after it in one read, as long as the header's name and
  // extra fields are no longer than the directory's name and a little more.
  const size_t stored = static_cast<size_t>(entry.compressedSize);
  const uint64_t room = directory_.directoryOffset - entry.headerOffset;
  if (room < kLocalHeaderSize) return SQX_ERROR_ARCHIVE_DAMAGED;
  // With a 20-byte name and 1,000 stored bytes this is kLocalHeaderSize + 1,532, capped so that
  // the read stops at the directory.
  const size_t guess = static_cast<size_t>(
      std::min<uint64_t>(room, kLocalHeaderSize + entry.storedName.size() + 512 + stored));
  input_.resize(guess);
  if (const int code = ReadStored(entry.headerOffset, guess, input_.data()); code != SQX_OK) {
    return code;
  }
  const auto offset = DataOffsetFrom(input_.data(), guess, directory_, entry);
  if (!offset) return SQX_ERROR_ARCHIVE_DAMAGED;
  const size_t skip = static_cast<size_t>(*offset - entry.headerOffset);
  // The data stays where the first read put it when it came along whole.
  size_t start = skip;
  // A local header with the same name but a 600-byte extra field overshoots an uncapped guess by
  // 88 bytes; the data is then read again on its own, over the header.
  if (skip + stored > guess) {
    start = 0;
    input_.resize(stored);
    if (const int code = ReadStored(*offset, stored, input_.data()); code != SQX_OK) return code;
  }

  // Taken only now, because the resize above may have moved the buffer.
  unsigned char* const raw = input_.data() + start;
  const unsigned char* data = raw;
  size_t dataSize = stored;
  if (entry.encrypted) {
    // Keeps the subtraction below from wrapping around.
    if (stored < kAesOverhead) return SQX_ERROR_ARCHIVE_DAMAGED;
    EntryDecryptor decryptor(password, raw);
    // The check value is short, so a wrong password can match by chance; it then fails at the
    // authentication code and comes back as SQX_ERROR_CRC_MISMATCH.
    if (!decryptor.PasswordMatches()) return SQX_ERROR_WRONG_PASSWORD;
    dataSize = stored - kAesOverhead;
    decryptor.Decrypt(raw + kPreambleSize, dataSize);
    // The code follows the encrypted data and is checked before anything is inflated.
    if (!decryptor.Authentic(raw + kPreambleSize + dataSize)) {
      return SQX_ERROR_CRC_MISMATCH;
    }
    data += kPreambleSize;
  }

  const size_t size = static_cast<size_t>(entry.size);
  bytes.resize(size);
  if (entry.method == kMethodStore) {
    if (dataSize != size) return SQX_ERROR_ARCHIVE_DAMAGED;
    if (size > 0) std::memcpy(bytes.data(), data, size);
  } else {
    if (Decompressor() == nullptr) return SQX_ERROR_INTERNAL;
    char empty = 0;
    size_t produced = 0;
    // The null argument leaves the consumed length unasked, so bytes after the stream's end pass.
    // Asking for produced makes short output a success to libdeflate, hence the comparison with
    // size.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor_, data, dataSize, size > 0 ? bytes.data() : &empty, size, nullptr, &produced);
    if (result != LIBDEFLATE_SUCCESS || produced != size) return SQX_ERROR_ARCHIVE_DAMAGED;
  }
  if (entry.checkCrc && libdeflate_crc32(0, bytes.data(), size) != entry.crc) {
    return SQX_ERROR_CRC_MISMATCH;
  }
  return SQX_OK;
}

libdeflate_decompressor* EntryInflater::Decompressor() {
  // Made on first use and kept for later entries; it stays null when allocation fails, which
  // callers must test.
  if (decompressor_ == nullptr) decompressor_ = libdeflate_alloc_decompressor();
  return decompressor_;
}

std::optional<uint64_t> EntryInflater::DataStart(const DirectoryEntry& entry) {
  if (file_ == nullptr) return std::nullopt;
  return EntryDataOffset(file_, stream_.base, directory_, entry);
}

int EntryInflater::InflatePiece(const FileBytes& input, size_t limit, FileBytes& bytes,
                                uint32_t& crc) {
  if (Decompressor() == nullptr) return SQX_ERROR_INTERNAL;
  bytes.resize(limit);
  size_t consumed = 0;
  size_t produced = 0;
  const libdeflate_result result = libdeflate_deflate_decompress_ex(
      decompressor_, input.data(), input.size(), bytes.data(), bytes.size(), &consumed, &produced);
  // A stream that ends after 900 of 904 input bytes is refused here.
  if (result != LIBDEFLATE_SUCCESS || consumed != input.size()) {
    bytes.clear();
    return SQX_ERROR_ARCHIVE_DAMAGED;
  }
  bytes.resize(produced);
  crc = libdeflate_crc32(0, bytes.data(), produced);
  return SQX_OK;
}

int EntryInflater::Stream(const DirectoryEntry& entry, const std::string& password,
                          const Sink& sink, bool exact) {
  if (file_ == nullptr) return CodeFromErrno(openError_, SQX_ERROR_IO);
  const auto offset = EntryDataOffset(file_, stream_.base, directory_, entry);
  if (!offset) return SQX_ERROR_ARCHIVE_DAMAGED;
  uint64_t position = *offset;
  uint64_t left = entry.compressedSize;

  std::optional<EntryDecryptor> decryptor;
  if (entry.encrypted) {
    if (left < kAesOverhead) return SQX_ERROR_ARCHIVE_DAMAGED;
    unsigned char preamble[kPreambleSize];
    if (const int code = ReadStored(position, sizeof preamble, preamble); code != SQX_OK) {
      return code;
    }
    decryptor.emplace(password, preamble);
    if (!decryptor->PasswordMatches()) return SQX_ERROR_WRONG_PASSWORD;
    position += kPreambleSize;
    // left now covers the encrypted data alone, so the loop ends with position at the
    // authentication code.
    left -= kAesOverhead;
  }

  RawInflate inflater;
  const bool deflated = entry.method != kMethodStore;
  if (deflated && !inflater.Ready()) return SQX_ERROR_INTERNAL;
  z_stream& z = inflater.Get();
  std::vector<unsigned char> output(deflated ? kSliceSize : 0);
  input_.resize(kSliceSize);
  uint32_t crc = 0;
  uint64_t produced = 0;
  // Stored data has no end marker, so it counts as ended from the start.
  bool ended = !deflated;
  bool trailing = false;

  // The total is checked before the sink is called, so the sink never receives more than
  // entry.size bytes.
  auto deliver = [&](const unsigned char* data, size_t size) {
    produced += size;
    if (produced > entry.size) return SQX_ERROR_ARCHIVE_DAMAGED;
    crc = libdeflate_crc32(crc, data, size);
    return sink(reinterpret_cast<const char*>(data), size);
  };

  while (left > 0) {
    // 600 KiB is read as 256, 256 and 88 KiB.
    const size_t slice = static_cast<size_t>(std::min<uint64_t>(left, kSliceSize));
    if (const int code = ReadStored(position, slice, input_.data()); code != SQX_OK) return code;
    position += slice;
    left -= slice;
    if (decryptor) decryptor->Decrypt(input_.data(), slice);
    if (!deflated) {
      // The sink sees input_ itself here, so it must not start another read on this object.
      if (const int code = deliver(input_.data(), slice); code != SQX_OK) return code;
      continue;
    }
    // Bytes after the end of the deflate stream are ignored, but still authenticated.
    if (ended) {
      trailing = true;
      continue;
    }
    z.next_in = input_.data();
    z.avail_in = static_cast<uInt>(slice);
    do {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        return SQX_ERROR_ARCHIVE_DAMAGED;
      }
      const size_t made = output.size() - z.avail_out;
      if (made > 0) {
        if (const int code = deliver(output.data(), made); code != SQX_OK) return code;
      }
      // Happens when the previous call filled output exactly and used up the input; the next slice
      // is needed.
      if (status == Z_BUF_ERROR && made == 0) break;
    } while (!ended && (z.avail_out == 0 || z.avail_in > 0));
    if (ended && z.avail_in > 0) trailing = true;
  }

  if (decryptor) {
    unsigned char code[kAesCodeSize];
    if (const int failure = ReadStored(position, sizeof code, code); failure != SQX_OK) {
      return failure;
    }
    // The sink already has all the data by now, so a failure here must make the caller discard it.
    if (!decryptor->Authentic(code)) return SQX_ERROR_CRC_MISMATCH;
  }
  // A stream cut short leaves ended false, even if the bytes produced so far add up to entry.size.
  if (!ended || produced != entry.size || (exact && trailing)) return SQX_ERROR_ARCHIVE_DAMAGED;
  if (entry.checkCrc && crc != entry.crc) return SQX_ERROR_CRC_MISMATCH;
  return SQX_OK;
}

} // namespace corvane::cvbzip
