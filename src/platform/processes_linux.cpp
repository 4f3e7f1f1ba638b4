/*
 * Lists processes by walking a /proc-like folder and giving each one the name a Windows process
 * list would show. TakeProcessSnapshot collects the numeric folder names, sorts them and hands
 * each to ReadProcess, which filters on the stat fields and gathers the command line, executable
 * link and kernel name. NameProcess then decides between a Windows program and a native one. A
 * process that yields nothing is dropped without failing the snapshot; an unreadable root folder
 * is an error.
 */
#include "platform/processes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/file_io.h"
#include "platform/proc_stat_linux.h"
#include "platform/program_files.h"

namespace corvane::platform {
namespace {

// The kernel marks its own threads with this bit in the flags field of /proc/<pid>/stat.
constexpr unsigned long kKernelThreadFlag = 0x00200000;

// Wine starts every Windows program through one of these; until the program has renamed
// itself, its command line still shows the loader and then the program.
constexpr std::array<std::string_view, 4> kWineLoaders = {"wine", "wine64", "wine-preloader",
                                                          "wine64-preloader"};

// The whole text must be a positive number that fits ProcessId: "1234" passes, while "self",
// "12a", "0" and "2147483648" give nothing. This is what separates process folders from the other
// entries in /proc.
std::optional<ProcessId> ParseProcessId(std::string_view text) {
  ProcessId value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// A zero byte ends each element, so "a\0b\0" gives two elements and no empty third one. Empty
// elements in between are kept, which keeps the later ones at their argv positions. A last element
// without its zero byte still counts.
std::vector<std::string> SplitCommandLine(const std::string& bytes) {
  std::vector<std::string> elements;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    elements.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return elements;
}

// A backslash is an ordinary character in a host file name, so only the slash separates here.
std::string_view HostFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Windows accepts both separators, and Wine's own command lines may use either.
std::string_view WindowsFileName(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The size check keeps a lone quote from matching as both the opening and the closing one, which
// would make the length below wrap around.
std::string_view WithoutQuotes(std::string_view element) {
  if (element.size() >= 2 && element.front() == '"' && element.back() == '"') {
    return element.substr(1, element.size() - 2);
  }
  return element;
}

// A drive letter needs a separator after the colon: "C:\a.exe" and "c:/a.exe" match, "C:a.exe"
// does not. Two leading backslashes mark a network path.
bool IsWindowsPath(std::string_view element) {
  const bool drive =
      element.size() >= 3 &&
      ((element[0] >= 'A' && element[0] <= 'Z') || (element[0] >= 'a' && element[0] <= 'z')) &&
      element[1] == ':' && (element[2] == '\\' || element[2] == '/');
  return drive || element.starts_with("\\\\");
}

bool IsWineLoader(std::string_view fileName) {
  return std::find(kWineLoaders.begin(), kWineLoaders.end(), fileName) != kWineLoaders.end();
}

// The link target of /proc/<pid>/exe, without the mark the kernel adds when the file has
// been replaced or deleted since the process started (as happens on every rebuild).
std::string ExecutablePath(const std::filesystem::path& link) {
  std::error_code error;
  std::string target = std::filesystem::read_symlink(link, error).string();
  if (error) return {};
  constexpr std::string_view kDeleted = " (deleted)";
  // The strict size comparison leaves a target that consists of the mark alone as it is, so the
  // result is not cut down to nothing.
  if (target.size() > kDeleted.size() && target.ends_with(kDeleted)) {
    target.resize(target.size() - kDeleted.size());
  }
  return target;
}

// The command line is tried before the executable because under Wine the executable link can lead
// to the loader instead of the Windows program. The views here point into the arguments, so the
// entry takes its own copies.
void NameProcess(ProcessEntry& entry, const std::vector<std::string>& commandLine,
                 const std::string& executable, const std::string& comm) {
  const std::string_view first =
      commandLine.empty() ? std::string_view() : WithoutQuotes(commandLine[0]);
  const std::string_view executableName = HostFileName(executable);

  std::string_view windowsProgram;
  if (IsWindowsPath(first)) {
    windowsProgram = first;
  } else if (IsWineLoader(executableName) || IsWineLoader(HostFileName(first))) {
    // With "wine64" and "notepad.exe" as the first two elements, the second is the program. When
    // the executable is a loader but the first element is not, the process has already renamed
    // itself and the first element is used.
    windowsProgram =
        IsWineLoader(HostFileName(first)) && commandLine.size() > 1 ? commandLine[1] : first;
    windowsProgram = WithoutQuotes(windowsProgram);
  }
  // A loader with an empty command line gets this far without a program and is named like a native
  // process below.
  if (!windowsProgram.empty()) {
    entry.name = std::string(WindowsFileName(windowsProgram));
    entry.path = std::string(windowsProgram);
    return;
  }

  entry.name = executableName.empty() ? comm : std::string(executableName);
  entry.path = executable;
  // Only the name is translated; the path stays the host path. A name that came from comm is
  // translated as well.
  if (auto windowsName = OurWindowsName(entry.name)) entry.name = std::move(*windowsName);
}

std::optional<ProcessEntry> ReadProcess(const std::filesystem::path& folder, ProcessId id) {
  const auto fields = ReadProcStat(folder / "stat");
  if (!fields || fields->Ended()) return std::nullopt;
  if ((fields->flags & kKernelThreadFlag) != 0) return std::nullopt;

  // An unreadable command line does not drop the process; it counts as empty, and the executable
  // or comm supplies the name.
  auto commandLine = ReadFileBytes(folder / "cmdline");
  ProcessEntry entry;
  entry.id = id;
  entry.parentId = fields->parentId;
  NameProcess(entry, commandLine ? SplitCommandLine(*commandLine) : std::vector<std::string>(),
              ExecutablePath(folder / "exe"), fields->comm);
  // A process that ended between reading its files has nothing left to name.
  if (entry.name.empty()) return std::nullopt;
  return entry;
}

} // namespace

Result<std::vector<ProcessEntry>> TakeProcessSnapshot() {
  return TakeProcessSnapshot("/proc");
}

Result<std::vector<ProcessEntry>> TakeProcessSnapshot(const std::filesystem::path& procRoot) {
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(procRoot.c_str()), &::closedir);
  if (!directory) {
    return MakeError("Cannot list the running processes in \"" + procRoot.string() +
                     "\": " + std::strerror(errno));
  }
  std::vector<ProcessId> ids;
  while (const dirent* item = ::readdir(directory.get())) {
    if (const auto id = ParseProcessId(item->d_name)) ids.push_back(*id);
  }
  // Directory order is not guaranteed, and the header promises ascending ids.
  std::sort(ids.begin(), ids.end());

  std::vector<ProcessEntry> entries;
  entries.reserve(ids.size());
  for (ProcessId id : ids) {
    if (auto entry = ReadProcess(procRoot / std::to_string(id), id)) {
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

} // namespace corvane::platform
