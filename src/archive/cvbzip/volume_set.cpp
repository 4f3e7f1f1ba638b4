/*
 * Presents an archive as one byte stream, whether it lies in one file or in several volumes. When
 * writing, bytes go through Write into temporary files, a split set starting its next volume when
 * the current one is full, and Commit completes the headers, syncs the files and renames them. The
 * first error is kept and makes Commit refuse, and the destructor then deletes the temporaries.
 * When reading, Open builds a table of segments with their positions in the stream, and libarchive
 * pulls data through callbacks that share one position.
 */
#include "archive/cvbzip/volume_set.h"

#include <archive.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/file_io.h"

namespace corvane::cvbzip {
namespace {

namespace fs = std::filesystem;

constexpr char kVolumeMagic[8] = {'C', 'V', 'B', 'V', 'O', 'L', '\r', '\n'};
// A missing volume is asked for again while the callback says it is there; a callback
// that always answers "continue" must still end.
constexpr int kVolumeAsks = 10;

// A count of 0 marks an unfinished set: StartVolume writes it as a placeholder, Commit replaces
// it, and VolumeReader::Open refuses a first volume that still has it.
struct VolumeHeader {
  std::array<unsigned char, 16> setId{};
  uint32_t number = 0;
  uint32_t count = 0;
};

// Stores the lowest byte first whatever the machine's byte order, so 258 becomes 02 01 00 00.
void PutUint32(unsigned char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The reverse of PutUint32: it starts at the highest byte, in[3], and shifts the others in below
// it.
uint32_t GetUint32(const unsigned char* in) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | in[i];
  return value;
}

// Layout: magic at 0, set identifier at 8, number at 24, count at 28, which fills the 32 bytes.
// ReadHeader uses the same offsets, so the two must change together.
std::array<unsigned char, kVolumeHeaderSize> EncodeHeader(const VolumeHeader& header) {
  std::array<unsigned char, kVolumeHeaderSize> bytes{};
  std::memcpy(bytes.data(), kVolumeMagic, sizeof kVolumeMagic);
  std::memcpy(bytes.data() + 8, header.setId.data(), header.setId.size());
  PutUint32(bytes.data() + 24, header.number);
  PutUint32(bytes.data() + 28, header.count);
  return bytes;
}

// The header of a volume file; false when the file is missing, short or no volume.
bool ReadHeader(const fs::path& path, VolumeHeader& header) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char bytes[kVolumeHeaderSize];
  const bool complete = std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes;
  std::fclose(file);
  // The header is filled in only after this check, so a caller's header keeps its old contents
  // when the result is false.
  if (!complete || std::memcmp(bytes, kVolumeMagic, sizeof kVolumeMagic) != 0) return false;
  std::memcpy(header.setId.data(), bytes + 8, header.setId.size());
  header.number = GetUint32(bytes + 24);
  header.count = GetUint32(bytes + 28);
  return true;
}

// The error_code overload reports a failed lookup as false instead of throwing. An empty path,
// which ToHost can give, counts as no file.
bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

} // namespace

// The named codes are matched first; any other code is itself a size in bytes if it reaches the
// minimum. SQX_VOLUME_CD650, for example, gives 681,574,400. VolumeWriter takes 0 to mean one
// unsplit file.
uint64_t VolumeBytesForCode(int32_t code) {
  switch (code) {
  case SQX_VOLUME_ZIP100:
    return 100'000'000;
  case SQX_VOLUME_ZIP250:
    return 250'000'000;
  case SQX_VOLUME_CD650:
    return 650ull * 1024 * 1024;
  case SQX_VOLUME_CD700:
    return 700ull * 1024 * 1024;
  default:
    return code >= SQX_VOLUME_MIN_BYTES ? static_cast<uint64_t>(code) : 0;
  }
}

std::string VolumeName(const std::string& archivePath, int number) {
  if (number <= 1) return archivePath;
  char suffix[16];
  // Three digits are a minimum, not a limit: 2 gives ".002" and 1000 gives ".1000". The longest
  // int with its dot and terminator needs 12 of the 16 bytes.
  std::snprintf(suffix, sizeof suffix, ".%03d", number);
  return archivePath + suffix;
}

// ---------------------------------------------------------------------------------------

VolumeWriter::VolumeWriter(const HostPaths& paths, std::string archivePath, uint64_t volumeBytes,
                           CallbackChannel& channel)
    : paths_(paths), archivePath_(std::move(archivePath)), volumeBytes_(volumeBytes),
      channel_(channel) {
  std::random_device random;
  for (auto& byte : setId_)
    byte = static_cast<unsigned char>(random());
}

VolumeWriter::~VolumeWriter() {
  // The write-behind object was given current_, so it has to go before that stream is closed.
  behind_.reset();
  if (current_ != nullptr) std::fclose(current_);
  if (committed_) return;
  for (const Volume& volume : volumes_) {
    std::error_code ignored;
    fs::remove(volume.temporary, ignored);
  }
}

int VolumeWriter::Open() {
  return StartVolume();
}

// Opens the next volume as a temporary file and makes it current_. It expects no volume to be
// open: Write calls CloseCurrent first. The number follows from the volumes listed so far.
int VolumeWriter::StartVolume() {
  const int number = static_cast<int>(volumes_.size()) + 1;
  const std::string windowsPath = VolumeName(archivePath_, number);
  if (number > 1) {
    // The volume may hold this many bytes at most; the caller checks its drive for room.
    const int code = channel_.VolumeRequest(SQX_VOLUME_WRITE, number, windowsPath,
                                            static_cast<int64_t>(volumeBytes_));
    if (code != SQX_OK) return lastError_ = code;
  }
  const fs::path target = paths_.ToHost(windowsPath);
  if (target.empty()) return lastError_ = SQX_ERROR_IO;
  // A backup that was killed leaves its temporary volumes behind, and nothing else ever
  // would remove them; the next backup into the same folder does.
  if (number == 1) RemoveLeftoverTemporaries(target.parent_path());
  Volume volume{{}, target, std::nullopt};
  if (const int code = CreateMarkedTemporary(target, volume.temporary, current_, volume.mark);
      code != SQX_OK) {
    return lastError_ = code;
  }
  // Listed only once its temporary exists, because the destructor deletes what the list names and
  // the next volume's number is taken from the list's length.
  volumes_.push_back(std::move(volume));
  currentBytes_ = 0;
  if (volumeBytes_ > 0) {
    // Small entries come as many short writes; a large buffer makes them few system calls.
    // (The thread that writes a single file has buffers of its own, and writes past the
    // stream's.)
    std::setvbuf(current_, nullptr, _IOFBF, 1 << 20);
    // The total is not known yet, so the count is 0; the header still takes its full 32 bytes
    // here, which lets Commit overwrite it in place.
    const auto header = EncodeHeader({setId_, static_cast<uint32_t>(number), 0});
    if (std::fwrite(header.data(), 1, header.size(), current_) != header.size()) {
      return lastError_ = CodeFromErrno(errno, SQX_ERROR_IO);
    }
    // The header counts towards the volume's size: of 100,000,000 bytes per volume, 99,999,968 are
    // left for archive data.
    currentBytes_ = header.size();
  } else {
    behind_ = std::make_unique<WriteBehind>(current_);
  }
  return SQX_OK;
}

int VolumeWriter::Write(const void* data, size_t size) {
  // The call that failed has already returned its code. Later calls drop their bytes and answer
  // SQX_OK, so a caller has to look at LastError or the result of Commit.
  if (lastError_ != SQX_OK) return SQX_OK;
  if (behind_) {
    if (const int code = behind_->Write(data, size); code != SQX_OK) return lastError_ = code;
    currentBytes_ += size;
    return SQX_OK;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    size_t part = size;
    if (volumeBytes_ > 0) {
      // Tested before writing rather than after, so data that exactly fills a volume does not ask
      // the callback for another one until more bytes arrive.
      if (currentBytes_ >= volumeBytes_) {
        if (const int code = CloseCurrent(); code != SQX_OK) return code;
        if (const int code = StartVolume(); code != SQX_OK) return code;
      }
      // Cuts the piece at the volume's end. With 10 bytes of room and 25 to write, 10 go here and
      // the loop takes the other 15 to the next volume.
      part = static_cast<size_t>(std::min<uint64_t>(size, volumeBytes_ - currentBytes_));
    }
    if (std::fwrite(bytes, 1, part, current_) != part) {
      return lastError_ = CodeFromErrno(errno, SQX_ERROR_IO);
    }
    bytes += part;
    size -= part;
    currentBytes_ += part;
  }
  return SQX_OK;
}

// Does nothing when no volume is open. Finish comes before the flush and close, as it reports
// errors of the write-behind object that earlier Write calls may not have returned.
int VolumeWriter::CloseCurrent() {
  if (current_ == nullptr) return SQX_OK;
  if (behind_) {
    const int code = behind_->Finish();
    behind_.reset();
    if (code != SQX_OK) {
      std::fclose(current_);
      current_ = nullptr;
      return lastError_ = code;
    }
  }
  std::FILE* file = current_;
  // Cleared before the close, so that the destructor does not close the same stream again if an
  // error is returned below.
  current_ = nullptr;
  const bool flushed = std::fflush(file) == 0;
  // Saved at once, because fclose may overwrite errno. The stream is closed even when the flush
  // failed, and the flush's error is then the one reported.
  const int error = errno;
  if (std::fclose(file) != 0 || !flushed) {
    return lastError_ = CodeFromErrno(flushed ? errno : error, SQX_ERROR_IO);
  }
  return SQX_OK;
}

int VolumeWriter::Commit() {
  if (lastError_ != SQX_OK) return lastError_;
  if (const int code = CloseCurrent(); code != SQX_OK) return code;
  const int count = static_cast<int>(volumes_.size());
  if (volumeBytes_ > 0) {
    // The count is known only now; every volume carries it, so a reader can tell a
    // set that lost its last volumes from a whole one.
    for (int n = 1; n <= count; ++n) {
      // Mode "r+b" keeps the contents, so only the first 32 bytes are replaced; "wb" would empty
      // the volume.
      std::FILE* file = std::fopen(volumes_[n - 1].temporary.c_str(), "r+b");
      if (file == nullptr) return lastError_ = CodeFromErrno(errno, SQX_ERROR_IO);
      const auto header =
          EncodeHeader({setId_, static_cast<uint32_t>(n), static_cast<uint32_t>(count)});
      const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
      const int error = errno;
      if (std::fclose(file) != 0 || !written) {
        return lastError_ = CodeFromErrno(written ? errno : error, SQX_ERROR_IO);
      }
    }
  }
  // Every volume is synced before the first rename, so a failure here leaves the older archive's
  // files as they were.
  for (const auto& volume : volumes_) {
    if (!platform::SyncFileToDisk(volume.temporary)) return lastError_ = SQX_ERROR_IO;
  }
  for (int n = count; n >= 1; --n) {
    std::error_code error;
    fs::rename(volumes_[n - 1].temporary, volumes_[n - 1].target, error);
    if (error) {
      // Volumes already renamed belong to a set whose volume 1 is not in place; a
      // reader refuses them, and the older archive's volume 1 is still whole.
      return lastError_ = CodeFromErrorCode(error, SQX_ERROR_IO);
    }
  }
  // Set only after the last rename. If one fails, the destructor still deletes the remaining
  // temporaries; those already renamed are no longer found under their temporary names, and that
  // error is ignored.
  committed_ = true;
  RemoveStaleVolumes(count + 1);
  return SQX_OK;
}

// Further volumes of an older archive at the same path would otherwise stay behind. Only
// files that carry a volume header are removed: a user's own "x.cvb.004" stays.
void VolumeWriter::RemoveStaleVolumes(int firstStale) {
  // Volume 1 is the archive itself, hence the lower bound of 2. The walk ends at the first name
  // without a volume header: after a set of five is replaced by three, it removes 4 and 5 and
  // stops at 6.
  for (int n = std::max(firstStale, 2);; ++n) {
    const fs::path path = paths_.ToHost(VolumeName(archivePath_, n));
    VolumeHeader header;
    if (!ReadHeader(path, header)) break;
    if (header.setId == setId_) continue;
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

// ---------------------------------------------------------------------------------------

int VolumeReader::Open(const HostPaths& paths, const std::string& archivePath,
                       CallbackChannel& channel, std::unique_ptr<VolumeReader>& reader) {
  const fs::path first = paths.ToHost(archivePath);
  if (!IsRegularFile(first)) return SQX_ERROR_ARCHIVE_NOT_FOUND;
  std::error_code error;
  const uint64_t firstSize = fs::file_size(first, error);
  if (error) return CodeFromErrorCode(error, SQX_ERROR_IO);

  std::unique_ptr<VolumeReader> result(new VolumeReader());
  VolumeHeader firstHeader;
  // No volume header means a plain file, read from its first byte as a single segment.
  if (!ReadHeader(first, firstHeader)) {
    result->segments_.push_back({first, 0, 0, firstSize});
    result->totalLength_ = firstSize;
    reader = std::move(result);
    return SQX_OK;
  }
  // The path must name volume 1 of a finished set; a later volume or one with count 0 is refused.
  if (firstHeader.number != 1 || firstHeader.count == 0) return SQX_ERROR_VOLUME_MISMATCH;

  uint64_t start = 0;
  // Volume 1 goes through the same checks again, which keeps the segment table built in one place.
  for (uint32_t n = 1; n <= firstHeader.count; ++n) {
    const std::string windowsPath = VolumeName(archivePath, static_cast<int>(n));
    fs::path path = paths.ToHost(windowsPath);
    for (int ask = 0; !IsRegularFile(path); ++ask) {
      // Reached after ten requests, each answered with SQX_OK while the file still was not there.
      if (ask == kVolumeAsks) return SQX_ERROR_VOLUME_MISSING;
      const int code = channel.VolumeRequest(SQX_VOLUME_READ, static_cast<int>(n), windowsPath, 0);
      if (code != SQX_OK) return code;
      path = paths.ToHost(windowsPath);
    }
    VolumeHeader header;
    if (!ReadHeader(path, header) || header.setId != firstHeader.setId || header.number != n ||
        header.count != firstHeader.count) {
      return SQX_ERROR_VOLUME_MISMATCH;
    }
    const uint64_t size = fs::file_size(path, error);
    if (error) return CodeFromErrorCode(error, SQX_ERROR_IO);
    // Every volume but the last is filled to the size of the first.
    if ((n < firstHeader.count && size != firstSize) || size > firstSize) {
      return SQX_ERROR_VOLUME_MISMATCH;
    }
    // ReadHeader has read 32 bytes from this file, so the subtraction does not go below zero. Two
    // volumes of 1000 bytes give segments that start at 0 and 968.
    result->segments_.push_back({path, kVolumeHeaderSize, start, size - kVolumeHeaderSize});
    start += size - kVolumeHeaderSize;
  }
  result->totalLength_ = start;
  reader = std::move(result);
  return SQX_OK;
}

VolumeReader::~VolumeReader() {
  if (file_ != nullptr) std::fclose(file_);
}

// libarchive keeps the pointer to this object, so the reader must outlive the use of a. No close
// callback is set: the destructor closes the file.
int VolumeReader::AttachTo(struct archive* a) {
  archive_read_set_callback_data(a, this);
  archive_read_set_read_callback(a, &VolumeReader::ReadCallback);
  archive_read_set_seek_callback(a, &VolumeReader::SeekCallback);
  archive_read_set_skip_callback(a, &VolumeReader::SkipCallback);
  return archive_read_open1(a);
}

long VolumeReader::ReadCallback(struct archive*, void* self, const void** buffer) {
  return static_cast<VolumeReader*>(self)->Read(buffer);
}

// Does nothing for several volumes or when keep exceeds the data. With keep 900 and a tail of 60
// bytes the stream is 960 long: positions 0 to 899 come from the file, 900 to 959 from memory.
void VolumeReader::ReplaceTail(uint64_t keep, std::string tail) {
  if (segments_.size() != 1 || keep > segments_[0].length) return;
  segments_[0].length = keep;
  totalLength_ = keep + tail.size();
  tail_ = std::move(tail);
}

// Returns at most one buffer from a single segment or from the tail, 0 at the end and -1 on an
// error. The buffer is reused, so its contents last until the next call.
long VolumeReader::Read(const void** buffer) {
  *buffer = buffer_.data();
  if (position_ >= totalLength_) return 0;
  const uint64_t fileBytes = totalLength_ - tail_.size();
  if (position_ >= fileBytes) {
    const size_t at = static_cast<size_t>(position_ - fileBytes);
    const size_t want = std::min(buffer_.size(), tail_.size() - at);
    std::memcpy(buffer_.data(), tail_.data() + at, want);
    position_ += want;
    return static_cast<long>(want);
  }
  size_t index = 0;
  // Searches from the first segment because a seek may have gone backwards. It ends within the
  // table, as the position is below the total of the segments' lengths.
  while (position_ >= segments_[index].start + segments_[index].length)
    ++index;
  const Segment& segment = segments_[index];
  if (openSegment_ != index) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::fopen(segment.path.c_str(), "rb");
    openSegment_ = index;
    if (file_ == nullptr) {
      lastError_ = CodeFromErrno(errno, SQX_ERROR_IO);
      // Forgets the segment, so that a later read tries to open it again instead of using the null
      // stream.
      openSegment_ = SIZE_MAX;
      return -1;
    }
  }
  const uint64_t inSegment = position_ - segment.start;
  const size_t want =
      static_cast<size_t>(std::min<uint64_t>(buffer_.size(), segment.length - inSegment));
  // Seeks before each read, since the seek and skip callbacks only change position_ and leave the
  // file alone.
  if (std::fseek(file_, static_cast<long>(segment.dataOffset + inSegment), SEEK_SET) != 0) {
    lastError_ = SQX_ERROR_IO;
    return -1;
  }
  const size_t got = std::fread(buffer_.data(), 1, want, file_);
  if (got != want) {
    // The volume was checked for its size when it was found: it shrank since.
    lastError_ = SQX_ERROR_IO;
    return -1;
  }
  position_ += got;
  return static_cast<long>(got);
}

int64_t VolumeReader::SeekCallback(struct archive*, void* self, int64_t offset, int whence) {
  auto* reader = static_cast<VolumeReader*>(self);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(reader->position_);
  if (whence == SEEK_END) base = static_cast<int64_t>(reader->totalLength_);
  const int64_t target = base + offset;
  if (target < 0) return ARCHIVE_FATAL;
  // A target past the end is accepted; Read then answers 0, as at the end.
  reader->position_ = static_cast<uint64_t>(target);
  return target;
}

int64_t VolumeReader::SkipCallback(struct archive*, void* self, int64_t request) {
  auto* reader = static_cast<VolumeReader*>(self);
  // The inner minimum keeps the unsigned subtraction from wrapping when a seek went past the end.
  // At position 900 of 1000, a request for 500 skips 100.
  const uint64_t left = reader->totalLength_ - std::min(reader->position_, reader->totalLength_);
  const int64_t skipped = std::min<int64_t>(request, static_cast<int64_t>(left));
  reader->position_ += static_cast<uint64_t>(skipped);
  return skipped;
}

} // namespace corvane::cvbzip
