#pragma once

// The records of a ZIP file, written front to back into a volume stream that never seeks:
// a local header before each entry's data, a data descriptor after the data of an entry
// whose sizes were not known when its header was written, and the central directory with
// its end records once every entry is in.
//
// Names are UTF-8 (flag bit 11). Each entry carries its modification time twice, as the
// DOS time of the format and as a Unix time in an extended-timestamp field, so that
// readers restore it without a time zone guess. zip64 fields are written only where a
// size, an offset or the entry count needs them, so that small archives stay readable by
// any ZIP tool.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace corvane::cvbzip {

class VolumeWriter;

inline constexpr uint16_t kMethodStore = 0;
inline constexpr uint16_t kMethodDeflate = 8;

struct ZipEntry {
  std::string storedName; // "Mail/Inbox.mbx"
  std::time_t modified = 0;
  uint16_t method = kMethodStore; // of the data before encryption
  bool encrypted = false;         // WinZip AES-256; the data then holds salt and code too
  // Known before the data only when the whole entry was prepared at once; otherwise the
  // header says "sizes follow" and EndEntry writes a data descriptor.
  bool sizesKnown = true;
  // For an entry whose sizes follow: whether they may pass 4 GiB, decided up front.
  bool large = false;
  uint32_t crc = 0;            // 0 for encrypted entries, which their authentication code protects
  uint64_t compressedSize = 0; // the bytes of data written, encryption included
  uint64_t size = 0;
  // An entry written in chunks of 1 << chunkShift file bytes, each deflated on its own:
  // the bytes each chunk takes of the data before encryption and, for plain entries, the
  // CRC-32 of its file bytes. Written to the central record as the chunk-record field.
  unsigned chunkShift = 0;
  std::vector<uint32_t> chunkLengths;
  std::vector<uint32_t> chunkCrcs; // empty, or one per chunk
};

// The chunk-record field (ID zip::kExtraChunks, 0x4376), in the central record only:
//   1 byte   version, 1
//   1 byte   flags: bit 0 set when the CRC-32 of each chunk follows the lengths
//   1 byte   the chunk size as a power of two (20: 1 MiB); every chunk but the last
//            holds that many file bytes
//   4 bytes  the number of chunks N
//   N × 4    each chunk's length in the entry's data before encryption; chunk k starts
//            at the sum of the lengths before it (after the salt and password check of
//            an encrypted entry)
//   N × 4    when flagged: the CRC-32 of each chunk's file bytes
// Encrypted entries leave the CRCs out, as AE-2 leaves out the entry's CRC. An entry whose
// records would not fit the 64 KiB of a record's extra fields has none.
std::vector<unsigned char> ChunkRecordField(const ZipEntry& entry);

class ZipStreamWriter {
public:
  explicit ZipStreamWriter(VolumeWriter& volumes) : volumes_(volumes) {}

  // Each call returns a result code; after a failure nothing more should be written.
  int BeginEntry(const ZipEntry& entry);
  int WriteData(const void* data, size_t size);
  // Ends the entry begun last; for an entry whose sizes follow, entry holds them now.
  int EndEntry(const ZipEntry& entry);
  // Writes the central directory and the end records.
  int Finish();

private:
  // What the central record of the entry begun last needs besides the entry itself.
  struct Begun {
    uint64_t headerOffset = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
  };

  // One of the vectors below, emptied: records are put together in them, and they keep
  // their room from one record to the next.
  static std::vector<unsigned char>& Scratch(std::vector<unsigned char>& bytes);

  VolumeWriter& volumes_;
  uint64_t offset_ = 0;
  Begun begun_;
  // The central directory, each entry's record added as the entry ends: it is written
  // whole at the end, and tens of thousands of entries need no record kept of each.
  std::vector<unsigned char> central_;
  uint64_t count_ = 0;
  std::vector<unsigned char> header_;
  std::vector<unsigned char> extra_;
};

} // namespace corvane::cvbzip
