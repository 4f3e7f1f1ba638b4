#pragma once

// The central directory of a ZIP archive, read for the library's own extraction. It takes
// only archives it can read entirely itself: one stream, entries stored or deflated,
// plain or encrypted with WinZip AES-256, names in UTF-8 (or plain ASCII), the directory
// where its end records say and nothing after them. For anything else (another method,
// the old PKWARE encryption, a directory that does not add up) it declines, and the
// caller reads the archive through libarchive, which knows more formats and reports the
// damage in its own way.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace corvane::cvbzip {

struct DirectoryEntry {
  enum class Kind { File, Folder, Other };

  std::string storedName;
  Kind kind = Kind::File;
  uint16_t method = 0;    // 0 stored or 8 deflated, of the data before encryption
  bool encrypted = false; // WinZip AES-256: salt, check, data and code
  bool checkCrc = true;   // false for AES entries that leave the CRC out (AE-2)
  uint32_t crc = 0;
  uint64_t compressedSize = 0; // the stored bytes, encryption included
  uint64_t size = 0;
  uint64_t headerOffset = 0; // of the local header, from the start of the stream
  // Another central record points at the same local header. Such records are damaged,
  // all of them: one header and one stream of data cannot be several files.
  bool sharedHeader = false;
  std::optional<std::time_t> modified;
};

struct ZipDirectory {
  std::vector<DirectoryEntry> entries;
  uint64_t directoryOffset = 0; // where entry data must end
};

// Reads the directory of the archive that lies length bytes from offset base of file.
// nullopt when the archive is not one this reader takes.
std::optional<ZipDirectory> ReadZipDirectory(std::FILE* file, uint64_t base, uint64_t length);

inline constexpr size_t kLocalHeaderSize = 30;

// Where an entry's data starts, from the available bytes at its offset (its local header
// and the name after it); nullopt when the header is damaged, names another file than the
// central record, is shared with another record, or the data would run past the
// directory. The central record is what every reader lists and extracts by; a local
// header that disagrees with it would make the archive mean two things.
std::optional<uint64_t> DataOffsetFrom(const unsigned char* header, size_t available,
                                       const ZipDirectory& directory, const DirectoryEntry& entry);

// Where an entry's data starts, from the local header at its offset; nullopt as for
// DataOffsetFrom, and when the header is missing.
std::optional<uint64_t> EntryDataOffset(std::FILE* file, uint64_t base,
                                        const ZipDirectory& directory, const DirectoryEntry& entry);

} // namespace corvane::cvbzip
