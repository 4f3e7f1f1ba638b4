#pragma once

// An earlier archive of the same store, whose stored entries a new backup copies instead
// of compressing the same bytes again. A repeat backup of a store that barely changed
// then costs about one read of the store.
//
// Nothing here is taken on trust. The earlier archive's records only say which entries
// may hold a file (same size, and for plain entries the same CRC; for encrypted ones,
// whose CRC is not stored, the same file name); the entry's stored bytes are then read
// once, decrypted with the current password (its check bytes and authentication code must
// agree), inflated and compared byte for byte with the file as it is now. Only the bytes
// that passed that comparison are copied, so damage in an old archive, a changed byte in a
// file of the same size and time, or a password change can never carry over into a new
// archive. An archive whose directory is damaged, that is split into volumes, or that is
// no ZIP file at all is not used.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/cvbzip/zip_directory.h"
#include "platform/file_io.h"

struct libdeflate_decompressor;

namespace corvane::cvbzip {

class EntryKeys;

// An earlier entry written in chunks with chunk records, whose chunks a large file may
// take one by one: chunk k of the file is tried against chunk k of the entry.
struct ChunkSource {
  const DirectoryEntry* entry = nullptr;
  uint64_t dataOffset = 0;      // where the deflate data starts (after salt and check)
  unsigned chunkShift = 0;
  std::vector<uint64_t> starts; // chunk k takes [starts[k], starts[k + 1]) of the data
  std::vector<uint32_t> lengths;
  std::vector<uint32_t> crcs;   // of each chunk's file bytes; empty for encrypted entries
  std::shared_ptr<const EntryKeys> keys; // encrypted entries: the current password's keys

  size_t Count() const { return lengths.size(); }
  // Whether chunk index of a file of fileSize bytes, the last of the file or not, may be
  // the entry's chunk of that index: the same file bytes, and the entry's chunk ends its
  // deflate stream exactly when the file's does.
  bool Covers(size_t index, uint64_t fileSize, bool last) const;
};

// Fills source from entry's chunk records (all but its data offset and keys); false when
// it has none or they do not agree with its record.
bool DecodeChunkRecords(const DirectoryEntry& entry, ChunkSource& source);

class EarlierArchive {
public:
  // nullptr when there is no such file or it cannot be used as a whole (see above).
  static std::unique_ptr<const EarlierArchive> Open(const std::filesystem::path& host);

  // The entries that may hold a file of size bytes: with crc for plain entries, or, for
  // encrypted ones, with fileName as the last part of their name. At most a few, the
  // likeliest first; each must still be proven by an EntryReuser.
  std::vector<const DirectoryEntry*> Candidates(uint64_t size, uint32_t crc, bool encrypted,
                                                std::string_view fileName) const;

  // For a file too large to hold at once: the entry of the same size and name, or null.
  const DirectoryEntry* LargeCandidate(uint64_t size, bool encrypted,
                                       std::string_view fileName) const;

  // Proves, on the calling thread, that entry holds the size bytes of the file at host now:
  // its stored bytes are decrypted, authenticated, inflated and compared slice by slice.
  // progress gets the bytes compared so far and may end the proof with its code. Returns
  // SQX_OK with proven set and fileCrc the file's CRC-32, SQX_OK with proven clear when the
  // entry does not hold the file, or progress's code.
  using ByteProgress = std::function<int(uint64_t done)>;
  int ProveLarge(const DirectoryEntry& entry, const std::string& password,
                 const std::string& host, uint64_t size, const ByteProgress& progress,
                 bool& proven, uint32_t& fileCrc) const;
  // The entry's stored bytes in slices to sink, and their CRC-32 in storedCrc, so that two
  // reads of them can be compared. A result code (sink's, or one of reading).
  using StoredSink = std::function<int(const unsigned char* data, size_t size)>;
  int ReadStored(const DirectoryEntry& entry, const StoredSink& sink, uint32_t& storedCrc) const;

  // For a large file compressed in chunks: the deflated entry of the same name (its last
  // part) and encryption whose chunk records are sound, with its keys under password
  // when it is encrypted (whose check bytes must match); null when there is none. An
  // entry of the file's very size comes first, then the largest.
  std::shared_ptr<const ChunkSource> ChunkedCandidate(uint64_t size, bool encrypted,
                                                      std::string_view fileName,
                                                      const std::string& password) const;

  const std::filesystem::path& Path() const { return path_; }
  const ZipDirectory& Directory() const { return directory_; }

private:
  EarlierArchive() = default;

  std::filesystem::path path_;
  uint64_t length_ = 0;
  ZipDirectory directory_;
  // Usable entries by their size.
  std::unordered_multimap<uint64_t, const DirectoryEntry*> bySize_;
  // Usable entries with sound chunk records, by the last part of their name.
  std::unordered_multimap<std::string, const DirectoryEntry*> chunkedByName_;
};

// The tools of one worker thread for proving and fetching earlier entries. Not
// thread-safe: one per thread.
class EntryReuser {
public:
  explicit EntryReuser(const EarlierArchive& archive);
  EntryReuser(const EntryReuser&) = delete;
  EntryReuser& operator=(const EntryReuser&) = delete;
  ~EntryReuser();

  // True when the stored data of entry, then copied into stored, is proven to stand for
  // the size bytes of content (decrypted with password when the entry is encrypted), whose
  // CRC-32 the caller gives in contentCrc. On false, stored is left as it was.
  bool ProvenStoredData(const DirectoryEntry& entry, const std::string& password,
                        const unsigned char* content, size_t size, uint32_t contentCrc,
                        std::vector<unsigned char>& stored);

  // True when chunk index of source's entry stands for the size file bytes at raw
  // (its CRC matches the record, when there is one; its stored bytes are read once,
  // decrypted when encrypted, inflated on their own and compared byte for byte). On true,
  // deflate holds the chunk's deflate data (decrypted), ready to be joined to others.
  // storedCrc, unless null, gets the CRC-32 of the chunk's stored bytes as read (before
  // decryption).
  bool ProvenChunk(const ChunkSource& source, size_t index, const unsigned char* raw,
                   size_t size, uint32_t rawCrc, bool last, std::vector<unsigned char>& deflate,
                   uint32_t* storedCrc);
  // The stored bytes of source's encrypted entry but its authentication code: their
  // CRC-32 in storedCrc and the code they should carry in code. Returns false when they
  // cannot be read (or stop is set); authentic tells whether the stored code is that code.
  bool Authenticate(const ChunkSource& source, const std::atomic<bool>* stop,
                    uint32_t& storedCrc, std::vector<unsigned char>& code, bool& authentic);
  // size bytes of the earlier archive from offset; false when they cannot be read.
  bool ReadArchive(uint64_t offset, unsigned char* out, size_t size);

private:
  bool ProveStoredData(const DirectoryEntry& entry, const std::string& password,
                       const unsigned char* content, size_t size, uint32_t contentCrc,
                       std::vector<unsigned char>& stored);

  const EarlierArchive& archive_;
  std::optional<platform::ReadOnlyFile> file_;
  libdeflate_decompressor* decompressor_ = nullptr;
  std::vector<unsigned char> work_;
  // A small entry's local header and stored data as read, and its data inflated; kept
  // from one entry to the next, and grown only, since the next file needs the same.
  std::vector<unsigned char> read_;
  std::vector<unsigned char> inflated_;
};

} // namespace corvane::cvbzip
