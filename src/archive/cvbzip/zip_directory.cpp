#include "archive/cvbzip/zip_directory.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/zip_format.h"
#include "platform/code_page.h"
#include "platform/text.h"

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
// What libarchive decodes beside store and deflate, when the entry is not encrypted:
// bzip2, LZMA, Zstandard, xz and PPMd. It decrypts stored and deflated data only.
constexpr uint16_t kLibarchiveMethods[] = {12, 14, 93, 95, 98};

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

struct ExtraFields {
  bool aes = false;
  uint16_t aesVersion = 0;
  unsigned aesStrength = 0;
  uint16_t aesMethod = 0;
  // The Unicode name a writer added beside a name in a code page: the CRC of the name it
  // stands for, and the name.
  std::optional<std::pair<uint32_t, std::string>> unicodePath;
  std::optional<std::time_t> modified;
  std::string chunkRecords;
};

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto character = platform::DecodeUtf8Character(text, at);
    if (!character) return false;
    at += character->length;
  }
  return true;
}

// The extra fields of a directory record: zip64 sizes and offset replace the saturated
// ones, in the order the format gives. False when a field does not fit its block.
bool ReadExtras(const Fields& extra, size_t size, DirectoryEntry& entry, bool wideSize,
                bool wideCompressed, bool wideOffset, ExtraFields& found) {
  size_t at = 0;
  bool zip64Seen = false;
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
        if (!wide) continue;
        if (!field.Has(next, 8)) return false;
        *value = field.U64(next);
        next += 8;
      }
      break;
    }
    case kExtraTimestamp:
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
          found.modified = static_cast<std::time_t>(ticks / 10'000'000) -
                           static_cast<std::time_t>(kFileTimeToUnix);
        }
        tag += 4 + tagLength;
      }
      break;
    case kExtraAes:
      if (!field.Has(0, 7) || field.Get(2, 1) != 'A' || field.Get(3, 1) != 'E') return false;
      found.aes = true;
      found.aesVersion = field.U16(0);
      found.aesStrength = static_cast<unsigned>(field.Get(4, 1));
      found.aesMethod = field.U16(5);
      break;
    case kExtraChunks:
      found.chunkRecords.assign(reinterpret_cast<const char*>(field.At(0)), length);
      break;
    case kExtraUnicodePath:
      // Version 1, the CRC of the header's name, the name in UTF-8.
      if (field.Has(0, 5) && field.Get(0, 1) == 1) {
        found.unicodePath.emplace(
            field.U32(1), std::string(reinterpret_cast<const char*>(field.At(5)), length - 5));
      }
      break;
    default:
      break;
    }
    at += length;
  }
  return zip64Seen || !(wideSize || wideCompressed || wideOffset);
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool DecodedByLibarchive(uint16_t method) {
  return std::find(std::begin(kLibarchiveMethods), std::end(kLibarchiveMethods), method) !=
         std::end(kLibarchiveMethods);
}

// Who reads the data of an entry with these flags, method and AES field, and the method of
// the data before encryption.
void Classify(DirectoryEntry& entry, uint16_t flags, uint16_t method, const ExtraFields& extras) {
  using Reader = DirectoryEntry::Reader;
  using Cipher = DirectoryEntry::Cipher;
  entry.encrypted = (flags & kFlagEncrypted) != 0;
  entry.method = method;
  if ((flags & kFlagStrongEncryption) != 0) {
    entry.cipher = Cipher::Strong;
    entry.reader = Reader::Nobody;
  } else if (entry.encrypted && method == kMethodAes && extras.aes) {
    entry.cipher = Cipher::Aes;
    entry.method = extras.aesMethod;
    entry.checkCrc = extras.aesVersion == 1;
    const bool plainMethod = entry.method == kMethodStore || entry.method == kMethodDeflate;
    if (!plainMethod) {
      entry.reader = Reader::Nobody;
    } else if (extras.aesStrength != 3 || (extras.aesVersion != 1 && extras.aesVersion != 2)) {
      entry.reader = Reader::Libarchive;
    }
  } else if (entry.encrypted) {
    entry.cipher = Cipher::ZipCrypto;
    const bool plainMethod = method == kMethodStore || method == kMethodDeflate;
    entry.reader = plainMethod ? Reader::Libarchive : Reader::Nobody;
  } else if (method != kMethodStore && method != kMethodDeflate) {
    entry.reader = DecodedByLibarchive(method) ? Reader::Libarchive : Reader::Nobody;
  }
  if (entry.reader == Reader::Nobody) entry.failure = SQX_ERROR_UNSUPPORTED_ARCHIVE;
}

// The UTF-8 name of a record's name bytes.
std::string DecodedName(const std::string& raw, uint16_t flags, const CodePageSource& codePage) {
  if ((flags & kFlagUtf8) != 0 || IsAscii(raw)) return raw;
  return NameFromCodePage(raw, codePage ? codePage() : platform::kDefaultOemCodePage);
}

enum class Record { kSound, kDamaged, kDecline };

// One directory record at the start of record; its length through used. A damaged
// record keeps its name when the name's bytes are there.
Record ReadRecord(const Fields& record, DirectoryEntry& entry, size_t& used,
                  const CodePageSource& codePage) {
  if (!record.Has(0, kCentralHeaderSize) || record.U32(0) != kCentralHeader) {
    // Only the signature damaged: the lengths lead exactly to the next record's signature
    // or to the directory's end, so the name between them is the record's own.
    entry.nameKnown = false;
    if (!record.Has(0, kCentralHeaderSize)) return Record::kDamaged;
    const size_t nameLength = record.U16(28);
    const size_t length =
        kCentralHeaderSize + nameLength + record.U16(30) + static_cast<size_t>(record.U16(32));
    if (record.Has(0, length) &&
        (!record.Has(length, 1) ||
         (record.Has(length, 4) && record.U32(length) == kCentralHeader))) {
      entry.rawName.assign(reinterpret_cast<const char*>(record.At(kCentralHeaderSize)),
                           nameLength);
      entry.storedName = DecodedName(entry.rawName, record.U16(8), codePage);
      entry.nameKnown = !entry.storedName.empty();
    }
    return Record::kDamaged;
  }
  const unsigned host = record.U16(4) >> 8;
  const uint16_t flags = record.U16(8);
  const uint16_t method = record.U16(10);
  const size_t nameLength = record.U16(28);
  const size_t extraLength = record.U16(30);
  const size_t commentLength = record.U16(32);
  used = kCentralHeaderSize + nameLength + extraLength + commentLength;
  const uint16_t disk = record.U16(34);
  const uint32_t attributes = record.U32(38);
  // A set of disks, or a directory whose names are encrypted: libarchive judges those.
  if ((disk != 0 && disk != kMax16) || (flags & kFlagMaskedDirectory)) return Record::kDecline;

  if (!record.Has(kCentralHeaderSize, nameLength)) {
    entry.nameKnown = false;
    return Record::kDamaged;
  }
  entry.rawName.assign(reinterpret_cast<const char*>(record.At(kCentralHeaderSize)), nameLength);
  entry.storedName = DecodedName(entry.rawName, flags, codePage);
  if (!record.Has(0, used)) return Record::kDamaged;
  entry.crc = record.U32(16);
  entry.compressedSize = record.U32(20);
  entry.size = record.U32(24);
  entry.headerOffset = record.U32(42);
  ExtraFields extras;
  if (!ReadExtras(Fields(record.At(kCentralHeaderSize + nameLength), extraLength), extraLength,
                  entry, entry.size == kMax32, entry.compressedSize == kMax32,
                  entry.headerOffset == kMax32, extras)) {
    return Record::kDamaged;
  }
  // The writer's Unicode name counts only for the very name it was made for: a tool that
  // renamed the entry later may have left it behind.
  if ((flags & kFlagUtf8) == 0 && extras.unicodePath &&
      extras.unicodePath->first ==
          libdeflate_crc32(0, entry.rawName.data(), entry.rawName.size()) &&
      IsUtf8(extras.unicodePath->second)) {
    entry.storedName = extras.unicodePath->second;
  }
  if ((flags & kFlagEncrypted) != 0 && method == kMethodAes && !extras.aes) {
    return Record::kDamaged;
  }
  Classify(entry, flags, method, extras);
  entry.chunkRecords = std::move(extras.chunkRecords);

  entry.modified = extras.modified ? extras.modified : FromDosTime(record.U16(12), record.U16(14));

  const uint32_t mode = attributes >> 16;
  if (!entry.storedName.empty() && entry.storedName.back() == '/') {
    entry.kind = DirectoryEntry::Kind::Folder;
  } else if (host == kHostUnix && (mode & kTypeMask) != 0) {
    const uint32_t type = mode & kTypeMask;
    entry.kind = type == kTypeRegular  ? DirectoryEntry::Kind::File
                 : type == kTypeFolder ? DirectoryEntry::Kind::Folder
                                       : DirectoryEntry::Kind::Other;
  } else if (host == kHostDos && (attributes & kDosFolder) != 0) {
    entry.kind = DirectoryEntry::Kind::Folder;
  } else {
    entry.kind = DirectoryEntry::Kind::File;
  }
  return Record::kSound;
}

// Where the next directory record may start, at or after from; npos when none does.
size_t NextRecordSignature(const std::vector<unsigned char>& bytes, size_t from) {
  constexpr unsigned char kSignature[] = {'P', 'K', 1, 2};
  const auto found =
      std::search(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, bytes.size())),
                  bytes.end(), std::begin(kSignature), std::end(kSignature));
  return found == bytes.end() ? std::string::npos : static_cast<size_t>(found - bytes.begin());
}

const char* MethodName(uint16_t method) {
  switch (method) {
  case 0:
    return "store";
  case 1:
    return "Shrink";
  case 2:
  case 3:
  case 4:
  case 5:
    return "Reduce";
  case 6:
    return "Implode";
  case 8:
    return "Deflate";
  case 9:
    return "Deflate64";
  case 10:
    return "PKWARE DCL Implode";
  case 12:
    return "bzip2";
  case 14:
    return "LZMA";
  case 18:
    return "IBM TERSE";
  case 19:
    return "IBM LZ77";
  case 20:
  case 93:
    return "Zstandard";
  case 94:
    return "MP3";
  case 95:
    return "xz";
  case 96:
    return "JPEG";
  case 97:
    return "WavPack";
  case 98:
    return "PPMd";
  default:
    return nullptr;
  }
}

} // namespace

std::optional<ZipDirectory> ReadZipDirectory(std::FILE* file, uint64_t base, uint64_t length,
                                             const CodePageSource& codePage) {
  if (length < kEndSize) return std::nullopt;
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(length, kEndSearch));
  std::vector<unsigned char> tail(tailSize);
  if (!ReadAt(file, base + length - tailSize, tail.data(), tailSize)) return std::nullopt;
  const Fields tailFields(tail.data(), tailSize);

  // The end record is the last one whose comment reaches exactly to the end.
  std::optional<size_t> end;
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
  uint64_t directoryEnd = endOffset;

  if (endOffset >= kLocatorSize) {
    unsigned char locatorBytes[kLocatorSize];
    if (!ReadAt(file, base + endOffset - kLocatorSize, locatorBytes, sizeof locatorBytes)) {
      return std::nullopt;
    }
    const Fields locator(locatorBytes, sizeof locatorBytes);
    if (locator.U32(0) == kZip64Locator) {
      const uint64_t zip64Offset = locator.U64(8);
      if (locator.U32(4) != 0 || locator.U32(16) != 1 || endOffset - kLocatorSize < kZip64EndSize ||
          zip64Offset > endOffset - kLocatorSize - kZip64EndSize) {
        return std::nullopt;
      }
      unsigned char zip64Bytes[kZip64EndSize];
      if (!ReadAt(file, base + zip64Offset, zip64Bytes, sizeof zip64Bytes)) return std::nullopt;
      const Fields zip64(zip64Bytes, sizeof zip64Bytes);
      if (zip64.U32(0) != kZip64End) return std::nullopt;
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

  std::vector<unsigned char> bytes(static_cast<size_t>(directorySize));
  if (!bytes.empty() && !ReadAt(file, base + directoryOffset, bytes.data(), bytes.size())) {
    return std::nullopt;
  }
  ZipDirectory directory;
  directory.directoryOffset = directoryOffset;
  directory.entries.reserve(static_cast<size_t>(count));
  size_t at = 0;
  bool damaged = false;
  // Where the sound records lie in the directory's bytes.
  std::vector<std::pair<size_t, size_t>> soundRecords;
  // A sound directory holds exactly its count of records and nothing else; after a
  // damaged record, the records found at the following signatures are read as well.
  while (at < bytes.size() && (damaged || directory.entries.size() < count)) {
    DirectoryEntry entry;
    entry.position = directory.entries.size() + 1;
    size_t used = 0;
    Record state = ReadRecord(Fields(bytes.data() + at, bytes.size() - at), entry, used, codePage);
    if (state == Record::kDecline) return std::nullopt;
    if (state == Record::kSound && entry.headerOffset > directoryOffset) state = Record::kDamaged;
    if (state == Record::kDamaged) {
      damaged = true;
      entry.reader = DirectoryEntry::Reader::Nobody;
      entry.failure = SQX_ERROR_ARCHIVE_DAMAGED;
      directory.entries.push_back(std::move(entry));
      at = NextRecordSignature(bytes, at + 1);
      if (at == std::string::npos) break;
      continue;
    }
    if (entry.reader == DirectoryEntry::Reader::Libarchive) directory.needsLibarchive = true;
    directory.entries.push_back(std::move(entry));
    soundRecords.emplace_back(at, used);
    at += used;
  }
  if (!damaged && (directory.entries.size() != count || at != bytes.size())) return std::nullopt;
  if (damaged && soundRecords.size() < kMax16 && directoryOffset < kMax32) {
    std::string& mended = directory.mendedDirectory;
    for (const auto& [start, length] : soundRecords)
      mended.append(reinterpret_cast<const char*>(bytes.data() + start), length);
    const auto put = [&mended](uint64_t value, int size) {
      for (int i = 0; i < size; ++i)
        mended.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const size_t mendedSize = mended.size();
    put(kEndOfCentralDirectory, 4);
    put(0, 4); // this disk and the directory's
    put(soundRecords.size(), 2);
    put(soundRecords.size(), 2);
    put(mendedSize, 4);
    put(directoryOffset, 4);
    put(0, 2); // no comment
  }
  std::vector<std::pair<uint64_t, size_t>> headers;
  headers.reserve(directory.entries.size());
  for (size_t i = 0; i < directory.entries.size(); ++i) {
    if (directory.entries[i].failure != SQX_ERROR_ARCHIVE_DAMAGED)
      headers.emplace_back(directory.entries[i].headerOffset, i);
  }
  std::sort(headers.begin(), headers.end());
  for (size_t i = 1; i < headers.size(); ++i) {
    if (headers[i].first == headers[i - 1].first) {
      directory.entries[headers[i - 1].second].sharedHeader = true;
      directory.entries[headers[i].second].sharedHeader = true;
    }
  }
  return directory;
}

std::optional<uint64_t> DataOffsetFrom(const unsigned char* bytes, size_t available,
                                       const ZipDirectory& directory, const DirectoryEntry& entry) {
  if (entry.sharedHeader || available < kLocalHeaderSize) return std::nullopt;
  const Fields header(bytes, available);
  if (header.U32(0) != kLocalHeader) return std::nullopt;
  const size_t nameLength = header.U16(26);
  if (nameLength != entry.rawName.size() || !header.Has(kLocalHeaderSize, nameLength) ||
      std::memcmp(header.At(kLocalHeaderSize), entry.rawName.data(), nameLength) != 0) {
    return std::nullopt;
  }
  const uint64_t data = entry.headerOffset + kLocalHeaderSize + nameLength + header.U16(28);
  if (data > directory.directoryOffset || directory.directoryOffset - data < entry.compressedSize) {
    return std::nullopt;
  }
  return data;
}

std::optional<uint64_t> EntryDataOffset(std::FILE* file, uint64_t base,
                                        const ZipDirectory& directory,
                                        const DirectoryEntry& entry) {
  const uint64_t room = directory.directoryOffset - entry.headerOffset;
  const size_t wanted = kLocalHeaderSize + entry.rawName.size();
  if (room < wanted) return std::nullopt;
  std::vector<unsigned char> bytes(wanted);
  if (!ReadAt(file, base + entry.headerOffset, bytes.data(), bytes.size())) return std::nullopt;
  return DataOffsetFrom(bytes.data(), bytes.size(), directory, entry);
}

std::string NameFromCodePage(std::string_view raw, unsigned codePage) {
  if (IsAscii(raw)) return std::string(raw);
  if (auto decoded = platform::DecodeCodePage(raw, codePage)) return *std::move(decoded);
  if (auto decoded = platform::DecodeCodePage(raw, platform::kDefaultOemCodePage)) {
    return *std::move(decoded);
  }
  // Without a converter at all: every byte outside ASCII becomes the replacement
  // character, which is still no separator and no raw byte.
  std::string replaced;
  for (const char c : raw) {
    if (static_cast<unsigned char>(c) < 0x80) {
      replaced += c;
    } else {
      replaced += "\xEF\xBF\xBD";
    }
  }
  return replaced;
}

std::string MethodDescription(const DirectoryEntry& entry) {
  using Cipher = DirectoryEntry::Cipher;
  if (entry.cipher == Cipher::Strong) return "strong encryption";
  const char* name = MethodName(entry.method);
  std::string text = name != nullptr ? name : "method " + std::to_string(entry.method);
  if (entry.cipher == Cipher::Aes) text += ", AES encryption";
  if (entry.cipher == Cipher::ZipCrypto) text += ", ZipCrypto encryption";
  return text;
}

} // namespace corvane::cvbzip
