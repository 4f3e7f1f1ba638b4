#pragma once

// The byte stream of an archive, kept in one file or cut into volumes.
//
// A split archive's volumes are files of a fixed size (the last may be shorter), each
// starting with a 32-byte header: a magic text, the identifier of the set (random, the
// same in every volume), the volume's number and the number of volumes. Volume 1 is the
// archive path itself and volume n >= 2 is that path followed by ".nnn". The identifier
// lets a reader refuse a volume of another backup that happens to sit under the expected
// name, instead of reading a mixture as one archive. An archive that is not split is a
// plain ZIP file with no header, which any ZIP tool opens.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/cvbzip/library_support.h"
#include "archive/cvbzip/write_behind.h"

struct archive;

namespace corvane::cvbzip {

inline constexpr size_t kVolumeHeaderSize = 32;

// The volume size in bytes for a size code, or 0 for a code that names none.
uint64_t VolumeBytesForCode(int32_t code);

// "Mail.cvb" for volume 1, "Mail.cvb.002" for volume 2, on either kind of path.
std::string VolumeName(const std::string& archivePath, int number);

// Writes the stream to temporary files beside the archive. Commit puts further volumes in
// place first and volume 1 last, so that an archive path never shows a new volume 1 with
// old further volumes; the destructor removes whatever was not committed. Opening first
// removes the temporary files that killed writers left in the archive's folder.
class VolumeWriter {
public:
  // volumeBytes 0 writes one plain file.
  VolumeWriter(const HostPaths& paths, std::string archivePath, uint64_t volumeBytes,
               CallbackChannel& channel);
  VolumeWriter(const VolumeWriter&) = delete;
  VolumeWriter& operator=(const VolumeWriter&) = delete;
  ~VolumeWriter();

  // Starts volume 1. A result code.
  int Open();
  // Appends bytes, asking the callback for each further volume. A result code.
  int Write(const void* data, size_t size);
  // Closes the last volume, writes the volume count and renames every volume into place.
  int Commit();

  // The first error met by Write or Open; after it the writer drops what it is given, and
  // the volumes are removed when the writer goes.
  int LastError() const { return lastError_; }

private:
  struct Volume {
    std::filesystem::path temporary;
    std::filesystem::path target;
    // Held until the volume is renamed into place or removed.
    std::optional<platform::FileInUseMark> mark;
  };

  int StartVolume();
  int CloseCurrent();
  void RemoveStaleVolumes(int firstStale);

  const HostPaths& paths_;
  std::string archivePath_;
  uint64_t volumeBytes_;
  CallbackChannel& channel_;
  std::array<unsigned char, 16> setId_{};
  std::vector<Volume> volumes_;
  std::FILE* current_ = nullptr;
  // An archive of one file is written on a thread of its own. Volumes are not: a further
  // volume is asked of the callback, which only the calling thread may talk to.
  std::unique_ptr<WriteBehind> behind_;
  uint64_t currentBytes_ = 0;
  bool committed_ = false;
  int lastError_ = SQX_OK;
};

// The stream of an archive for libarchive's seekable reader: one plain file, or the
// volumes of a set found again (asking the callback for missing ones) and checked.
class VolumeReader {
public:
  // Finds and checks the volumes. A result code; on success reader holds the stream.
  static int Open(const HostPaths& paths, const std::string& archivePath, CallbackChannel& channel,
                  std::unique_ptr<VolumeReader>& reader);
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;
  ~VolumeReader();

  // Hands the stream to a; the result is libarchive's.
  int AttachTo(struct archive* a);

  int VolumeCount() const { return static_cast<int>(segments_.size()); }
  // For an archive kept in one file (a plain one, or a set of one volume): that file and
  // where the archive data lies in it. False for a set of several volumes.
  bool OneFile(std::filesystem::path& path, uint64_t& dataOffset, uint64_t& length) const {
    if (segments_.size() != 1) return false;
    path = segments_[0].path;
    dataOffset = segments_[0].dataOffset;
    length = segments_[0].length;
    return true;
  }
  // An I/O error met while reading a volume, or SQX_OK.
  int LastError() const { return lastError_; }
  // Reads the first keep bytes of an archive kept in one file and then tail instead of
  // the rest: a directory mended in memory, whose damaged records are left out, so that
  // libarchive lists the sound entries. The file is never changed.
  void ReplaceTail(uint64_t keep, std::string tail);

private:
  struct Segment {
    std::filesystem::path path;
    uint64_t dataOffset; // bytes before the archive data: the volume header
    uint64_t start;      // position of the segment's first byte in the stream
    uint64_t length;
  };

  VolumeReader() = default;
  static long ReadCallback(struct archive*, void* self, const void** buffer);
  static int64_t SeekCallback(struct archive*, void* self, int64_t offset, int whence);
  static int64_t SkipCallback(struct archive*, void* self, int64_t request);
  long Read(const void** buffer);

  std::vector<Segment> segments_;
  uint64_t totalLength_ = 0;
  uint64_t position_ = 0;
  size_t openSegment_ = SIZE_MAX;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_ = std::vector<char>(1 << 16);
  int lastError_ = SQX_OK;
  // What follows the volumes' bytes, read from memory.
  std::string tail_;
};

} // namespace corvane::cvbzip
