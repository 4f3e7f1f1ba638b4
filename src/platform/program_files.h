#pragma once

// Where our own files live and what our executables are called. The rest of the program
// names the executables the Windows way ("Corvane.exe", "Wendle.exe"); on this host they
// are "corvane" and "wendle". This is the only place that knows the host names: the
// process snapshot reports our programs under their Windows names through it, and the
// program start, the agent's registration and the uninstall step find the files through it.
//
// The program folder of the Windows program holds everything at once. On this host it
// has two shapes. In the build folder (and in a test's fixture folder) the executables,
// the libraries, the language files, the help and the pictures lie side by side. Once
// installed, the executables are in <prefix>/bin, the libraries in a private folder below
// <prefix>/lib, and the data (language files, help, pictures) in <prefix>/share/corvane,
// as a Linux system keeps them; the installed shape is recognised by that data folder.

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
  // Everything in one folder, as in the build folder. Tests give a fixture folder.
  explicit ProgramFiles(std::filesystem::path folder);
  ProgramFiles(std::filesystem::path executables, std::filesystem::path data,
               std::filesystem::path libraries);

  // The files of the executables in folder: the installed shape when the folder is a
  // "bin" folder with an installed data folder beside it, otherwise one folder.
  static ProgramFiles OfExecutableFolder(const std::filesystem::path& folder);

  // The files of the running executable (/proc/self/exe).
  static Result<ProgramFiles> OfRunningProgram();

  // The folder that holds our executables.
  const std::filesystem::path& Folder() const { return folder_; }
  // Where the language files, the help, the documentation and the pictures lie.
  const std::filesystem::path& DataFolder() const { return data_; }
  // Where the archiver library lies.
  const std::filesystem::path& LibraryFolder() const { return libraries_; }
  // True when the files are laid out as installed: the executables then belong to the
  // package manager, which also removes them.
  bool Installed() const { return data_ != folder_; }

  // The host path of a file named the Windows way: our executables map to their host
  // names in Folder(), every other name ("Corvane.chm", "English.lng") stays as it is and
  // lies in DataFolder().
  std::filesystem::path PathOf(std::string_view windowsFileName) const;

private:
  std::filesystem::path folder_;
  std::filesystem::path data_;
  std::filesystem::path libraries_;
};

// The folder of the user's own files of the program (language files they made or
// changed): $XDG_DATA_HOME/corvane, or ~/.local/share/corvane when that is unset or not
// absolute. An error when neither it nor $HOME can be had.
Result<std::filesystem::path> UserDataFolder();

} // namespace corvane::platform
