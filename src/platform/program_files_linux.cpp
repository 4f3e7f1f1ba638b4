#include "platform/program_files.h"

#include <array>
#include <cstdlib>
#include <system_error>

#include "platform/text.h"

// The installed folders relative to the executables' folder; the build sets them from its
// install folders, so that the program finds what "cmake --install" put there.
#ifndef CORVANE_DATA_FROM_BIN
#define CORVANE_DATA_FROM_BIN "../share/corvane"
#endif
#ifndef CORVANE_LIBRARIES_FROM_BIN
#define CORVANE_LIBRARIES_FROM_BIN "../lib/corvane"
#endif

namespace corvane::platform {
namespace {

// The views refer to string literals, which live as long as the program.
struct OurExecutable {
  std::string_view windowsName;
  std::string_view hostName;
};

constexpr std::array<OurExecutable, 2> kOurExecutables = {{
    {"Corvane.exe", "corvane"},
    {"Wendle.exe", "wendle"},
}};

} // namespace

std::optional<std::string> OurWindowsName(std::string_view hostFileName) {
  for (const auto& executable : kOurExecutables) {
    if (hostFileName == executable.hostName) return std::string(executable.windowsName);
  }
  return std::nullopt;
}

// "CORVANE.EXE" gives "corvane", the table's spelling and not the caller's.
std::optional<std::string> OurHostName(std::string_view windowsName) {
  for (const auto& executable : kOurExecutables) {
    if (EqualsNoCase(windowsName, executable.windowsName)) {
      return std::string(executable.hostName);
    }
  }
  return std::nullopt;
}

ProgramFiles::ProgramFiles(std::filesystem::path folder)
    : folder_(folder), data_(folder), libraries_(std::move(folder)) {}

ProgramFiles::ProgramFiles(std::filesystem::path executables, std::filesystem::path data,
                           std::filesystem::path libraries)
    : folder_(std::move(executables)), data_(std::move(data)), libraries_(std::move(libraries)) {}

ProgramFiles ProgramFiles::OfExecutableFolder(const std::filesystem::path& folder) {
  // The build's own folder is named "bin" too, but has no data folder beside it; a
  // half-removed installation without its data folder is read as one folder, whose
  // missing files the program then names.
  if (folder.filename() == "bin") {
    const std::filesystem::path data = (folder / CORVANE_DATA_FROM_BIN).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(data, error)) {
      return ProgramFiles(folder, data, (folder / CORVANE_LIBRARIES_FROM_BIN).lexically_normal());
    }
  }
  return ProgramFiles(folder);
}

Result<ProgramFiles> ProgramFiles::OfRunningProgram() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return MakeError("Cannot find the program's own executable: " + error.message());
  }
  return OfExecutableFolder(executable.parent_path());
}

std::filesystem::path ProgramFiles::PathOf(std::string_view windowsFileName) const {
  if (auto hostName = OurHostName(windowsFileName)) return folder_ / *hostName;
  return data_ / std::string(windowsFileName);
}

Result<std::filesystem::path> UserDataFolder() {
  // A relative $XDG_DATA_HOME is to be ignored, as the desktop's base folders require.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    return std::filesystem::path(data) / "corvane";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return MakeError("The folder of the user's own files is unknown: neither XDG_DATA_HOME nor "
                     "HOME is set.");
  }
  return std::filesystem::path(home) / ".local" / "share" / "corvane";
}

} // namespace corvane::platform
