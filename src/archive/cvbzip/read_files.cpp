// Reading an archive: listing its entries, and extracting or checking the ones the
// program names. An archive in one file whose directory the library's own reader takes,
// and whose data it decodes, is listed and extracted through that reader, which inflates
// on every core; everything else (sets of volumes, other methods and encryptions,
// directories it declines) goes through libarchive's seekable ZIP reader, with the own
// reader's view of the directory, where it has one, to name what neither decodes.

#include "archive/cvbzip/read_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/cvbzip/directory_extraction.h"
#include "archive/cvbzip/extracted_files.h"
#include "archive/cvbzip/extraction_run.h"
#include "archive/cvbzip/library_support.h"
#include "archive/cvbzip/volume_set.h"
#include "archive/cvbzip/zip_directory.h"
#include "platform/text.h"

namespace corvane::cvbzip {
namespace {

// The size libarchive read for an entry, when it read one.
std::optional<uint64_t> EntrySize(struct archive_entry* entry) {
  if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0) return std::nullopt;
  return static_cast<uint64_t>(archive_entry_size(entry));
}

namespace fs = std::filesystem;

constexpr uint64_t kProgressStep = 1 << 20;
// Entries up to this size are read into memory and written by the file writer's thread.
constexpr int64_t kInMemoryEntry = 4 << 20;

struct ArchiveReadFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

// Answers libarchive's password questions through the program's callback, once.
// libarchive asks again at once after a wrong answer (thousands of times), and again at
// each further encrypted entry after no answer, so the outcome of the one question is
// kept: a second question means the answer was wrong, and after a wrong, empty or
// aborted answer no more questions reach the program.
class PasswordSource {
public:
  explicit PasswordSource(CallbackChannel& channel) : channel_(channel) {}

  static const char* Callback(struct archive*, void* self) {
    return static_cast<PasswordSource*>(self)->Answer();
  }

  // The code for an entry whose data libarchive refused for want of a password.
  int Failure() const {
    if (outcome_ == SQX_OK) return SQX_ERROR_WRONG_PASSWORD;
    return outcome_;
  }
  bool Aborted() const { return outcome_ == SQX_ERROR_ABORTED; }

private:
  const char* Answer() {
    if (outcome_ != SQX_OK) return nullptr;
    if (given_) {
      outcome_ = SQX_ERROR_WRONG_PASSWORD;
      return nullptr;
    }
    const int code = channel_.PasswordRequest(password_);
    if (code != SQX_OK) {
      outcome_ = code;
      return nullptr;
    }
    if (password_.empty()) {
      outcome_ = SQX_ERROR_PASSWORD_MISSING;
      return nullptr;
    }
    given_ = true;
    return password_.c_str();
  }

  CallbackChannel& channel_;
  std::string password_;
  bool given_ = false;
  int outcome_ = SQX_OK;
};

bool Contains(const char* text, const char* part) {
  return text != nullptr &&
         platform::FoldCase(text).find(platform::FoldCase(part)) != std::string::npos;
}

// The code for a failed read of an entry's data.
int DataFailure(struct archive* a, const PasswordSource& passwords, const VolumeReader& reader) {
  if (passwords.Aborted()) return SQX_ERROR_ABORTED;
  if (reader.LastError() != SQX_OK) return reader.LastError();
  const char* message = archive_error_string(a);
  if (Contains(message, "passphrase")) return passwords.Failure();
  if (Contains(message, "crc") || Contains(message, "authentication")) {
    return SQX_ERROR_CRC_MISMATCH;
  }
  if (Contains(message, "unsupported")) return SQX_ERROR_UNSUPPORTED_ARCHIVE;
  return SQX_ERROR_ARCHIVE_DAMAGED;
}

// Whether the archive data starts with an entry's local header, at the start of the
// file or after the header of a first volume. An archive without entries starts with
// its end record instead.
bool StartsWithEntry(const fs::path& firstVolume) {
  std::FILE* file = std::fopen(firstVolume.c_str(), "rb");
  if (file == nullptr) return false;
  char bytes[kVolumeHeaderSize + 4] = {};
  const size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  constexpr char kLocalHeader[] = {'P', 'K', 3, 4};
  return (got >= 4 && std::memcmp(bytes, kLocalHeader, 4) == 0) ||
         (got == sizeof bytes && std::memcmp(bytes + kVolumeHeaderSize, kLocalHeader, 4) == 0);
}

// libarchive gives no UTF-8 form of a name that the archive does not mark as UTF-8; its
// bytes are then in the code page of the writer.
std::string StoredName(struct archive_entry* entry, unsigned codePage) {
  if (const char* name = archive_entry_pathname_utf8(entry)) return name;
  const char* raw = archive_entry_pathname(entry);
  return raw == nullptr ? std::string() : NameFromCodePage(raw, codePage);
}

// The own reader's records by their stored bytes, for the entries libarchive lists.
class KnownEntries {
public:
  explicit KnownEntries(const std::optional<ZipDirectory>& directory) {
    if (!directory) return;
    for (const DirectoryEntry& entry : directory->entries) {
      if (entry.nameKnown) byRawName_.emplace(entry.rawName, &entry);
    }
  }
  const DirectoryEntry* Find(struct archive_entry* entry) const {
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr) return nullptr;
    const auto found = byRawName_.find(raw);
    return found == byRawName_.end() ? nullptr : found->second;
  }

private:
  std::unordered_map<std::string, const DirectoryEntry*> byRawName_;
};

// ZipCrypto checks a password against one byte of each entry, so a wrong password passes
// for one entry in 256, and the entry's data then decrypts to noise that fails to inflate
// or fails its CRC. Such failures wait for the end of the call: when no encrypted entry
// decrypted whole with the password given, the password is wrong and they are reported
// so; when one did, the password is right and they are damage. A failed authentication
// code is damage at once: WinZip AES checks the password with two bytes and its own code.
// Only entries the own reader's directory shows to be ZipCrypto wait.
class DecryptionFailures {
public:
  // True when the failure of an encrypted entry waits.
  bool Defer(int code, bool authenticationFailed, std::string name) {
    if ((code != SQX_ERROR_CRC_MISMATCH && code != SQX_ERROR_ARCHIVE_DAMAGED) ||
        authenticationFailed) {
      return false;
    }
    deferred_.emplace_back(code, std::move(name));
    return true;
  }
  void Decrypted() { decrypted_ = true; }
  // Notes what waited; true when that stops everything.
  bool NoteAll(ExtractionRun& run) {
    bool stop = false;
    for (const auto& [code, name] : deferred_)
      stop = run.Note(decrypted_ ? code : SQX_ERROR_WRONG_PASSWORD, name) || stop;
    deferred_.clear();
    return stop;
  }

private:
  std::vector<std::pair<int, std::string>> deferred_;
  bool decrypted_ = false;
};

// One opened archive, read entry by entry.
class Reader {
public:
  Reader(const char* archivePath, CallbackChannel& channel)
      : archivePath_(archivePath), channel_(channel), passwords_(channel) {}

  // Finds the volumes (asking for missing ones); then either OwnDirectory or
  // OpenLibarchive, for listing and extracting alike.
  int OpenVolumes() { return VolumeReader::Open(paths_, archivePath_, channel_, volumes_); }

  // The directory of an archive in one file as the library reads it itself, or nullopt
  // for one that libarchive must read. stream is where its data lies. The directory may
  // still hold entries that only libarchive decodes.
  std::optional<ZipDirectory> OwnDirectory(ArchiveStream& stream) const {
    if (!volumes_->OneFile(stream.path, stream.base, stream.length)) return std::nullopt;
    std::FILE* file = std::fopen(stream.path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::optional<ZipDirectory> directory = ReadZipDirectory(
        file, stream.base, stream.length, [this] { return paths_.NameCodePage(); });
    std::fclose(file);
    // An archive whose data starts with an entry is not empty, whatever its end says;
    // libarchive reports the damage.
    if (directory && directory->entries.empty() && StartsWithEntry(stream.path)) {
      return std::nullopt;
    }
    return directory;
  }

  // directory: the own reader's view, whose mended directory libarchive reads in place of
  // one with damaged records.
  int OpenLibarchive(const std::optional<ZipDirectory>& directory) {
    if (directory && !directory->mendedDirectory.empty()) {
      volumes_->ReplaceTail(directory->directoryOffset, directory->mendedDirectory);
    }
    archive_.reset(archive_read_new());
    if (!archive_) return SQX_ERROR_INTERNAL;
    archive_read_support_format_zip_seekable(archive_.get());
    archive_read_set_passphrase_callback(archive_.get(), &passwords_, &PasswordSource::Callback);
    if (volumes_->AttachTo(archive_.get()) != ARCHIVE_OK) {
      if (volumes_->LastError() != SQX_OK) return volumes_->LastError();
      return SQX_ERROR_ARCHIVE_DAMAGED;
    }
    startsWithEntry_ = StartsWithEntry(paths_.ToHost(archivePath_));
    return SQX_OK;
  }

  // The next file entry (folders are skipped), null at the end, or a failure in code.
  struct archive_entry* Next(int& code) {
    for (;;) {
      struct archive_entry* entry = nullptr;
      const int status = archive_read_next_header(archive_.get(), &entry);
      if (status == ARCHIVE_EOF) {
        // libarchive reads some damaged central directories as an empty one. An archive
        // whose data starts with an entry is not empty, and must not read as a success.
        if ((entriesSeen_ == 0 && startsWithEntry_) || folderWithData_) {
          code = SQX_ERROR_ARCHIVE_DAMAGED;
        }
        return nullptr;
      }
      if (status < ARCHIVE_WARN) {
        code = volumes_->LastError() != SQX_OK ? volumes_->LastError() : SQX_ERROR_ARCHIVE_DAMAGED;
        return nullptr;
      }
      ++entriesSeen_;
      if (archive_entry_filetype(entry) != AE_IFDIR) return entry;
      // A folder holds no data: one that does is a file whose type bits were damaged,
      // and it must not simply go missing from a restore that reports success.
      if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
        folderWithData_ = true;
      }
    }
  }

  // Reads the current entry's data into file or memory (both null: read and check only),
  // with progress. An entry yields no more bytes than it declares: libarchive inflates a
  // stream to its end before it compares the length, and an entry that declares 1,000
  // bytes may inflate to gigabytes, all of which would be kept in memory or written.
  int ReadData(struct archive_entry* entry, std::FILE* file, FileBytes* memory = nullptr) {
    const bool declared = archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0;
    const la_int64_t size = declared ? archive_entry_size(entry) : 0;
    char buffer[1 << 16];
    uint64_t done = 0;
    uint64_t nextReport = kProgressStep;
    authenticationFailed_ = false;
    for (;;) {
      const la_ssize_t got = archive_read_data(archive_.get(), buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        authenticationFailed_ = Contains(archive_error_string(archive_.get()), "authentication");
        return DataFailure(archive_.get(), passwords_, *volumes_);
      }
      if (declared && static_cast<uint64_t>(got) > static_cast<uint64_t>(size) - done) {
        return SQX_ERROR_ARCHIVE_DAMAGED;
      }
      if (file != nullptr &&
          std::fwrite(buffer, 1, static_cast<size_t>(got), file) != static_cast<size_t>(got)) {
        return CodeFromErrno(errno, SQX_ERROR_IO);
      }
      if (memory != nullptr) {
        // Grown and copied with memcpy: the buffer's allocator would construct byte by byte.
        const size_t kept = memory->size();
        memory->resize(kept + static_cast<size_t>(got));
        std::memcpy(memory->data() + kept, buffer, static_cast<size_t>(got));
      }
      done += static_cast<uint64_t>(got);
      if (size > 0 && done >= nextReport && done < static_cast<uint64_t>(size)) {
        nextReport = done + kProgressStep;
        if (const int code = channel_.Progress(static_cast<int>(done * 100 / size));
            code != SQX_OK) {
          return code;
        }
      }
    }
    return channel_.Progress(100);
  }

  const HostPaths& Paths() const { return paths_; }
  int VolumeCount() const { return volumes_->VolumeCount(); }
  // The last ReadData failed on an entry's authentication code.
  bool AuthenticationFailed() const { return authenticationFailed_; }
  // The entry's name as the own reader's record of it says, where there is one, so that
  // both readers give every name alike (a writer's Unicode name included).
  std::string StoredName(struct archive_entry* entry, const DirectoryEntry* record) const {
    if (record != nullptr) return record->storedName;
    return cvbzip::StoredName(entry, paths_.NameCodePage());
  }

private:
  std::string archivePath_;
  CallbackChannel& channel_;
  HostPaths paths_;
  PasswordSource passwords_;
  std::unique_ptr<VolumeReader> volumes_;
  std::unique_ptr<struct archive, ArchiveReadFree> archive_;
  bool startsWithEntry_ = false;
  bool folderWithData_ = false;
  bool authenticationFailed_ = false;
  uint64_t entriesSeen_ = 0;
};

std::optional<std::time_t> ModificationTime(struct archive_entry* entry) {
  if (!archive_entry_mtime_is_set(entry)) return std::nullopt;
  return archive_entry_mtime(entry);
}

// Writes a large entry to destination as it is read, through a temporary file beside it.
int ExtractTo(Reader& reader, struct archive_entry* entry, const fs::path& destination) {
  TemporaryFile temporary;
  if (const int code = OpenTemporary(destination, temporary); code != SQX_OK) return code;
  const int code = reader.ReadData(entry, temporary.stream);
  return FinishTemporary(temporary, destination, ModificationTime(entry), code);
}

std::string FieldText(const char* field, size_t size) {
  const void* end = std::memchr(field, '\0', size);
  return end == nullptr ? std::string() : std::string(field, static_cast<const char*>(end));
}

} // namespace

bool AppendName(SqxListEntry*& first, SqxListEntry*& last, intptr_t& count, const char* name) {
  const size_t length = std::strlen(name);
  auto* entry = static_cast<SqxListEntry*>(std::malloc(offsetof(SqxListEntry, name) + length + 1));
  if (entry == nullptr) return false;
  entry->next = nullptr;
  std::memcpy(reinterpret_cast<char*>(entry) + offsetof(SqxListEntry, name), name, length + 1);
  if (last == nullptr) {
    first = entry;
  } else {
    last->next = entry;
  }
  last = entry;
  ++count;
  return true;
}

int ExtractFiles(const char* archivePath, const SqxFileList& names,
                 const SqxExtractOptions* options, SqxCallback callback, void* userValue) {
  std::string outputFolder;
  if (options != nullptr) {
    outputFolder = FieldText(options->outputFolder, sizeof options->outputFolder);
  }
  CallbackChannel channel(callback, userValue);
  Reader reader(archivePath, channel);
  // Entry folders are made below the folder to extract into, never on a drive that is not
  // there: they would hide under the disk once it is mounted again.
  if (reader.Paths().DriveMissing(outputFolder)) return SQX_ERROR_DRIVE_MISSING;
  if (const int code = reader.OpenVolumes(); code != SQX_OK) return code;
  ArchiveStream stream;
  const std::optional<ZipDirectory> directory = reader.OwnDirectory(stream);
  if (directory && !directory->needsLibarchive) {
    return ExtractFromDirectory(stream, *directory, names, options, outputFolder, channel,
                                reader.Paths());
  }
  if (const int code = reader.OpenLibarchive(directory); code != SQX_OK) return code;

  // Declared after the reader so that it ends first: every queued file is written before
  // the call returns.
  ExtractionRun run(options != nullptr, channel);
  DestinationPaths destinations(reader.Paths());
  const ListMatcher wanted(&names);
  // The records libarchive does not see, as the own reader would name them.
  if (directory) {
    for (const DirectoryEntry& entry : directory->entries) {
      if (entry.failure != SQX_ERROR_ARCHIVE_DAMAGED ||
          (entry.nameKnown && !wanted.Matches(ProgramName(entry.storedName)))) {
        continue;
      }
      if (const EntryNotice notice = NoticeFor(entry);
          run.Note(entry.failure, notice.name, notice.detail)) {
        return run.FirstFailure();
      }
    }
  }
  const KnownEntries known(directory);
  DecryptionFailures decryption;
  // The outcome of an entry's data: noted, or left for the end when it may be the
  // password's fault. True when it stops everything.
  const auto noteData = [&](struct archive_entry* entry, int failure, const std::string& name,
                            const DirectoryEntry* record) {
    if (!archive_entry_is_data_encrypted(entry)) {
      return failure != SQX_OK &&
             run.Note(failure, name,
                      record != nullptr && failure == SQX_ERROR_UNSUPPORTED_ARCHIVE
                          ? MethodDescription(*record)
                          : std::string());
    }
    if (failure == SQX_OK) {
      decryption.Decrypted();
      return false;
    }
    // Only ZipCrypto's check is that weak; an entry of unknown encryption (in a set of
    // volumes, which only this library writes, with WinZip AES) is judged at once.
    const bool zipCrypto = record != nullptr && record->cipher == DirectoryEntry::Cipher::ZipCrypto;
    if (zipCrypto && decryption.Defer(failure, reader.AuthenticationFailed(), name)) return false;
    return run.Note(failure, name);
  };
  int code = SQX_OK;
  while (struct archive_entry* entry = reader.Next(code)) {
    if (run.NoteWritten()) return run.FirstFailure();
    const DirectoryEntry* record = known.Find(entry);
    const std::string storedName = reader.StoredName(entry, record);
    const std::string listedName = ProgramName(storedName);
    if (!wanted.Matches(listedName)) continue;
    const std::string name = SafeProgramName(storedName);
    if (name.empty()) {
      if (run.Note(SQX_ERROR_UNSAFE_ENTRY_NAME, listedName)) return run.FirstFailure();
      continue;
    }
    // What neither reader decodes is named with its method, and not read: libarchive
    // would report noise from it as damage.
    if (record != nullptr && record->reader == DirectoryEntry::Reader::Nobody) {
      if (run.Note(record->failure, name, NoticeFor(*record).detail)) return run.FirstFailure();
      continue;
    }
    if (options == nullptr) {
      if (const int failure = channel.EntryToTest(name, EntrySize(entry)); failure != SQX_OK) {
        if (run.Note(failure, name)) return run.FirstFailure();
        continue;
      }
      if (noteData(entry, reader.ReadData(entry, nullptr), name, record)) return run.FirstFailure();
      continue;
    }
    // A link (or any entry that is no plain file) is never restored: as a link it could
    // lead later entries out of the destination, as a file it would hold wrong data.
    if (archive_entry_filetype(entry) != AE_IFREG) {
      if (run.Note(SQX_ERROR_UNSAFE_ENTRY_NAME, name)) return run.FirstFailure();
      continue;
    }
    std::string destination = ExtractionDestination(*options, name, outputFolder);
    const std::optional<uint64_t> size = EntrySize(entry);
    if (const int failure = channel.NextFileToExtract(name, destination, size);
        failure != SQX_OK) {
      if (run.Note(failure, name)) return run.FirstFailure();
      continue;
    }
    bool isNew = false;
    const fs::path host = destinations.ToHost(destination, &isNew);
    int failure = SQX_ERROR_IO;
    if (host.empty()) {
      // Not a path of the environment: nothing to write to.
    } else if (size && *size <= static_cast<uint64_t>(kInMemoryEntry)) {
      FileBytes bytes;
      bytes.reserve(static_cast<size_t>(*size));
      failure = reader.ReadData(entry, nullptr, &bytes);
      if (failure == SQX_OK) {
        run.Writer().Write(host, std::move(bytes), ModificationTime(entry), isNew, name);
      }
    } else {
      // Files are written in archive order, so that of two entries with one destination
      // the later wins.
      run.Writer().Drain();
      failure = ExtractTo(reader, entry, host);
    }
    if (host.empty()) {
      if (run.Note(failure, name)) return run.FirstFailure();
    } else if (noteData(entry, failure, name, record)) {
      return run.FirstFailure();
    }
  }
  if (decryption.NoteAll(run) || run.Drain()) return run.FirstFailure();
  if (code != SQX_OK) run.Note(code);
  return run.FirstFailure();
}

// Lists through the library's own reader wherever it takes the archive, as extraction
// does: the two must agree on every name, or a restore would select names that it then
// never finds (the central directory and the local headers can name different files).
// A record that cannot be read lists no entry; the listing names it and fails, and the
// sound entries after it are still listed. SQX_OK when no record is damaged.
int NameDamagedRecords(const ZipDirectory& directory, CallbackChannel& channel) {
  int code = SQX_OK;
  for (const DirectoryEntry& entry : directory.entries) {
    if (entry.failure != SQX_ERROR_ARCHIVE_DAMAGED) continue;
    const EntryNotice notice = NoticeFor(entry);
    if (channel.EntryFailed(notice.name, entry.failure, notice.detail) == SQX_ERROR_ABORTED) {
      return SQX_ERROR_ABORTED;
    }
    code = SQX_ERROR_ARCHIVE_DAMAGED;
  }
  return code;
}

int ListFromDirectory(const ZipDirectory& directory, const ListMatcher& wanted,
                      SqxArcFileList& entries, SqxArchiveInfo& summary, CallbackChannel& channel) {
  int code = NameDamagedRecords(directory, channel);
  if (code == SQX_ERROR_ABORTED) return code;
  for (const DirectoryEntry& entry : directory.entries) {
    if (entry.failure == SQX_ERROR_ARCHIVE_DAMAGED) continue;
    if (entry.kind == DirectoryEntry::Kind::Folder) {
      // A folder holds no data: one that does is a file whose type bits were damaged.
      if (entry.size > 0) code = SQX_ERROR_ARCHIVE_DAMAGED;
      continue;
    }
    const std::string name = ProgramName(entry.storedName);
    if (!wanted.Matches(name)) continue;
    if (!AppendName(entries.first, entries.last, entries.count, name.c_str())) {
      return SQX_ERROR_INTERNAL;
    }
    ++summary.entryCount;
    if (entry.encrypted) summary.encrypted = 1;
    summary.unpackedSize += static_cast<int64_t>(entry.size);
  }
  return code;
}

int ListFiles(const char* archivePath, const SqxFileList& masks, SqxArcFileList& entries,
              SqxArchiveInfo* info, SqxCallback callback, void* userValue) {
  CallbackChannel channel(callback, userValue);
  Reader reader(archivePath, channel);
  if (const int code = reader.OpenVolumes(); code != SQX_OK) return code;
  SqxArchiveInfo summary{};
  summary.size = sizeof summary;
  summary.volumeCount = reader.VolumeCount();
  const ListMatcher wanted(&masks);
  ArchiveStream stream;
  const std::optional<ZipDirectory> directory = reader.OwnDirectory(stream);
  if (directory && !directory->needsLibarchive) {
    const int code = ListFromDirectory(*directory, wanted, entries, summary, channel);
    if (info != nullptr) *info = summary;
    return code;
  }
  if (const int code = reader.OpenLibarchive(directory); code != SQX_OK) return code;
  const KnownEntries known(directory);
  int code = directory ? NameDamagedRecords(*directory, channel) : SQX_OK;
  if (code == SQX_ERROR_ABORTED) return code;
  while (struct archive_entry* entry = reader.Next(code)) {
    const std::string name = ProgramName(reader.StoredName(entry, known.Find(entry)));
    if (!wanted.Matches(name)) continue;
    if (!AppendName(entries.first, entries.last, entries.count, name.c_str())) {
      return SQX_ERROR_INTERNAL;
    }
    ++summary.entryCount;
    if (archive_entry_is_encrypted(entry)) summary.encrypted = 1;
    if (archive_entry_size_is_set(entry)) summary.unpackedSize += archive_entry_size(entry);
  }
  if (info != nullptr) *info = summary;
  return code;
}

} // namespace corvane::cvbzip
