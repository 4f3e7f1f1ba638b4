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
};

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
  struct Written {
    ZipEntry entry;
    uint64_t headerOffset = 0;
  };

  int Put(const std::vector<unsigned char>& bytes);

  VolumeWriter& volumes_;
  uint64_t offset_ = 0;
  std::vector<Written> entries_;
};

} // namespace corvane::cvbzip
