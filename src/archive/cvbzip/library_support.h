#pragma once

// What the library's calls share: the callback with its record, the mapping of Windows
// paths to the host, entry names as stored and as the program sees them, and the
// translation of host failures into result codes.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "archive/cvbzip/cvbzip.h"
#include "platform/file_io.h"
#include "platform/path_mapper.h"
#include "platform/prefix.h"

namespace corvane::cvbzip {

// The result code for a failed host call: a full disk, a denied access and a read-only
// drive have codes of their own; everything else is fallback.
int CodeFromErrno(int error, int fallback);
int CodeFromErrorCode(const std::error_code& error, int fallback);

// True for the codes after which an extraction cannot go on: an abort, a write-protected
// drive, an internal failure. A full disk is not one of them: a file too large for the
// room that is left fails alone, the smaller files after it may still fit, and no file is
// replaced by one that was not written whole.
bool StopsEverything(int code);

// The callback of one library call, with the record it fills. Without a callback every
// question is answered "continue" and names stay as proposed. Each call returns SQX_OK,
// SQX_ERROR_ABORTED when the callback answered 0, or SQX_ERROR_NAME_TOO_LONG when a
// text does not fit its field.
class CallbackChannel {
public:
  CallbackChannel(SqxCallback callback, void* userValue)
      : callback_(callback), userValue_(userValue) {}

  // The source path goes out; the entry name to use comes back in the same string.
  int NextFileToAdd(std::string& path);
  // The entry's name and the proposed output path go out; the destination comes back.
  // size: the entry's size, when the reader knows it.
  int NextFileToExtract(std::string_view entryName, std::string& path,
                        std::optional<uint64_t> size);
  // A test announces the entry it reads next, by name only.
  int EntryToTest(std::string_view entryName, std::optional<uint64_t> size);
  int Progress(int percent);
  int VolumeRequest(int kind, int number, std::string_view volumePath, int64_t bytes);
  // The answer is the password, empty when the callback gave none.
  int PasswordRequest(std::string& password);
  // Names an entry that was not extracted and why; detail says more where the code alone
  // does not (the method of an entry no reader here decodes). A name too long for the
  // record is not sent cut short, as it would name another entry.
  int EntryFailed(std::string_view entryName, int code, std::string_view detail = {});

private:
  int Send(SqxCallbackInfo& record);

  SqxCallback callback_;
  void* userValue_;
};

// Windows paths of the environment in $WINEPREFIX, mapped to host paths.
class HostPaths {
public:
  HostPaths() : prefix_(platform::Prefix::FromEnvironment()), mapper_(prefix_) {}

  // The code page of names that an archive does not mark as UTF-8: the environment's OEM
  // code page where its registry states one, 437 otherwise. Read once, when first needed.
  unsigned NameCodePage() const;

  // An empty path when the path cannot be mapped (no such drive, not a Windows path).
  std::filesystem::path ToHost(std::string_view windowsPath) const;
  // The same, with what the file at the host path is in status (Missing when the path
  // cannot be mapped), for one stat where the mapping and a stat of its own took two.
  std::filesystem::path ToHost(std::string_view windowsPath,
                               platform::HostFileStatus& status) const;
  // True when the path names a drive whose folder is not there. Folders made below an
  // unplugged disk's mount point would hide under the disk once it is mounted again.
  bool DriveMissing(std::string_view windowsPath) const;

private:
  platform::Prefix prefix_;
  platform::PathMapper mapper_;
  mutable std::optional<unsigned> nameCodePage_;
};

// The stored form ("Mail/Inbox.mbx") of an entry name given by the program. A drive and
// leading separators are dropped, as an archiver stores "C:\x\y" as "x/y"; empty names
// and names that climb (".."), or hold ":" are refused with an empty result.
std::string StoredNameForAdding(std::string_view name);

// The program's form ("Mail\Inbox.mbx") of a stored name, or an empty string when the
// stored name would leave the folder it is extracted to: an absolute name, a drive
// letter, a ":" anywhere (a drive or an alternate stream), or a ".." name; and when a
// name in it is a device's ("CON", "nul.txt", "COM1") or holds a control character,
// which no file restored on Windows could have. "." names and repeated separators are
// dropped.
std::string SafeProgramName(std::string_view storedName);

// The stored name with "\" for "/", as listings report it even when it is unsafe.
std::string ProgramName(std::string_view storedName);

// Whether a name matches an entry of a list: a mask with "*" or "?", or an equal name
// without regard to case. The list's plain names are looked up by their folded case
// instead of being compared one by one, since a restore names each file of a folder, and
// a folder tree of tens of thousands of files would otherwise cost the product of the
// list's length and the archive's.
class ListMatcher {
public:
  explicit ListMatcher(const SqxFileList* list);
  bool Matches(std::string_view name) const;

private:
  std::unordered_set<std::string> foldedNames_;
  std::vector<std::string> masks_;
};

// A name for a temporary file beside target that no other writer will pick:
// "<target>.part-" and 32 lower-case hexadecimal digits.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target);

// Creates a new file under a TemporaryBeside name, opened for writing and marked in use
// (platform/file_io.h) until mark goes, which must outlast its rename into place. A
// result code; on failure nothing is left behind.
int CreateMarkedTemporary(const std::filesystem::path& target, std::filesystem::path& temporary,
                          std::FILE*& stream, std::optional<platform::FileInUseMark>& mark);
// The same with the mark on stream's own descriptor, which spares opening the file a
// second time: the mark then ends when stream is closed, so the caller renames the file
// into place (or removes it) before it closes stream.
int CreateTemporaryMarkedOnStream(const std::filesystem::path& target,
                                  std::filesystem::path& temporary, std::FILE*& stream,
                                  std::optional<platform::FileInUseMark>& mark);

// True for a file name that TemporaryBeside makes.
bool IsTemporaryName(std::string_view fileName);

// Removes the temporary files that interrupted writers (a killed backup) left in folder:
// only names of TemporaryBeside's pattern, only regular files, and only those that no
// living writer marks as in use.
void RemoveLeftoverTemporaries(const std::filesystem::path& folder);

} // namespace corvane::cvbzip
