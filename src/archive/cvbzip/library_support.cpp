#include "archive/cvbzip/library_support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "archive/cvbzip/folded_name.h"
#include "platform/code_page.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/wildcard.h"

namespace corvane::cvbzip {
namespace {

constexpr size_t kFieldSize = 272;

// What TemporaryBeside puts after the target's name: the mark and a random token.
constexpr std::string_view kTemporaryMark = ".part-";
constexpr size_t kTemporaryTokenLength = 32;

bool CopyToField(std::string_view text, char (&field)[kFieldSize]) {
  if (text.size() >= kFieldSize) return false;
  // An empty view may carry no address at all, which memcpy must not be given.
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}

// A callback may write up to the field's end; a text without its terminator would run
// into the next field, so it counts as too long.
bool CopyFromField(const char (&field)[kFieldSize], std::string& text) {
  const void* end = std::memchr(field, '\0', kFieldSize);
  if (end == nullptr) return false;
  text.assign(field, static_cast<const char*>(end));
  return true;
}

std::vector<std::string_view> SplitNames(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Whether Windows opens a device instead of a file under this name, in any folder: the
// part before the first dot, trailing blanks and dots removed, is a device's name
// ("con", "NUL.txt", "Com1 .log", "lpt¹").
bool IsDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
    base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (platform::EqualsNoCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (!platform::EqualsNoCase(stem, "COM") && !platform::EqualsNoCase(stem, "LPT")) return false;
  const std::string_view number = base.substr(3);
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  // The superscript digits one to three count as well.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// A control character in a name: no Windows program can make such a file, and a line
// break would split the name in every list that holds it.
bool HoldsControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The names of a relative entry name joined by separator, or an empty string when one
// of them climbs or holds a ":".
std::string JoinSafeNames(std::string_view name, char separator) {
  std::string joined;
  for (std::string_view part : SplitNames(name)) {
    if (part == ".") continue;
    if (part == ".." || part.find(':') != std::string_view::npos) return {};
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

} // namespace

int CodeFromErrno(int error, int fallback) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return SQX_ERROR_DISK_FULL;
  case EACCES:
  case EPERM:
    return SQX_ERROR_ACCESS_DENIED;
  case EROFS:
    return SQX_ERROR_WRITE_PROTECTED;
  default:
    return fallback;
  }
}

int CodeFromErrorCode(const std::error_code& error, int fallback) {
  if (error.category() != std::generic_category() && error.category() != std::system_category()) {
    return fallback;
  }
  return CodeFromErrno(error.value(), fallback);
}

bool StopsEverything(int code) {
  return code == SQX_ERROR_ABORTED || code == SQX_ERROR_WRITE_PROTECTED ||
         code == SQX_ERROR_INTERNAL;
}

int CallbackChannel::Send(SqxCallbackInfo& record) {
  record.size = sizeof(SqxCallbackInfo);
  if (callback_ == nullptr) return SQX_OK;
  return callback_(userValue_, &record) == SQX_ANSWER_ABORT ? SQX_ERROR_ABORTED : SQX_OK;
}

int CallbackChannel::NextFileToAdd(std::string& path) {
  SqxCallbackInfo record{};
  record.notification = SQX_NOTIFY_NEXT_FILE_ADD;
  if (!CopyToField(path, record.fileName)) return SQX_ERROR_NAME_TOO_LONG;
  if (const int code = Send(record); code != SQX_OK) return code;
  return CopyFromField(record.fileName, path) ? SQX_OK : SQX_ERROR_NAME_TOO_LONG;
}

namespace {

void PutEntrySize(SqxCallbackInfo& record, std::optional<uint64_t> size) {
  if (!size) return;
  record.entrySizeGiven = 1;
  record.entrySize[0] = static_cast<uint32_t>(*size);
  record.entrySize[1] = static_cast<uint32_t>(*size >> 32);
}

} // namespace

int CallbackChannel::NextFileToExtract(std::string_view entryName, std::string& path,
                                       std::optional<uint64_t> size) {
  SqxCallbackInfo record{};
  record.notification = SQX_NOTIFY_NEXT_FILE_EXTRACT;
  if (!CopyToField(entryName, record.fileName)) return SQX_ERROR_NAME_TOO_LONG;
  if (!CopyToField(path, record.outputPath)) return SQX_ERROR_NAME_TOO_LONG;
  PutEntrySize(record, size);
  if (const int code = Send(record); code != SQX_OK) return code;
  return CopyFromField(record.outputPath, path) ? SQX_OK : SQX_ERROR_NAME_TOO_LONG;
}

int CallbackChannel::EntryToTest(std::string_view entryName, std::optional<uint64_t> size) {
  SqxCallbackInfo record{};
  record.notification = SQX_NOTIFY_NEXT_FILE_EXTRACT;
  if (!CopyToField(entryName, record.fileName)) return SQX_ERROR_NAME_TOO_LONG;
  PutEntrySize(record, size);
  // Whatever the callback writes here is not read: a test writes nothing.
  return Send(record);
}

int CallbackChannel::Progress(int percent) {
  SqxCallbackInfo record{};
  record.notification = SQX_NOTIFY_PROGRESS;
  record.value = percent;
  return Send(record);
}

int CallbackChannel::VolumeRequest(int kind, int number, std::string_view volumePath,
                                   int64_t bytes) {
  SqxCallbackInfo record{};
  record.notification = SQX_NOTIFY_VOLUME;
  record.volumeKind = kind;
  record.volumeNumber = number;
  record.value = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
  if (!CopyToField(volumePath, record.outputPath)) return SQX_ERROR_NAME_TOO_LONG;
  return Send(record);
}

int CallbackChannel::PasswordRequest(std::string& password) {
  SqxCallbackInfo record{};
  record.notification = SQX_NOTIFY_PASSWORD;
  if (const int code = Send(record); code != SQX_OK) return code;
  return CopyFromField(record.outputPath, password) ? SQX_OK : SQX_ERROR_NAME_TOO_LONG;
}

int CallbackChannel::EntryFailed(std::string_view entryName, int code, std::string_view detail) {
  SqxCallbackInfo record{};
  record.notification = SQX_NOTIFY_ENTRY_FAILED;
  record.value = code;
  if (!CopyToField(entryName, record.fileName)) return SQX_OK;
  // A detail is a short text of the library's own; one that does not fit is left out.
  if (!CopyToField(detail, record.outputPath)) record.outputPath[0] = '\0';
  return Send(record);
}

std::filesystem::path HostPaths::ToHost(std::string_view windowsPath) const {
  // Moved out rather than copied: a path's copy builds its list of components anew.
  auto host = mapper_.ToHostPath(windowsPath);
  return host ? std::move(host).value() : std::filesystem::path();
}

std::filesystem::path HostPaths::ToHost(std::string_view windowsPath,
                                        platform::HostFileStatus& status) const {
  status = platform::HostFileStatus();
  auto host = mapper_.ToHostPath(windowsPath, status);
  return host ? std::move(host).value() : std::filesystem::path();
}

unsigned HostPaths::NameCodePage() const {
  if (!nameCodePage_) {
    nameCodePage_ = platform::OemCodePage(prefix_).value_or(platform::kDefaultOemCodePage);
  }
  return *nameCodePage_;
}

bool HostPaths::DriveMissing(std::string_view windowsPath) const {
  if (windowsPath.size() < 2 || windowsPath[1] != ':') return false;
  auto root = mapper_.DriveRoot(windowsPath[0]);
  std::error_code error;
  return !root || !std::filesystem::is_directory(*root, error);
}

std::string StoredNameForAdding(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return JoinSafeNames(name, '/');
}

std::string SafeProgramName(std::string_view storedName) {
  if (storedName.empty() || storedName.front() == '/' || storedName.front() == '\\') return {};
  for (std::string_view part : SplitNames(storedName)) {
    if (IsDeviceName(part) || HoldsControlCharacter(part)) return {};
  }
  return JoinSafeNames(storedName, '\\');
}

std::string ProgramName(std::string_view storedName) {
  std::string name(storedName);
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

ListMatcher::ListMatcher(const SqxFileList* list) {
  if (list == nullptr) return;
  for (const SqxListEntry* entry = list->first; entry != nullptr; entry = entry->next) {
    const std::string_view wanted(entry->name);
    if (platform::HasWildcards(wanted)) {
      masks_.emplace_back(wanted);
    } else {
      foldedNames_.insert(FoldedName(wanted));
    }
  }
}

bool ListMatcher::Matches(std::string_view name) const {
  for (const std::string& mask : masks_) {
    if (platform::MatchesWildcard(mask, name)) return true;
  }
  return !foldedNames_.empty() && foldedNames_.contains(FoldedName(name));
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // One generator per thread, seeded once from the system's random source: asking that
  // source for every name costs more than writing a small file. The seed's 256 bits keep
  // the names of two processes apart as well as the source itself would.
  thread_local std::mt19937_64 random = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  std::string token;
  token.reserve(kTemporaryTokenLength);
  for (int i = 0; i < 2; ++i) {
    const uint64_t value = random();
    for (int shift = 0; shift < 64; shift += 4)
      token += kDigits[(value >> shift) & 15];
  }
  std::filesystem::path temporary = target;
  temporary += std::string(kTemporaryMark) + token;
  return temporary;
}

namespace {

using MarkTaker = platform::Result<platform::FileInUseMark> (*)(std::FILE* stream,
                                                                const std::filesystem::path& path);

int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temporary,
                    std::FILE*& stream, std::optional<platform::FileInUseMark>& mark,
                    MarkTaker take) {
  // Another process cleaning the folder may take the new file in the moment before it is
  // marked; then a new name.
  for (int attempt = 0; attempt < 3; ++attempt) {
    temporary = TemporaryBeside(target);
    // Not inherited by programs started meanwhile, which would hold the mark on past the
    // end of this process.
    stream = std::fopen(temporary.c_str(), "wbxe");
    if (stream == nullptr) return CodeFromErrno(errno, SQX_ERROR_IO);
    platform::Result<platform::FileInUseMark> taken = take(stream, temporary);
    if (taken) {
      mark.emplace(std::move(taken).value());
      return SQX_OK;
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    std::fclose(stream);
    stream = nullptr;
  }
  return SQX_ERROR_IO;
}

} // namespace

int CreateMarkedTemporary(const std::filesystem::path& target, std::filesystem::path& temporary,
                          std::FILE*& stream, std::optional<platform::FileInUseMark>& mark) {
  return CreateTemporary(target, temporary, stream, mark,
                         [](std::FILE*, const std::filesystem::path& path) {
                           return platform::FileInUseMark::Take(path);
                         });
}

int CreateTemporaryMarkedOnStream(const std::filesystem::path& target,
                                  std::filesystem::path& temporary, std::FILE*& stream,
                                  std::optional<platform::FileInUseMark>& mark) {
  return CreateTemporary(target, temporary, stream, mark, &platform::FileInUseMark::TakeOnStream);
}

bool IsTemporaryName(std::string_view fileName) {
  const size_t mark = fileName.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view token = fileName.substr(mark + kTemporaryMark.size());
  return token.size() == kTemporaryTokenLength &&
         token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void RemoveLeftoverTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (IsTemporaryName(it->path().filename().string())) platform::RemoveUnusedFile(it->path());
  }
}

} // namespace corvane::cvbzip
