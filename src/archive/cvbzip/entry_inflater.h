#pragma once

// Reading the data of one entry of an archive whose directory the library read itself:
// found through its local header, decrypted (WinZip AES-256, password check and
// authentication code), inflated and checked against its CRC and size.
//
// An entry up to kWholeEntryLimit is read and inflated in one piece, with libdeflate's
// whole-buffer decompressor, which is several times as fast as zlib; that is what the
// inflation pool's workers do ahead of the calling thread. A larger entry is streamed
// through zlib's inflate in slices, so that memory stays small whatever its size, unless
// its stream falls into pieces that inflate on their own (large_entry_pieces.h).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/cvbzip/file_bytes.h"
#include "archive/cvbzip/zip_directory.h"

struct libdeflate_decompressor;

namespace corvane::cvbzip {

inline constexpr uint64_t kWholeEntryLimit = 4 << 20;

// Where the archive's data lies: length bytes from base of one file.
struct ArchiveStream {
  std::filesystem::path path;
  uint64_t base = 0;
  uint64_t length = 0;
};

// True when the entry is read whole rather than streamed. Both sizes count: a damaged
// directory may claim a small size for a large stored entry, or the other way round.
bool ReadsWhole(const DirectoryEntry& entry);

// The tools of one thread. Not thread-safe: one per thread.
class EntryInflater {
public:
  EntryInflater(const ArchiveStream& stream, const ZipDirectory& directory);
  EntryInflater(const EntryInflater&) = delete;
  EntryInflater& operator=(const EntryInflater&) = delete;
  ~EntryInflater();

  // Each call returns a result code: SQX_OK when the data is whole and checked. password
  // is used for encrypted entries only; an empty one never matches.

  // The entry's data into bytes (replaced).
  int ReadWhole(const DirectoryEntry& entry, const std::string& password, FileBytes& bytes);
  // The entry's data in slices, in order, to sink; a code other than SQX_OK from the sink
  // ends the read with that code. The data is only known to be whole once the call
  // returns SQX_OK. A restore reads past bytes that follow the end of a deflate stream, as
  // other readers do; with `exact`, such bytes make the entry damaged, for a caller that
  // copies the stored bytes and must know that every one of them was read.
  using Sink = std::function<int(const char* data, size_t size)>;
  int Stream(const DirectoryEntry& entry, const std::string& password, const Sink& sink,
             bool exact = false);

  // Where the entry's stored data starts, from its local header; nullopt when the header
  // is missing or damaged.
  std::optional<uint64_t> DataStart(const DirectoryEntry& entry);
  // size bytes of the archive's data from offset; a result code.
  int ReadStored(uint64_t offset, size_t size, unsigned char* into);
  // Inflates input, a whole raw deflate stream, into bytes (replaced) when it ends with
  // its last byte and gives no more than limit bytes; crc is then their CRC-32. Any other
  // input fails with SQX_ERROR_ARCHIVE_DAMAGED.
  int InflatePiece(const FileBytes& input, size_t limit, FileBytes& bytes, uint32_t& crc);

private:
  libdeflate_decompressor* Decompressor();

  const ArchiveStream& stream_;
  const ZipDirectory& directory_;
  std::FILE* file_ = nullptr;
  int openError_ = 0;
  libdeflate_decompressor* decompressor_ = nullptr;
  std::vector<unsigned char, UninitialisedAllocator<unsigned char>> input_;
};

} // namespace corvane::cvbzip
