/*
 * Translates between the Windows and host names of the program's own executables and locates files
 * in their folder. Both lookups search the one table, so an executable added there is known in
 * both directions, and PathOf builds on the Windows-to-host lookup.
 */
#include "platform/program_files.h"

#include <array>
#include <system_error>

#include "platform/text.h"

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

ProgramFiles::ProgramFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

Result<ProgramFiles> ProgramFiles::OfRunningProgram() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return MakeError("Cannot find the program's own executable: " + error.message());
  }
  // If the executable was replaced while running, the kernel's " (deleted)" mark sits on the last
  // component, which parent_path drops.
  return ProgramFiles(executable.parent_path());
}

// The argument has to be a bare file name, since joining an absolute path would replace folder_.
std::filesystem::path ProgramFiles::PathOf(std::string_view windowsFileName) const {
  if (auto hostName = OurHostName(windowsFileName)) return folder_ / *hostName;
  return folder_ / std::string(windowsFileName);
}

} // namespace corvane::platform
