/*
 * Builds ZIP records in memory and sends them front to back into a volume stream, keeping count of
 * the bytes itself because nothing is ever read back or patched. For each entry the caller runs
 * BeginEntry, then WriteData for its data, then EndEntry, and after the last entry Finish. All
 * output passes through WriteData, whose running offset_ supplies the header and directory
 * offsets. EndEntry adds each central record to central_, which Finish writes out followed by the
 * end records. Two scratch vectors are reused from record to record, so a record must be written
 * or copied before its vector is taken again.
 */
#include "archive/cvbzip/zip_stream_writer.h"

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/volume_set.h"
#include "archive/cvbzip/zip_format.h"

namespace corvane::cvbzip {
namespace {

using namespace zip;

constexpr uint32_t kDataDescriptor = 0x08074b50;

constexpr uint16_t kFlagSizesFollow = 1 << 3;

// Made by a Unix host, so that readers take the permissions from the external attributes.
constexpr uint16_t kMadeByUnix = 3 << 8;
// Octal: a regular file with permissions rw-r--r--. The central record holds it in the upper 16
// bits of the external attributes.
constexpr uint32_t kRegularFileMode = 0100644;

// Appends little-endian fields to a byte vector that the writer keeps, so that a record
// costs no allocation of its own.
class Bytes {
public:
  // Keeps a reference and appends to whatever the vector already holds, so the vector must outlive
  // this object. EndEntry relies on the appending to add to central_.
  explicit Bytes(std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  void U8(unsigned value) { bytes_.push_back(static_cast<unsigned char>(value)); }
  void U16(unsigned value) {
    U8(value & 0xff);
    U8((value >> 8) & 0xff);
  }
  void U32(uint32_t value) {
    U16(value & 0xffff);
    U16(value >> 16);
  }
  void U64(uint64_t value) {
    U32(static_cast<uint32_t>(value));
    U32(static_cast<uint32_t>(value >> 32));
  }
  void Text(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Append(const std::vector<unsigned char>& other) {
    bytes_.insert(bytes_.end(), other.begin(), other.end());
  }

private:
  std::vector<unsigned char>& bytes_;
};

struct DosTime {
  uint16_t time = 0;
  uint16_t date = (1 << 5) | 1; // 1 January 1980, the earliest the format has
};

// The format's time is local time with two-second steps.
DosTime ToDosTime(std::time_t when) {
  std::tm local{};
  // localtime_r: localtime looks the system's time zone file up again on every call, a
  // system call per header.
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) return {};
  DosTime dos;
  // Years from 1980 take the top 7 bits, the month 4 and the day 5: 15 March 2024 gives 44 << 9 |
  // 3 << 5 | 15 = 22639.
  dos.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                   local.tm_mday);
  dos.time =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return dos;
}

// Encryption is tested first because its 51 is higher than the 45 of zip64, so an encrypted zip64
// entry asks for 51.
uint16_t VersionNeeded(const ZipEntry& entry, bool zip64) {
  if (entry.encrypted) return 51;
  if (zip64) return 45;
  return 20;
}

uint16_t Flags(const ZipEntry& entry) {
  uint16_t flags = kFlagUtf8;
  if (entry.encrypted) flags |= kFlagEncrypted;
  if (!entry.sizesKnown) flags |= kFlagSizesFollow;
  return flags;
}

// Goes into both the local and the central record. The timestamp's length of 5 is one flag byte
// and four bytes of time.
void PutCommonExtras(Bytes& extra, const ZipEntry& entry) {
  extra.U16(kExtraTimestamp);
  extra.U16(5);
  extra.U8(1); // the modification time follows
  extra.U32(static_cast<uint32_t>(entry.modified));
  if (entry.encrypted) {
    // AE-2: the CRC is not stored, the authentication code protects the data instead.
    extra.U16(kExtraAes);
    // Two bytes of version, two of vendor, one of key strength and two of method. The real
    // compression method must stand here because the header's method field holds 99 for an
    // encrypted entry.
    extra.U16(7);
    extra.U16(2);
    extra.U8('A');
    extra.U8('E');
    extra.U8(3); // AES-256
    extra.U16(entry.method);
  }
}

} // namespace

std::vector<unsigned char> ChunkRecordField(const ZipEntry& entry) {
  if (entry.chunkLengths.empty()) return {};
  // CRCs are written only when there is exactly one per chunk; otherwise the flag stays 0 and the
  // lengths stand alone. Three chunks with CRCs take 7 + 3 × 8 = 31 bytes.
  const bool withCrcs = entry.chunkCrcs.size() == entry.chunkLengths.size();
  std::vector<unsigned char> bytes;
  bytes.reserve(7 + entry.chunkLengths.size() * (withCrcs ? 8 : 4));
  Bytes field(bytes);
  field.U8(1);
  field.U8(withCrcs ? 1 : 0);
  field.U8(entry.chunkShift);
  field.U32(static_cast<uint32_t>(entry.chunkLengths.size()));
  for (const uint32_t length : entry.chunkLengths)
    field.U32(length);
  if (withCrcs) {
    for (const uint32_t crc : entry.chunkCrcs)
      field.U32(crc);
  }
  return bytes;
}

std::vector<unsigned char>& ZipStreamWriter::Scratch(std::vector<unsigned char>& bytes) {
  bytes.clear();
  return bytes;
}

int ZipStreamWriter::WriteData(const void* data, size_t size) {
  const int code = volumes_.Write(data, size);
  if (code != SQX_OK) return code;
  // An error the volumes hold is reported even when this write returned success. offset_ advances
  // only past both checks.
  if (volumes_.LastError() != SQX_OK) return volumes_.LastError();
  offset_ += size;
  return SQX_OK;
}

int ZipStreamWriter::BeginEntry(const ZipEntry& entry) {
  if (entry.storedName.size() > kMax16) return SQX_ERROR_NAME_TOO_LONG;
  const DosTime dos = ToDosTime(entry.modified);
  // Taken before the header is written, while offset_ still points at its first byte. EndEntry
  // puts these values in the central record.
  begun_ = {offset_, dos.time, dos.date};

  // A size equal to kMax32 already needs zip64, since that value in a 32-bit field means "look in
  // the extra field". With sizes unknown, the caller's large flag decides.
  const bool zip64 =
      entry.sizesKnown ? (entry.size >= kMax32 || entry.compressedSize >= kMax32) : entry.large;
  std::vector<unsigned char>& extraBytes = Scratch(extra_);
  Bytes extra(extraBytes);
  if (zip64) {
    extra.U16(kExtraZip64);
    // A local zip64 field carries both sizes even if only one is too big, the uncompressed one
    // first. They are zero while the sizes are still to follow.
    extra.U16(16);
    extra.U64(entry.sizesKnown ? entry.size : 0);
    extra.U64(entry.sizesKnown ? entry.compressedSize : 0);
  }
  PutCommonExtras(extra, entry);

  std::vector<unsigned char>& headerBytes = Scratch(header_);
  Bytes header(headerBytes);
  header.U32(kLocalHeader);
  header.U16(VersionNeeded(entry, zip64));
  header.U16(Flags(entry));
  header.U16(entry.encrypted ? kMethodAes : entry.method);
  header.U16(dos.time);
  header.U16(dos.date);
  if (entry.sizesKnown) {
    header.U32(entry.crc);
    header.U32(zip64 ? kMax32 : static_cast<uint32_t>(entry.compressedSize));
    header.U32(zip64 ? kMax32 : static_cast<uint32_t>(entry.size));
  } else {
    header.U32(0);
    header.U32(zip64 ? kMax32 : 0);
    header.U32(zip64 ? kMax32 : 0);
  }
  header.U16(static_cast<uint16_t>(entry.storedName.size()));
  header.U16(static_cast<uint16_t>(extraBytes.size()));
  header.Text(entry.storedName);
  header.Append(extraBytes);
  return WriteData(headerBytes.data(), headerBytes.size());
}

int ZipStreamWriter::EndEntry(const ZipEntry& entry) {
  if (!entry.sizesKnown) {
    if (!entry.large && (entry.size >= kMax32 || entry.compressedSize >= kMax32)) {
      // The header promised 32-bit sizes; the entry outgrew them while it was written.
      return SQX_ERROR_INTERNAL;
    }
    std::vector<unsigned char>& bytes = Scratch(header_);
    Bytes descriptor(bytes);
    descriptor.U32(kDataDescriptor);
    descriptor.U32(entry.crc);
    // The width must match what BeginEntry announced, so large decides it and not the final sizes.
    // The compressed size comes first here, the reverse of the zip64 field.
    if (entry.large) {
      descriptor.U64(entry.compressedSize);
      descriptor.U64(entry.size);
    } else {
      descriptor.U32(static_cast<uint32_t>(entry.compressedSize));
      descriptor.U32(static_cast<uint32_t>(entry.size));
    }
    if (const int code = WriteData(bytes.data(), bytes.size()); code != SQX_OK) return code;
  }

  if (central_.empty()) central_.reserve(1 << 16);
  const uint64_t headerOffset = begun_.headerOffset;
  // Reuses the vector that held the descriptor, which has been written by now. Unlike the local
  // field, this one holds just the values that overflow, in this fixed order: 5 GiB deflated to 1
  // GiB at offset 6 GiB gives 16 bytes, size and offset.
  std::vector<unsigned char>& zip64Bytes = Scratch(header_);
  Bytes zip64(zip64Bytes);
  if (entry.size >= kMax32) zip64.U64(entry.size);
  if (entry.compressedSize >= kMax32) zip64.U64(entry.compressedSize);
  if (headerOffset >= kMax32) zip64.U64(headerOffset);
  std::vector<unsigned char>& extraBytes = Scratch(extra_);
  Bytes extra(extraBytes);
  if (!zip64Bytes.empty()) {
    extra.U16(kExtraZip64);
    extra.U16(static_cast<uint16_t>(zip64Bytes.size()));
    extra.Append(zip64Bytes);
  }
  PutCommonExtras(extra, entry);
  // The 4 is the field's own tag and length. Chunk records that would push the extras past 65535
  // bytes are dropped and the entry is still written without them.
  if (const std::vector<unsigned char> chunks = ChunkRecordField(entry);
      !chunks.empty() && extraBytes.size() + 4 + chunks.size() <= kMax16) {
    extra.U16(kExtraChunks);
    extra.U16(static_cast<uint16_t>(chunks.size()));
    extra.Append(chunks);
  }

  // large counts even when the final sizes are small, because the local header already asked for
  // the zip64 version.
  const uint16_t needed = VersionNeeded(entry, !zip64Bytes.empty() || entry.large);
  Bytes header(central_);
  header.U32(kCentralHeader);
  header.U16(kMadeByUnix | needed);
  header.U16(needed);
  header.U16(Flags(entry));
  header.U16(entry.encrypted ? kMethodAes : entry.method);
  header.U16(begun_.dosTime);
  header.U16(begun_.dosDate);
  header.U32(entry.crc);
  header.U32(entry.compressedSize >= kMax32 ? kMax32
                                            : static_cast<uint32_t>(entry.compressedSize));
  header.U32(entry.size >= kMax32 ? kMax32 : static_cast<uint32_t>(entry.size));
  header.U16(static_cast<uint16_t>(entry.storedName.size()));
  header.U16(static_cast<uint16_t>(extraBytes.size()));
  header.U16(0); // comment
  header.U16(0); // disk
  header.U16(0); // internal attributes
  header.U32(kRegularFileMode << 16);
  header.U32(headerOffset >= kMax32 ? kMax32 : static_cast<uint32_t>(headerOffset));
  header.Text(entry.storedName);
  header.Append(extraBytes);
  ++count_;
  return SQX_OK;
}

int ZipStreamWriter::Finish() {
  const uint64_t directoryOffset = offset_;
  if (const int code = WriteData(central_.data(), central_.size()); code != SQX_OK) return code;
  // WriteData has advanced offset_ by exactly the directory's length, so the difference is its
  // size.
  const uint64_t directorySize = offset_ - directoryOffset;
  const uint64_t count = count_;

  std::vector<unsigned char>& endBytes = Scratch(header_);
  Bytes end(endBytes);
  // The limits themselves count as too big because they are the markers: 65535 entries already
  // need the zip64 records, 65534 do not.
  const bool zip64 = count >= kMax16 || directorySize >= kMax32 || directoryOffset >= kMax32;
  if (zip64) {
    const uint64_t zip64EndOffset = offset_;
    end.U32(kZip64End);
    // Excludes the signature and this length field: 2 + 2 + 4 + 4 + 4 × 8 = 44.
    end.U64(44); // the size of the rest of this record
    end.U16(kMadeByUnix | 45);
    end.U16(45);
    end.U32(0);
    end.U32(0);
    end.U64(count);
    end.U64(count);
    end.U64(directorySize);
    end.U64(directoryOffset);
    end.U32(kZip64Locator);
    end.U32(0);
    // Leads a reader from the locator back to the zip64 end record, whose offset was taken before
    // any end record was written.
    end.U64(zip64EndOffset);
    end.U32(1);
  }
  end.U32(kEndOfCentralDirectory);
  end.U16(0);
  end.U16(0);
  end.U16(count >= kMax16 ? kMax16 : static_cast<uint16_t>(count));
  end.U16(count >= kMax16 ? kMax16 : static_cast<uint16_t>(count));
  end.U32(directorySize >= kMax32 ? kMax32 : static_cast<uint32_t>(directorySize));
  end.U32(directoryOffset >= kMax32 ? kMax32 : static_cast<uint32_t>(directoryOffset));
  end.U16(0);
  return WriteData(endBytes.data(), endBytes.size());
}

} // namespace corvane::cvbzip
