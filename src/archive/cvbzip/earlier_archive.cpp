#include "archive/cvbzip/earlier_archive.h"

#include <libdeflate.h>
#include <nettle/hmac.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/entry_inflater.h"
#include "archive/cvbzip/entry_piece.h"
#include "archive/cvbzip/winzip_aes.h"
#include "archive/cvbzip/zip_format.h"

namespace corvane::cvbzip {
namespace {

namespace fs = std::filesystem;

// How many earlier entries one file is tried against. Several messages of one size with
// one name are rare, and each try of an encrypted entry costs a key derivation.
constexpr size_t kMostCandidates = 3;
// Deflate never grows data by more than its stored blocks' headers, a few bytes per 64 KiB;
// an entry stored larger than that is damaged and not worth reading.
uint64_t LargestStoredSize(uint64_t size) {
  return size + (size >> 4) + 1024 + kAesOverhead;
}

constexpr uint16_t kMethodStoreCode = 0;
// The room left for a local header's extra field when it is read together with the
// entry's data: the writer's own take a few dozen bytes, other writers' rarely more.
constexpr size_t kLocalExtraGuess = 128;
constexpr size_t kPreambleSize = kAesSaltSize + kAesCheckSize;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string_view LastNamePart(std::string_view name) {
  const size_t split = name.find_last_of("/\\");
  return split == std::string_view::npos ? name : name.substr(split + 1);
}

bool ReadAt(std::FILE* file, uint64_t offset, unsigned char* out, size_t size) {
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, size, file) == size;
}

constexpr uint16_t kMethodDeflateCode = 8;

// A final empty stored block: after a chunk that ends on a byte boundary with a block that
// is not final, it ends the chunk's stream, so that the chunk inflates on its own.
constexpr unsigned char kStreamEnd[] = {0x01, 0x00, 0x00, 0xff, 0xff};

uint32_t Little32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

} // namespace

// The chunk records of a deflated entry, when they agree with its record in every way
// they can: the chunk size the writer uses, one chunk per such part of the file, lengths
// that add up to its data, and CRCs that join to its CRC (plain entries only carry them).
bool DecodeChunkRecords(const DirectoryEntry& entry, ChunkSource& source) {
  const std::string& field = entry.chunkRecords;
  if (field.size() < 7 || entry.method != kMethodDeflateCode) return false;
  const unsigned version = static_cast<unsigned char>(field[0]);
  const unsigned flags = static_cast<unsigned char>(field[1]);
  const unsigned shift = static_cast<unsigned char>(field[2]);
  if (version != 1 || (flags & ~1u) != 0 || shift >= 32 || (uint64_t{1} << shift) != kChunkSize) {
    return false;
  }
  const bool withCrcs = (flags & 1) != 0;
  if (withCrcs == entry.encrypted) return false;
  const uint64_t count = Little32(field, 3);
  if (field.size() != 7 + count * (withCrcs ? 8 : 4)) return false;
  if (count == 0 || count != (entry.size + kChunkSize - 1) / kChunkSize) return false;
  const uint64_t overhead = entry.encrypted ? kAesOverhead : 0;
  if (entry.compressedSize < overhead) return false;
  source.entry = &entry;
  source.chunkShift = shift;
  source.lengths.resize(count);
  source.starts.assign(1, 0);
  source.starts.reserve(count + 1);
  for (size_t k = 0; k < count; ++k) {
    source.lengths[k] = Little32(field, 7 + 4 * k);
    if (source.lengths[k] == 0) return false;
    source.starts.push_back(source.starts.back() + source.lengths[k]);
  }
  if (source.starts.back() != entry.compressedSize - overhead) return false;
  source.crcs.clear();
  if (withCrcs) {
    source.crcs.resize(count);
    uint32_t joined = 0;
    for (size_t k = 0; k < count; ++k) {
      source.crcs[k] = Little32(field, 7 + 4 * (count + k));
      const uint64_t length = k + 1 < count ? kChunkSize : entry.size - k * kChunkSize;
      joined = static_cast<uint32_t>(
          crc32_combine(joined, source.crcs[k], static_cast<z_off_t>(length)));
    }
    if (entry.checkCrc && joined != entry.crc) return false;
  }
  return true;
}

bool ChunkSource::Covers(size_t index, uint64_t fileSize, bool last) const {
  const size_t count = Count();
  if (index >= count) return false;
  // A chunk of the entry but its last is a whole chunk that leaves its stream open, as a
  // file's chunk but its last must be.
  if (index + 1 < count) return !last;
  return last && fileSize == entry->size;
}

std::unique_ptr<const EarlierArchive> EarlierArchive::Open(const fs::path& host) {
  std::error_code error;
  if (host.empty() || !fs::is_regular_file(host, error)) return nullptr;
  const uint64_t length = fs::file_size(host, error);
  if (error || length < 4) return nullptr;
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(host.c_str(), "rb"));
  if (!file) return nullptr;
  // Only a plain ZIP file of one stream is used: the first volume of a split archive
  // starts with the volume header, and its entries' offsets count from elsewhere.
  unsigned char signature[4] = {};
  if (std::fread(signature, 1, 4, file.get()) != 4) return nullptr;
  const uint32_t first = signature[0] | (signature[1] << 8) | (signature[2] << 16) |
                         (static_cast<uint32_t>(signature[3]) << 24);
  if (first != zip::kLocalHeader) return nullptr;
  std::optional<ZipDirectory> directory = ReadZipDirectory(file.get(), 0, length);
  if (!directory) return nullptr;
  // A damaged directory means a damaged archive: none of it is used, whatever records
  // still look sound.
  if (!directory->mendedDirectory.empty()) return nullptr;
  for (const DirectoryEntry& entry : directory->entries) {
    if (entry.failure != 0) return nullptr;
  }

  std::unique_ptr<EarlierArchive> archive(new EarlierArchive());
  archive->path_ = host;
  archive->length_ = length;
  archive->directory_ = std::move(*directory);
  for (const DirectoryEntry& entry : archive->directory_.entries) {
    const bool ownCipher =
        entry.cipher == DirectoryEntry::Cipher::None || entry.cipher == DirectoryEntry::Cipher::Aes;
    if (entry.kind != DirectoryEntry::Kind::File || entry.reader != DirectoryEntry::Reader::Own ||
        !ownCipher || entry.sharedHeader || !entry.nameKnown || entry.size == 0 ||
        entry.compressedSize > LargestStoredSize(entry.size)) {
      continue;
    }
    archive->bySize_.emplace(entry.size, &entry);
    ChunkSource source;
    if (!entry.chunkRecords.empty() && DecodeChunkRecords(entry, source)) {
      archive->chunkedByName_.emplace(std::string(LastNamePart(entry.storedName)), &entry);
    }
  }
  return archive;
}

std::vector<const DirectoryEntry*> EarlierArchive::Candidates(uint64_t size, uint32_t crc,
                                                              bool encrypted,
                                                              std::string_view fileName) const {
  std::vector<const DirectoryEntry*> found;
  const auto [begin, end] = bySize_.equal_range(size);
  for (auto it = begin; it != end; ++it) {
    const DirectoryEntry& entry = *it->second;
    if (entry.encrypted != encrypted) continue;
    if (encrypted) {
      if (LastNamePart(entry.storedName) != LastNamePart(fileName)) continue;
    } else if (!entry.checkCrc || entry.crc != crc) {
      continue;
    }
    found.push_back(&entry);
  }
  // Entries of the same name first: that is the file's own earlier copy.
  std::stable_partition(found.begin(), found.end(), [&](const DirectoryEntry* entry) {
    return LastNamePart(entry->storedName) == LastNamePart(fileName);
  });
  if (found.size() > kMostCandidates) found.resize(kMostCandidates);
  return found;
}

const DirectoryEntry* EarlierArchive::LargeCandidate(uint64_t size, bool encrypted,
                                                     std::string_view fileName) const {
  const auto [begin, end] = bySize_.equal_range(size);
  for (auto it = begin; it != end; ++it) {
    const DirectoryEntry& entry = *it->second;
    if (entry.encrypted == encrypted && LastNamePart(entry.storedName) == LastNamePart(fileName))
      return &entry;
  }
  return nullptr;
}

int EarlierArchive::ProveLarge(const DirectoryEntry& entry, const std::string& password,
                               const std::string& host, uint64_t size, const ByteProgress& progress,
                               bool& proven, uint32_t& fileCrc) const {
  proven = false;
  fileCrc = 0;
  if (entry.size != size || (entry.encrypted && password.empty())) return SQX_OK;
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(host.c_str(), "rb"));
  if (!file) return SQX_OK;
  const ArchiveStream stream{path_, 0, length_};
  EntryInflater inflater(stream, directory_);
  std::vector<unsigned char> current;
  uint64_t compared = 0;
  // A slice of the file that differs ends the stream with a code of its own.
  constexpr int kDiffers = -1;
  int abortCode = SQX_OK;
  // Exact: the copy takes every stored byte, so none may lie past the end of the stream.
  const int code = inflater.Stream(
      entry, password,
      [&](const char* data, size_t part) -> int {
        if (compared + part > size) return kDiffers;
        current.resize(part);
        if (std::fread(current.data(), 1, part, file.get()) != part ||
            std::memcmp(current.data(), data, part) != 0) {
          return kDiffers;
        }
        fileCrc = libdeflate_crc32(fileCrc, current.data(), part);
        compared += part;
        if (const int answer = progress(compared); answer != SQX_OK) {
          abortCode = answer;
          return answer;
        }
        return SQX_OK;
      },
      true);
  if (abortCode != SQX_OK) return abortCode;
  proven = code == SQX_OK && compared == size;
  return SQX_OK;
}

int EarlierArchive::ReadStored(const DirectoryEntry& entry, const StoredSink& sink,
                               uint32_t& storedCrc) const {
  storedCrc = 0;
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path_.c_str(), "rb"));
  if (!file) return SQX_ERROR_IO;
  const std::optional<uint64_t> offset = EntryDataOffset(file.get(), 0, directory_, entry);
  if (!offset || std::fseek(file.get(), static_cast<long>(*offset), SEEK_SET) != 0) {
    return SQX_ERROR_ARCHIVE_DAMAGED;
  }
  std::vector<unsigned char> slice(1 << 20);
  for (uint64_t left = entry.compressedSize; left > 0;) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(left, slice.size()));
    if (std::fread(slice.data(), 1, part, file.get()) != part) return SQX_ERROR_ARCHIVE_DAMAGED;
    storedCrc = libdeflate_crc32(storedCrc, slice.data(), part);
    if (const int code = sink(slice.data(), part); code != SQX_OK) return code;
    left -= part;
  }
  return SQX_OK;
}

std::shared_ptr<const ChunkSource>
EarlierArchive::ChunkedCandidate(uint64_t size, bool encrypted, std::string_view fileName,
                                 const std::string& password) const {
  if (encrypted && password.empty()) return nullptr;
  const DirectoryEntry* best = nullptr;
  const auto [begin, end] = chunkedByName_.equal_range(std::string(LastNamePart(fileName)));
  for (auto it = begin; it != end; ++it) {
    const DirectoryEntry* entry = it->second;
    if (entry->encrypted != encrypted) continue;
    if (best == nullptr || (entry->size == size && best->size != size) ||
        (best->size != size && entry->size > best->size)) {
      best = entry;
    }
  }
  if (best == nullptr) return nullptr;
  auto source = std::make_shared<ChunkSource>();
  if (!DecodeChunkRecords(*best, *source)) return nullptr;
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path_.c_str(), "rb"));
  if (!file) return nullptr;
  const std::optional<uint64_t> offset = EntryDataOffset(file.get(), 0, directory_, *best);
  if (!offset) return nullptr;
  source->dataOffset = *offset;
  if (encrypted) {
    unsigned char preamble[kPreambleSize];
    if (!ReadAt(file.get(), *offset, preamble, sizeof preamble)) return nullptr;
    auto keys = std::make_shared<EntryKeys>(password, preamble);
    // Another password: nothing of the entry is used.
    if (!keys->PasswordMatches()) return nullptr;
    source->keys = std::move(keys);
    source->dataOffset += kPreambleSize;
  }
  return source;
}

EntryReuser::EntryReuser(const EarlierArchive& archive)
    : archive_(archive), file_(platform::ReadOnlyFile::Open(archive.Path().native())) {}

EntryReuser::~EntryReuser() {
  if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
}

bool EntryReuser::ProvenStoredData(const DirectoryEntry& entry, const std::string& password,
                                   const unsigned char* content, size_t size,
                                   uint32_t contentCrc, std::vector<unsigned char>& stored) {
  const bool proven = ProveStoredData(entry, password, content, size, contentCrc, stored);
  // Small files are many and their buffers are kept for the next; a large one's are not.
  for (std::vector<unsigned char>* buffer : {&read_, &inflated_, &work_}) {
    if (buffer->capacity() > kChunkSize) std::vector<unsigned char>().swap(*buffer);
  }
  return proven;
}

bool EntryReuser::ProveStoredData(const DirectoryEntry& entry, const std::string& password,
                                  const unsigned char* content, size_t size,
                                  uint32_t contentCrc, std::vector<unsigned char>& stored) {
  if (!file_ || entry.size != size || size == 0) return false;
  if (entry.encrypted && password.empty()) return false;
  // The local header, its name and extra field and the stored data are read at once: the
  // extra field's length is guessed, and only a longer one takes a second read, for the
  // rest of the data. The header is checked exactly as a header read on its own would be.
  const ZipDirectory& directory = archive_.Directory();
  if (entry.headerOffset >= directory.directoryOffset) return false;
  const uint64_t room = directory.directoryOffset - entry.headerOffset;
  const size_t storedSize = static_cast<size_t>(entry.compressedSize);
  const size_t nameEnd = kLocalHeaderSize + entry.rawName.size();
  if (room < nameEnd) return false;
  const size_t span =
      static_cast<size_t>(std::min<uint64_t>(room, nameEnd + kLocalExtraGuess + storedSize));
  if (read_.size() < span) read_.resize(span);
  if (!file_->ReadAt(entry.headerOffset, read_.data(), span)) return false;
  const std::optional<uint64_t> offset = DataOffsetFrom(read_.data(), span, directory, entry);
  if (!offset) return false;
  // Where the data starts among the bytes read, and ends; DataOffsetFrom saw to it that it
  // ends before the directory.
  const size_t dataStart = static_cast<size_t>(*offset - entry.headerOffset);
  const size_t dataEnd = dataStart + storedSize;
  if (dataEnd > span) {
    if (read_.size() < dataEnd) read_.resize(dataEnd);
    if (!file_->ReadAt(entry.headerOffset + span, read_.data() + span, dataEnd - span)) {
      return false;
    }
  }
  const unsigned char* const storedData = read_.data() + dataStart;

  // The bytes checked are the very bytes copied: the stored data is read once, and
  // decrypted (when it is encrypted) in a copy of its own.
  const unsigned char* data = storedData;
  size_t dataSize = storedSize;
  if (entry.encrypted) {
    if (storedSize < kAesOverhead) return false;
    work_.assign(storedData, storedData + storedSize);
    EntryDecryptor decryptor(password, work_.data());
    // Another password: the entry is encrypted anew, with a salt of its own.
    if (!decryptor.PasswordMatches()) return false;
    dataSize = storedSize - kAesOverhead;
    decryptor.Decrypt(work_.data() + kPreambleSize, dataSize);
    if (!decryptor.Authentic(work_.data() + kPreambleSize + dataSize)) return false;
    data = work_.data() + kPreambleSize;
  }

  if (entry.method == kMethodStoreCode) {
    if (dataSize != size || std::memcmp(data, content, size) != 0) return false;
  } else {
    if (decompressor_ == nullptr) {
      decompressor_ = libdeflate_alloc_decompressor();
      if (decompressor_ == nullptr) return false;
    }
    if (inflated_.size() < size) inflated_.resize(size);
    size_t consumed = 0;
    size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor_, data, dataSize, inflated_.data(), size, &consumed, &produced);
    // Bytes after the end of the stream would be copied too: such an entry is not used.
    if (result != LIBDEFLATE_SUCCESS || consumed != dataSize || produced != size ||
        std::memcmp(inflated_.data(), content, size) != 0) {
      return false;
    }
  }
  // The record's own CRC must hold as well, so that the entry copied reads back whole in
  // any reader. content is what was compared, so its CRC is the caller's.
  if (entry.checkCrc && contentCrc != entry.crc) return false;
  stored.assign(storedData, storedData + storedSize);
  return true;
}

} // namespace corvane::cvbzip

namespace corvane::cvbzip {

bool EntryReuser::ReadArchive(uint64_t offset, unsigned char* out, size_t size) {
  return file_ && file_->ReadAt(offset, out, size);
}

bool EntryReuser::ProvenChunk(const ChunkSource& source, size_t index, const unsigned char* raw,
                              size_t size, uint32_t rawCrc, bool last,
                              std::vector<unsigned char>& deflate, uint32_t* storedCrc) {
  if (storedCrc != nullptr) *storedCrc = 0;
  if (!file_ || size == 0) return false;
  const uint64_t fileSize = index * kChunkSize + size;
  if (!source.Covers(index, last ? fileSize : source.entry->size, last)) return false;
  if (!source.crcs.empty() && source.crcs[index] != rawCrc) return false;
  const size_t length = source.lengths[index];
  deflate.resize(length + sizeof kStreamEnd);
  if (!ReadArchive(source.dataOffset + source.starts[index], deflate.data(), length)) {
    return false;
  }
  if (storedCrc != nullptr) *storedCrc = libdeflate_crc32(0, deflate.data(), length);
  if (source.keys) source.keys->DecryptAt(source.starts[index], deflate.data(), length);
  size_t input = length;
  if (!last) {
    std::memcpy(deflate.data() + length, kStreamEnd, sizeof kStreamEnd);
    input += sizeof kStreamEnd;
  }
  if (decompressor_ == nullptr) {
    decompressor_ = libdeflate_alloc_decompressor();
    if (decompressor_ == nullptr) return false;
  }
  work_.resize(size);
  size_t consumed = 0;
  size_t produced = 0;
  const libdeflate_result result = libdeflate_deflate_decompress_ex(
      decompressor_, deflate.data(), input, work_.data(), size, &consumed, &produced);
  // Every byte read must belong to the chunk's stream, and a chunk that is not the last
  // must leave its stream open on a byte boundary: only then did the end appended here
  // end it, and only then does it join the next chunk.
  if (result != LIBDEFLATE_SUCCESS || consumed != input || produced != size ||
      std::memcmp(work_.data(), raw, size) != 0) {
    return false;
  }
  deflate.resize(length);
  return true;
}

bool EntryReuser::Authenticate(const ChunkSource& source, const std::atomic<bool>* stop,
                               uint32_t& storedCrc, std::vector<unsigned char>& code,
                               bool& authentic) {
  storedCrc = 0;
  authentic = false;
  if (!file_ || !source.keys || source.dataOffset < kPreambleSize) return false;
  const uint64_t begin = source.dataOffset - kPreambleSize;
  const uint64_t total = source.entry->compressedSize;
  if (total < kAesOverhead) return false;
  const uint64_t dataEnd = total - kAesCodeSize;
  struct hmac_sha1_ctx hmac;
  source.keys->StartCode(hmac);
  std::vector<unsigned char> slice(1 << 20);
  for (uint64_t at = 0; at < dataEnd;) {
    if (stop != nullptr && *stop) return false;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(slice.size(), dataEnd - at));
    if (!ReadArchive(begin + at, slice.data(), part)) return false;
    storedCrc = libdeflate_crc32(storedCrc, slice.data(), part);
    const uint64_t dataFrom = std::max<uint64_t>(at, kPreambleSize);
    if (dataFrom < at + part) {
      hmac_sha1_update(&hmac, static_cast<size_t>(at + part - dataFrom),
                       slice.data() + (dataFrom - at));
    }
    at += part;
  }
  unsigned char stored[kAesCodeSize];
  if (!ReadArchive(begin + dataEnd, stored, sizeof stored)) return false;
  code.resize(kAesCodeSize);
  hmac_sha1_digest(&hmac, code.size(), code.data());
  authentic = std::memcmp(stored, code.data(), code.size()) == 0;
  return true;
}

} // namespace corvane::cvbzip
