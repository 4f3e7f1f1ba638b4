/*
 * Decides whether a ZIP's central directory can be read directly and turns it into entries; one
 * doubtful record gives up the whole archive. ReadZipDirectory works backwards: it finds the end
 * record in the tail of the stream, lets a zip64 end record replace its numbers, checks that
 * directory and end records meet, then parses the records through ReadRecord and ReadExtras.
 * DataOffsetFrom and EntryDataOffset run later on an entry of that result and rely on its limits,
 * above all that headerOffset is not past directoryOffset. Offsets count from base, which is added
 * only when reading the file.
 */
#include "archive/cvbzip/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "archive/cvbzip/zip_format.h"

namespace corvane::cvbzip {
namespace {

using namespace zip;

// Sizes of the fixed parts, signature included; names, extra fields and comments come on top.
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
// The end record and the longest comment it may have.
constexpr size_t kEndSearch = kEndSize + 0xffff;

constexpr uint16_t kFlagStrongEncryption = 1 << 6;
constexpr uint16_t kFlagMaskedDirectory = 1 << 13;

constexpr uint16_t kMethodStore = 0;
constexpr uint16_t kMethodDeflate = 8;

constexpr uint16_t kExtraNtfs = 0x000a;
constexpr uint16_t kExtraUnicodePath = 0x7075;

constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostDos = 0;
// File types in octal, as Unix keeps them in the upper bits of a mode.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeRegular = 0100000;
constexpr uint32_t kTypeFolder = 0040000;
constexpr uint32_t kDosFolder = 0x10;

// Little-endian fields of a record in memory, with a bounds check on every read.
class Fields {
public:
  Fields(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  // Written as a subtraction because offset + count could wrap around; the first test keeps size_
  // - offset from going below zero.
  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  // Does not test the range itself, so the caller must have established it with Has or by the size
  // of the buffer. Bytes are taken from the last to the first, which makes the first the lowest:
  // 50 4b gives 0x4b50.
  uint64_t Get(size_t offset, size_t count) const {
    uint64_t value = 0;
    for (size_t i = count; i-- > 0;)
      value = (value << 8) | data_[offset + i];
    return value;
  }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Get(offset, 2)); }
  uint32_t U32(size_t offset) const { return static_cast<uint32_t>(Get(offset, 4)); }
  uint64_t U64(size_t offset) const { return Get(offset, 8); }
  const unsigned char* At(size_t offset) const { return data_ + offset; }

private:
  const unsigned char* data_;
  size_t size_;
};

bool ReadAt(std::FILE* file, uint64_t offset, void* buffer, size_t size) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  // A short read counts as a failure, so a buffer is used only when it was filled completely.
  return std::fread(buffer, 1, size, file) == size;
}

// The DOS date and time of a record, as local time.
std::optional<std::time_t> FromDosTime(uint16_t time, uint16_t date) {
  // Date 0x5a6e gives year 45 + 80 = 125 (2025), month 3 - 1 = 2 (March) and day 14; time 0x6daf
  // gives 13:45 and 15 * 2 = 30 seconds.
  std::tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 0xf) - 1;
  local.tm_mday = date & 0x1f;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3f;
  local.tm_sec = (time & 0x1f) * 2;
  // Leaves it to mktime to find out whether daylight saving time applied on that date.
  local.tm_isdst = -1;
  const std::time_t result = std::mktime(&local);
  if (result == static_cast<std::time_t>(-1)) return std::nullopt;
  return result;
}

// Windows' file times count 100 ns steps from 1601.
constexpr uint64_t kFileTimeToUnix = 11644473600ull;

// What ReadExtras finds apart from the zip64 numbers, which go straight into the entry. modified
// stays empty when no block holds a time, and ReadRecord then falls back to the DOS time.
struct ExtraFields {
  bool aes = false;
  uint16_t aesVersion = 0;
  unsigned aesStrength = 0;
  uint16_t aesMethod = 0;
  bool unicodePath = false;
  std::optional<std::time_t> modified;
};

// The extra fields of a directory record: zip64 sizes and offset replace the saturated
// ones, in the order the format gives. False when a field does not fit its block.
bool ReadExtras(const Fields& extra, size_t size, DirectoryEntry& entry, bool wideSize,
                bool wideCompressed, bool wideOffset, ExtraFields& found) {
  size_t at = 0;
  bool zip64Seen = false;
  // at never passes size, so the subtraction below cannot wrap. Fewer than four bytes left over
  // cannot hold a block header and are ignored.
  while (at + 4 <= size) {
    const uint16_t id = extra.U16(at);
    const size_t length = extra.U16(at + 2);
    at += 4;
    if (length > size - at) return false;
    const Fields field(extra.At(at), length);
    switch (id) {
    case kExtraZip64: {
      zip64Seen = true;
      size_t next = 0;
      for (auto [wide, value] :
           {std::pair{wideSize, &entry.size}, std::pair{wideCompressed, &entry.compressedSize},
            std::pair{wideOffset, &entry.headerOffset}}) {
        // Only saturated values are present in the block, packed without gaps. With just the
        // offset saturated, it sits at byte 0 and not at byte 16. The flags are copies taken
        // before the call, so replacing a value does not change them.
        if (!wide) continue;
        if (!field.Has(next, 8)) return false;
        *value = field.U64(next);
        next += 8;
      }
      break;
    }
    case kExtraTimestamp:
      // Bit 0 of the first byte says that a modification time follows, as signed 32-bit Unix
      // seconds. This assignment is unconditional while the NTFS one needs an empty field, so this
      // time wins in whichever order the blocks come.
      if (field.Has(0, 5) && (field.Get(0, 1) & 1) != 0) {
        found.modified = static_cast<std::time_t>(static_cast<int32_t>(field.U32(1)));
      }
      break;
    case kExtraNtfs:
      // Reserved bytes, then tagged blocks; tag 1 holds the modification time first.
      for (size_t tag = 4; field.Has(tag, 4);) {
        const uint16_t number = field.U16(tag);
        const size_t tagLength = field.U16(tag + 2);
        if (number == 1 && tagLength >= 8 && field.Has(tag + 4, 8) && !found.modified) {
          const uint64_t ticks = field.U64(tag + 4);
          // Converts to a signed type before subtracting, so that times before 1970 come out
          // negative. 116444736000000000 ticks make 11644473600 seconds, which is Unix time 0.
          found.modified = static_cast<std::time_t>(ticks / 10'000'000) -
                           static_cast<std::time_t>(kFileTimeToUnix);
        }
        // Moves on by at least the four bytes of the tag header, so the loop ends even when
        // tagLength is 0.
        tag += 4 + tagLength;
      }
      break;
    case kExtraAes:
      // Seven bytes: version, the letters AE, key strength, and the compression method that the
      // record itself replaces with 99.
      if (!field.Has(0, 7) || field.Get(2, 1) != 'A' || field.Get(3, 1) != 'E') return false;
      found.aes = true;
      found.aesVersion = field.U16(0);
      found.aesStrength = static_cast<unsigned>(field.Get(4, 1));
      found.aesMethod = field.U16(5);
      break;
    case kExtraUnicodePath:
      found.unicodePath = true;
      break;
    default:
      break;
    }
    at += length;
  }
  // A saturated value without a zip64 block has no known real value, so the record is refused.
  return zip64Seen || !(wideSize || wideCompressed || wideOffset);
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// comparison.
bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One directory record at the start of record; its length through used.
bool ReadRecord(const Fields& record, DirectoryEntry& entry, size_t& used) {
  if (!record.Has(0, kCentralHeaderSize) || record.U32(0) != kCentralHeader) return false;
  // The upper byte names the system that wrote the record and decides below how the attributes are
  // read: 0x0314 gives 3, Unix.
  const unsigned host = record.U16(4) >> 8;
  const uint16_t flags = record.U16(8);
  const uint16_t method = record.U16(10);
  const size_t nameLength = record.U16(28);
  const size_t extraLength = record.U16(30);
  const size_t commentLength = record.U16(32);
  // A name of 5 bytes with 9 bytes of extras and no comment gives 46 + 5 + 9 = 60. The check after
  // it covers the name and extras read below.
  used = kCentralHeaderSize + nameLength + extraLength + commentLength;
  if (!record.Has(0, used)) return false;
  const uint16_t disk = record.U16(34);
  const uint32_t attributes = record.U32(38);

  entry.storedName.assign(reinterpret_cast<const char*>(record.At(kCentralHeaderSize)), nameLength);
  entry.crc = record.U32(16);
  entry.compressedSize = record.U32(20);
  entry.size = record.U32(24);
  entry.headerOffset = record.U32(42);
  ExtraFields extras;
  if (!ReadExtras(Fields(record.At(kCentralHeaderSize + nameLength), extraLength), extraLength,
                  entry, entry.size == kMax32, entry.compressedSize == kMax32,
                  entry.headerOffset == kMax32, extras)) {
    return false;
  }
  if ((disk != 0 && disk != kMax16) || (flags & (kFlagStrongEncryption | kFlagMaskedDirectory))) {
    return false;
  }
  // Names not marked as UTF-8 are in a code page of the writer's choosing; libarchive
  // knows more about those, and about the separate Unicode name some writers add.
  if (extras.unicodePath || ((flags & kFlagUtf8) == 0 && !IsAscii(entry.storedName))) {
    return false;
  }

  entry.encrypted = (flags & kFlagEncrypted) != 0;
  if (entry.encrypted) {
    // Strength 3 is AES-256. An encrypted entry with another method than 99 uses a scheme this
    // reader does not take.
    if (method != kMethodAes || !extras.aes || extras.aesStrength != 3) return false;
    if (extras.aesVersion != 1 && extras.aesVersion != 2) return false;
    // From here on method is the compression inside the encryption. Method 99 on an entry not
    // flagged as encrypted keeps its value and fails the check below.
    entry.method = extras.aesMethod;
    entry.checkCrc = extras.aesVersion == 1;
  } else {
    entry.method = method;
  }
  if (entry.method != kMethodStore && entry.method != kMethodDeflate) return false;

  entry.modified = extras.modified ? extras.modified : FromDosTime(record.U16(12), record.U16(14));

  // Unix writers put the mode in the upper 16 bits; the DOS attributes are in the low byte. A
  // trailing slash in the name outranks both.
  const uint32_t mode = attributes >> 16;
  if (!entry.storedName.empty() && entry.storedName.back() == '/') {
    entry.kind = DirectoryEntry::Kind::Folder;
  } else if (host == kHostUnix && (mode & kTypeMask) != 0) {
    const uint32_t type = mode & kTypeMask;
    // Anything else, such as a symbolic link, is Other, so that it is not mistaken for a regular
    // file. A mode without type bits does not get here and counts as a file.
    entry.kind = type == kTypeRegular  ? DirectoryEntry::Kind::File
                 : type == kTypeFolder ? DirectoryEntry::Kind::Folder
                                       : DirectoryEntry::Kind::Other;
  } else if (host == kHostDos && (attributes & kDosFolder) != 0) {
    entry.kind = DirectoryEntry::Kind::Folder;
  } else {
    entry.kind = DirectoryEntry::Kind::File;
  }
  return true;
}

} // namespace

std::optional<ZipDirectory> ReadZipDirectory(std::FILE* file, uint64_t base, uint64_t length) {
  if (length < kEndSize) return std::nullopt;
  // At most 22 + 65535 = 65557 bytes, enough for the end record with the longest comment.
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(length, kEndSearch));
  std::vector<unsigned char> tail(tailSize);
  if (!ReadAt(file, base + length - tailSize, tail.data(), tailSize)) return std::nullopt;
  const Fields tailFields(tail.data(), tailSize);

  // The end record is the last one whose comment reaches exactly to the end.
  std::optional<size_t> end;
  // The test lowers at before the body runs, so the search starts at tailSize - 22 and still
  // visits 0. In a tail of 100 bytes with a 5-byte comment it stops at 73, as 73 + 22 + 5 = 100. A
  // signature that merely occurs inside the comment is passed over unless its length adds up too.
  for (size_t at = tailSize - kEndSize + 1; at-- > 0;) {
    if (tailFields.U32(at) == kEndOfCentralDirectory &&
        at + kEndSize + tailFields.U16(at + 20) == tailSize) {
      end = at;
      break;
    }
  }
  if (!end) return std::nullopt;
  const uint64_t endOffset = length - tailSize + *end;
  const Fields record(tail.data() + *end, kEndSize);
  uint64_t diskNumber = record.U16(4);
  uint64_t directoryDisk = record.U16(6);
  uint64_t entriesHere = record.U16(8);
  uint64_t count = record.U16(10);
  uint64_t directorySize = record.U32(12);
  uint64_t directoryOffset = record.U32(16);
  // Where the directory has to stop: at the end record, or at the zip64 end record when there is
  // one.
  uint64_t directoryEnd = endOffset;

  // The zip64 locator, if present, lies directly before the end record. Without its signature
  // these bytes belong to something else and the 32-bit numbers stand.
  if (endOffset >= kLocatorSize) {
    unsigned char locatorBytes[kLocatorSize];
    if (!ReadAt(file, base + endOffset - kLocatorSize, locatorBytes, sizeof locatorBytes)) {
      return std::nullopt;
    }
    const Fields locator(locatorBytes, sizeof locatorBytes);
    if (locator.U32(0) == kZip64Locator) {
      const uint64_t zip64Offset = locator.U64(8);
      // The room for locator and zip64 record is tested first, so the subtraction in the last
      // condition cannot wrap.
      if (locator.U32(4) != 0 || locator.U32(16) != 1 || endOffset - kLocatorSize < kZip64EndSize ||
          zip64Offset > endOffset - kLocatorSize - kZip64EndSize) {
        return std::nullopt;
      }
      unsigned char zip64Bytes[kZip64EndSize];
      if (!ReadAt(file, base + zip64Offset, zip64Bytes, sizeof zip64Bytes)) return std::nullopt;
      const Fields zip64(zip64Bytes, sizeof zip64Bytes);
      if (zip64.U32(0) != kZip64End) return std::nullopt;
      // All numbers are replaced, whether or not the plain end record had them saturated.
      diskNumber = zip64.U32(16);
      directoryDisk = zip64.U32(20);
      entriesHere = zip64.U64(24);
      count = zip64.U64(32);
      directorySize = zip64.U64(40);
      directoryOffset = zip64.U64(48);
      directoryEnd = zip64Offset;
    }
  }
  // One stream, and the directory right before the end records: anything else is a set
  // of disks, data glued in front, or damage, which libarchive judges.
  if (diskNumber != 0 || directoryDisk != 0 || entriesHere != count ||
      directoryOffset > directoryEnd || directoryEnd - directoryOffset != directorySize) {
    return std::nullopt;
  }
  // Every record takes at least its fixed part, so the count is bounded by the size.
  if (count > directorySize / kCentralHeaderSize) return std::nullopt;

  // directorySize is the distance between two places inside the stream, so it cannot exceed
  // length.
  std::vector<unsigned char> bytes(static_cast<size_t>(directorySize));
  if (!bytes.empty() && !ReadAt(file, base + directoryOffset, bytes.data(), bytes.size())) {
    return std::nullopt;
  }
  ZipDirectory directory;
  directory.directoryOffset = directoryOffset;
  directory.entries.reserve(static_cast<size_t>(count));
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    DirectoryEntry entry;
    size_t used = 0;
    if (!ReadRecord(Fields(bytes.data() + at, bytes.size() - at), entry, used)) {
      return std::nullopt;
    }
    // EntryDataOffset subtracts these two and depends on this order.
    if (entry.headerOffset > directoryOffset) return std::nullopt;
    directory.entries.push_back(std::move(entry));
    at += used;
  }
  // The records must fill the directory exactly. An empty archive passes with no records and no
  // bytes.
  if (at != bytes.size()) return std::nullopt;
  // Sorting by offset brings records with the same header together, so comparing neighbours is
  // enough. In a run of three, the pairs 1-2 and 2-3 mark all of them.
  std::vector<std::pair<uint64_t, size_t>> headers;
  headers.reserve(directory.entries.size());
  for (size_t i = 0; i < directory.entries.size(); ++i)
    headers.emplace_back(directory.entries[i].headerOffset, i);
  std::sort(headers.begin(), headers.end());
  for (size_t i = 1; i < headers.size(); ++i) {
    if (headers[i].first == headers[i - 1].first) {
      directory.entries[headers[i - 1].second].sharedHeader = true;
      directory.entries[headers[i].second].sharedHeader = true;
    }
  }
  return directory;
}

// Needs only the header and the name in bytes. The length of the local extra field is read, but
// not the field itself.
std::optional<uint64_t> DataOffsetFrom(const unsigned char* bytes, size_t available,
                                       const ZipDirectory& directory, const DirectoryEntry& entry) {
  if (entry.sharedHeader || available < kLocalHeaderSize) return std::nullopt;
  const Fields header(bytes, available);
  if (header.U32(0) != kLocalHeader) return std::nullopt;
  const size_t nameLength = header.U16(26);
  if (nameLength != entry.storedName.size() || !header.Has(kLocalHeaderSize, nameLength) ||
      std::memcmp(header.At(kLocalHeaderSize), entry.storedName.data(), nameLength) != 0) {
    return std::nullopt;
  }
  // Uses the extra length of the local header, which may differ from the central one. Header at
  // 100, name of 5 and extras of 20 bytes give 100 + 30 + 5 + 20 = 155.
  const uint64_t data = entry.headerOffset + kLocalHeaderSize + nameLength + header.U16(28);
  // Subtracting instead of adding compressedSize, which can be any 64-bit number, keeps the check
  // from overflowing.
  if (data > directory.directoryOffset || directory.directoryOffset - data < entry.compressedSize) {
    return std::nullopt;
  }
  return data;
}

std::optional<uint64_t> EntryDataOffset(std::FILE* file, uint64_t base,
                                        const ZipDirectory& directory,
                                        const DirectoryEntry& entry) {
  // entry must come from this same directory; otherwise the difference could wrap.
  const uint64_t room = directory.directoryOffset - entry.headerOffset;
  const size_t wanted = kLocalHeaderSize + entry.storedName.size();
  if (room < wanted) return std::nullopt;
  std::vector<unsigned char> bytes(wanted);
  if (!ReadAt(file, base + entry.headerOffset, bytes.data(), bytes.size())) return std::nullopt;
  return DataOffsetFrom(bytes.data(), bytes.size(), directory, entry);
}

} // namespace corvane::cvbzip
