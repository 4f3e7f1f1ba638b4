#pragma once

// Where our own executables live and what they are called. The rest of the program names
// them the Windows way ("Corvane.exe", "Wendle.exe"); on this host they are "corvane" and
// "wendle" in one program folder. This is the only place that knows the host names: the
// process snapshot reports our programs under their Windows names through it, and the
// program start, the agent's registration and the uninstall step find the files through it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane::platform {

// The Windows name of one of our executables ("Corvane.exe" or "Wendle.exe") for the file
// name of its host executable ("corvane" or "wendle"); nothing for any other file name.
// Host file names compare exactly, as the host's file system does.
std::optional<std::string> OurWindowsName(std::string_view hostFileName);

// The host file name for the Windows name of one of our executables, compared without
// regard to case as Windows compares file names; nothing for any other name.
std::optional<std::string> OurHostName(std::string_view windowsName);

class ProgramFiles {
public:
  // The folder that holds our executables. Tests give a fixture folder.
  explicit ProgramFiles(std::filesystem::path folder);

  // The folder of the running executable (/proc/self/exe).
  static Result<ProgramFiles> OfRunningProgram();

  const std::filesystem::path& Folder() const { return folder_; }

  // The host path of a file in the program folder named the Windows way: our executables
  // map to their host names, every other name ("Corvane.chm", "English.lng") stays as it
  // is.
  std::filesystem::path PathOf(std::string_view windowsFileName) const;

private:
  std::filesystem::path folder_;
};

} // namespace corvane::platform
