#include "archive/cvbzip/earlier_archive.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/entry_inflater.h"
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

} // namespace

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
                               const fs::path& host, uint64_t size, const ByteProgress& progress,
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

EntryReuser::EntryReuser(const EarlierArchive& archive) : archive_(archive) {
  file_ = std::fopen(archive.Path().c_str(), "rb");
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

EntryReuser::~EntryReuser() {
  if (file_ != nullptr) std::fclose(file_);
  if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
}

bool EntryReuser::ProvenStoredData(const DirectoryEntry& entry, const std::string& password,
                                   const unsigned char* content, size_t size,
                                   std::vector<unsigned char>& stored) {
  if (file_ == nullptr || entry.size != size || size == 0) return false;
  if (entry.encrypted && password.empty()) return false;
  const std::optional<uint64_t> offset = EntryDataOffset(file_, 0, archive_.Directory(), entry);
  if (!offset) return false;
  const size_t storedSize = static_cast<size_t>(entry.compressedSize);
  stored.resize(storedSize);
  if (!ReadAt(file_, *offset, stored.data(), storedSize)) return false;

  // The bytes checked are the very bytes copied: the stored data is read once, and
  // decrypted (when it is encrypted) in a copy of its own.
  const unsigned char* data = stored.data();
  size_t dataSize = storedSize;
  if (entry.encrypted) {
    if (storedSize < kAesOverhead) return false;
    work_.assign(stored.begin(), stored.end());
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
    std::vector<unsigned char> inflated(size);
    size_t consumed = 0;
    size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor_, data, dataSize, inflated.data(), size, &consumed, &produced);
    // Bytes after the end of the stream would be copied too: such an entry is not used.
    if (result != LIBDEFLATE_SUCCESS || consumed != dataSize || produced != size ||
        std::memcmp(inflated.data(), content, size) != 0) {
      return false;
    }
  }
  // The record's own CRC must hold as well, so that the entry copied reads back whole in
  // any reader.
  return !entry.checkCrc || libdeflate_crc32(0, content, size) == entry.crc;
}

} // namespace corvane::cvbzip
