#pragma once

// The central directory of a ZIP archive, read for the library's own extraction. It takes
// archives of one stream whose directory lies where its end records say; for anything
// else (a set of disks, an encrypted directory, end records that do not add up) it
// declines, and the caller reads the archive through libarchive, which reports the damage
// in its own way.
//
// Each entry says who can read its data: the library itself (stored or deflated, plain or
// with WinZip AES-256), libarchive (the other methods and encryptions it decodes), or
// nobody here (PKWARE's strong encryption, encryption over a method other than store and
// deflate, methods neither reader knows). A record that cannot be read is kept as a
// damaged entry, named as far as its bytes allow, and reading goes on at the next record
// signature, so that one damaged record does not hide the sound entries after it.
//
// Names are UTF-8 whatever the archive stored: a name not marked as UTF-8 is the Unicode
// name a writer added beside it (when that belongs to this very name), or else decoded
// from the code page it is in.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cvbzip {

struct DirectoryEntry {
  enum class Kind { File, Folder, Other };
  // Who decodes the entry's data.
  enum class Reader { Own, Libarchive, Nobody };

  std::string storedName; // UTF-8
  // The name's bytes as the records hold them, which the local header must repeat.
  std::string rawName;
  // False for a damaged record whose name could not be read.
  bool nameKnown = true;
  size_t position = 0; // of the record in the directory, from 1
  Reader reader = Reader::Own;
  // For Reader::Nobody: SQX_ERROR_ARCHIVE_DAMAGED for a record that cannot be read,
  // SQX_ERROR_UNSUPPORTED_ARCHIVE for a method or encryption no reader here decodes.
  int failure = 0;
  // How the data is encrypted: not at all, with the old PKWARE cipher, with WinZip AES,
  // or with PKWARE's strong encryption.
  enum class Cipher { None, ZipCrypto, Aes, Strong };
  Cipher cipher = Cipher::None;
  Kind kind = Kind::File;
  // The compression of the data before encryption; for the library's own reading 0
  // stored or 8 deflated.
  uint16_t method = 0;
  // Encrypted as cipher says; the library's own reader decrypts WinZip AES-256 (salt,
  // check, data and code) only.
  bool encrypted = false;
  bool checkCrc = true; // false for AES entries that leave the CRC out (AE-2)
  uint32_t crc = 0;
  uint64_t compressedSize = 0; // the stored bytes, encryption included
  uint64_t size = 0;
  uint64_t headerOffset = 0; // of the local header, from the start of the stream
  // Another central record points at the same local header. Such records are damaged,
  // all of them: one header and one stream of data cannot be several files.
  bool sharedHeader = false;
  std::optional<std::time_t> modified;
  // The data of the central record's chunk-record field (zip::kExtraChunks) as stored,
  // unchecked; empty when there is none. Only the writer's reuse of its chunks reads it.
  std::string chunkRecords;
};

struct ZipDirectory {
  std::vector<DirectoryEntry> entries;
  uint64_t directoryOffset = 0; // where entry data must end
  // Some entry's data only libarchive decodes.
  bool needsLibarchive = false;
  // For a directory with damaged records: its sound records and an end record for them,
  // to be read in place of the directory by libarchive, which reads no further than a
  // damaged record. Empty when no record is damaged, or when the sound ones need the
  // zip64 end records.
  std::string mendedDirectory;
};

// The code page that names not marked as UTF-8 are in, asked for only when such a name
// turns up: finding it reads the environment's registry. Empty: 437.
using CodePageSource = std::function<unsigned()>;

// Reads the directory of the archive that lies length bytes from offset base of file.
// nullopt when the archive is not one this reader takes.
std::optional<ZipDirectory> ReadZipDirectory(std::FILE* file, uint64_t base, uint64_t length,
                                             const CodePageSource& codePage = {});

// A name stored without the UTF-8 mark, as UTF-8: decoded from codePage, or from code
// page 437 when it is no text in that one. Never the raw bytes, which would make names
// no Windows program wrote and could split a name at a byte that is no separator.
std::string NameFromCodePage(std::string_view raw, unsigned codePage);

// What an entry that no reader here decodes uses, for the message that names it
// ("bzip2, AES encryption", "strong encryption").
std::string MethodDescription(const DirectoryEntry& entry);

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
