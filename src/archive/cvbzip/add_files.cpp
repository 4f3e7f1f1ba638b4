// Writing an archive: one ZIP stream through libarchive, cut into volumes when asked,
// with the program's callback before every listed file and while each file is stored.

#include "archive/cvbzip/add_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "archive/cvbzip/library_support.h"
#include "archive/cvbzip/volume_set.h"

namespace corvane::cvbzip {
namespace {

namespace fs = std::filesystem;

// Progress goes to the callback at most once per this many bytes, and at each file's end:
// the program repaints its windows on every callback.
constexpr uint64_t kProgressStep = 1 << 20;
constexpr size_t kChunk = 1 << 16;

struct ArchiveWriteFree {
  void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(struct archive_entry* e) const { archive_entry_free(e); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Deflate levels for the compression codes 1 (fastest) to 5 (smallest).
constexpr int kDeflateLevels[] = {1, 3, 6, 8, 9};

std::string WriterOptions(const SqxAddOptions& options, bool encrypted) {
  std::string text = "zip:hdrcharset=UTF-8";
  if (options.compression == SQX_COMPRESSION_STORE) {
    text += ",zip:compression=store";
  } else {
    text += ",zip:compression=deflate,zip:compression-level=" +
            std::to_string(kDeflateLevels[options.compression - 1]);
  }
  if (encrypted) text += ",zip:encryption=aes256";
  return text;
}

la_ssize_t WriteCallback(struct archive*, void* writer, const void* data, size_t size) {
  static_cast<VolumeWriter*>(writer)->Write(data, size);
  return static_cast<la_ssize_t>(size);
}

// The code for a failed libarchive call: the volume writer's own when it caused the
// failure, otherwise a full disk or the like from errno, otherwise an internal error.
int WriterFailure(struct archive* a, const VolumeWriter& writer) {
  if (writer.LastError() != SQX_OK) return writer.LastError();
  return CodeFromErrno(archive_errno(a), SQX_ERROR_IO);
}

class Adder {
public:
  Adder(const SqxAddOptions& options, CallbackChannel& channel, struct archive* a,
        VolumeWriter& writer, const HostPaths& paths)
      : options_(options), channel_(channel), archive_(a), writer_(writer), paths_(paths) {}

  // Asks for the entry name of one listed source and stores the file under it.
  int AddOne(const std::string& sourcePath) {
    std::string entryName = sourcePath;
    if (const int code = channel_.NextFileToAdd(entryName); code != SQX_OK) return code;

    // Missing sources and folders are skipped: the program lists files that may have
    // gone, and names every entry of a folder listing, sub-folders included.
    const fs::path host = paths_.ToHost(sourcePath);
    std::error_code error;
    const fs::file_status status = host.empty() ? fs::file_status() : fs::status(host, error);
    if (!fs::is_regular_file(status)) return SQX_OK;

    const std::string storedName = StoredNameForAdding(entryName);
    if (storedName.empty()) return SQX_ERROR_UNSAFE_ENTRY_NAME;

    std::unique_ptr<std::FILE, FileClose> file(std::fopen(host.c_str(), "rb"));
    if (!file) return SQX_ERROR_SOURCE_UNREADABLE;
    const uint64_t size = fs::file_size(host, error);
    if (error) return SQX_ERROR_SOURCE_UNREADABLE;

    std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), storedName.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    archive_entry_set_mtime(entry.get(), ModificationTime(host), 0);
    if (archive_write_header(archive_, entry.get()) != ARCHIVE_OK ||
        writer_.LastError() != SQX_OK) {
      return WriterFailure(archive_, writer_);
    }
    return StoreData(file.get(), size);
  }

private:
  time_t ModificationTime(const fs::path& host) const {
    std::error_code error;
    if (options_.keepTimes == 1) {
      const auto written = fs::last_write_time(host, error);
      if (!error) {
        const auto system = std::chrono::file_clock::to_sys(written);
        return std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
      }
    }
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  }

  // Exactly the size announced in the header is stored: a file that grows while it is
  // read is stored as it was when listed, one that shrinks cannot be stored whole.
  int StoreData(std::FILE* file, uint64_t size) {
    char buffer[kChunk];
    uint64_t done = 0;
    uint64_t nextReport = kProgressStep;
    while (done < size) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size - done));
      if (std::fread(buffer, 1, want, file) != want) return SQX_ERROR_SOURCE_UNREADABLE;
      if (archive_write_data(archive_, buffer, want) != static_cast<la_ssize_t>(want) ||
          writer_.LastError() != SQX_OK) {
        return WriterFailure(archive_, writer_);
      }
      done += want;
      if (done >= nextReport && done < size) {
        nextReport = done + kProgressStep;
        if (const int code = channel_.Progress(static_cast<int>(done * 100 / size));
            code != SQX_OK) {
          return code;
        }
      }
    }
    if (archive_write_finish_entry(archive_) != ARCHIVE_OK || writer_.LastError() != SQX_OK) {
      return WriterFailure(archive_, writer_);
    }
    return channel_.Progress(100);
  }

  const SqxAddOptions& options_;
  CallbackChannel& channel_;
  struct archive* archive_;
  VolumeWriter& writer_;
  const HostPaths& paths_;
};

} // namespace

int AddFiles(const char* archivePath, const SqxFileList& files, const SqxAddOptions& options,
             SqxCallback callback, void* userValue) {
  if (options.compression < 0 || options.compression > 5 ||
      (options.encryption != 0 && options.encryption != SQX_ENCRYPTION_AES256) ||
      (options.volumeNaming != 0 && options.volumeNaming != SQX_VOLUME_NAMING_NUMBERED)) {
    return SQX_ERROR_INVALID_OPTION;
  }
  uint64_t volumeBytes = 0;
  if (options.multipleVolumes == 1) {
    volumeBytes = VolumeBytesForCode(options.volumeSize);
    if (volumeBytes == 0) return SQX_ERROR_INVALID_OPTION;
  }
  const void* passwordEnd = std::memchr(options.password, '\0', sizeof options.password);
  if (passwordEnd == nullptr) return SQX_ERROR_NAME_TOO_LONG;
  const std::string password(options.password, static_cast<const char*>(passwordEnd));

  CallbackChannel channel(callback, userValue);
  HostPaths paths;
  const fs::path host = paths.ToHost(archivePath);
  if (host.empty()) return SQX_ERROR_IO;
  std::error_code error;
  fs::create_directories(host.parent_path(), error);
  if (error) return CodeFromErrorCode(error, SQX_ERROR_IO);

  VolumeWriter writer(paths, archivePath, volumeBytes, channel);
  if (const int code = writer.Open(); code != SQX_OK) return code;

  std::unique_ptr<struct archive, ArchiveWriteFree> a(archive_write_new());
  if (!a) return SQX_ERROR_INTERNAL;
  if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_options(a.get(), WriterOptions(options, !password.empty()).c_str()) !=
          ARCHIVE_OK ||
      (!password.empty() &&
       archive_write_set_passphrase(a.get(), password.c_str()) != ARCHIVE_OK) ||
      archive_write_set_bytes_per_block(a.get(), 0) != ARCHIVE_OK ||
      archive_write_open(a.get(), &writer, nullptr, &WriteCallback, nullptr) != ARCHIVE_OK) {
    return SQX_ERROR_INTERNAL;
  }

  Adder adder(options, channel, a.get(), writer, paths);
  for (const SqxListEntry* entry = files.first; entry != nullptr; entry = entry->next) {
    if (const int code = adder.AddOne(entry->name); code != SQX_OK) {
      // libarchive finishes into nothing; the writer removes its temporary volumes.
      writer.Discard(code);
      archive_write_close(a.get());
      return code;
    }
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK || writer.LastError() != SQX_OK) {
    return WriterFailure(a.get(), writer);
  }
  return writer.Commit();
}

} // namespace corvane::cvbzip
