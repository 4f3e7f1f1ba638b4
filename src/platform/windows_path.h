#pragma once

// A Windows path taken apart the way Windows reads one: a drive letter and the names
// below its root. Parsing is purely lexical and touches no file; mapping a path to the
// host is the path mapper's work.

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

class WindowsPath {
public:
  // Reads an absolute path such as "C:\users\bob\x.ini". "\" and "/" both separate and
  // repeated separators count as one, because the program often joins a folder that
  // ends with a backslash, another backslash and a name. "." is dropped and ".." drops
  // the name before it, but never climbs above the drive's root, as Windows does. The
  // long-path form "\\?\C:\..." is read as "C:\...". The program keeps no current
  // folder per drive, so "C:" and "C:name" are taken from the drive's root. Network
  // ("\\server\share"), device ("\\.\") and relative paths are refused with an error.
  static Result<WindowsPath> Parse(std::string_view text);

  // The root of a drive; letter is taken without regard to case.
  static WindowsPath Root(char letter);

  // The drive letter in upper case.
  char Drive() const { return drive_; }
  const std::vector<std::string>& Components() const { return components_; }
  bool IsRoot() const { return components_.empty(); }

  // True when the text ended with a separator ("C:\data\"): it then names a folder,
  // and a file of that name does not answer to it. A root always ends with one.
  bool EndsWithSeparator() const { return trailingSeparator_ || components_.empty(); }

  // The last name, or empty for a root.
  std::string FileName() const;

  // The folder that holds this path; the root is its own parent.
  WindowsPath Parent() const;

  // This path with one more name below it. The name is taken as one component.
  WindowsPath Child(std::string name) const;

  // The same path marked as a folder, as if written with a trailing separator.
  WindowsPath AsFolder() const;

  // "C:\a\b", with a trailing backslash when the path ends with a separator.
  std::string ToString() const;

  friend bool operator==(const WindowsPath&, const WindowsPath&) = default;

private:
  WindowsPath(char drive, std::vector<std::string> components, bool trailingSeparator)
      : drive_(drive), components_(std::move(components)), trailingSeparator_(trailingSeparator) {}

  char drive_;
  std::vector<std::string> components_;
  bool trailingSeparator_;
};

} // namespace corvane::platform
