/*
 * Splits the text of a drive path into an upper-case drive letter and a list of names, and builds
 * further paths from those parts. Parse alone checks its input; Root, Parent, Child and AsFolder
 * hand their parts straight to the private constructor. Each of them returns a new value and
 * leaves its source as it was, and ToString joins the parts again with backslashes, whichever
 * separators were read.
 */
#include "platform/windows_path.h"

#include <utility>

namespace corvane::platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperDrive(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

Result<WindowsPath> WindowsPath::Parse(std::string_view text) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  if (text.empty()) return MakeError("The path is empty.");
  if (text.find('\0') != std::string_view::npos) {
    return MakeError("The path " + quoted + " holds a NUL character.");
  }
  std::string_view rest = text;
  // Tested before the network check because this prefix begins with two separators as well.
  // "\\?\UNC\server" gets past here but fails the drive letter test below.
  if (rest.size() >= 4 && IsSeparator(rest[0]) && IsSeparator(rest[1]) && rest[2] == '?' &&
      IsSeparator(rest[3])) {
    rest.remove_prefix(4);
  } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    return MakeError("The path " + quoted +
                     " is a network or device path; only drive paths are supported.");
  }
  if (rest.size() < 2 || !IsDriveLetter(rest[0]) || rest[1] != ':') {
    return MakeError("The path " + quoted + " does not begin with a drive letter.");
  }
  const char drive = UpperDrive(rest[0]);
  rest.remove_prefix(2);

  std::vector<std::string> components;
  bool trailing = false;
  size_t i = 0;
  while (i < rest.size()) {
    if (IsSeparator(rest[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end]))
      ++end;
    const std::string_view name = rest.substr(i, end - i);
    // A name that is followed by a separator marks the path as a folder; "." and ".."
    // do not, since "C:\a\.." reads as "C:\" whatever follows.
    if (name == ".") {
      trailing = false;
    } else if (name == "..") {
      // With no name left to drop, ".." does nothing: "C:\a\..\..\b" becomes "C:\b".
      if (!components.empty()) components.pop_back();
      trailing = false;
    } else {
      components.emplace_back(name);
      // The scan stopped at a separator or at the end of the text, so "C:\data\" sets this and
      // "C:\data" does not.
      trailing = end < rest.size();
    }
    i = end;
  }
  const bool endsWithSeparator = trailing && !components.empty();
  return WindowsPath(drive, std::move(components), endsWithSeparator);
}

WindowsPath WindowsPath::Root(char letter) {
  // The flag stays false, as Parse leaves it for "C:\", so both compare equal.
  return WindowsPath(UpperDrive(letter), {}, false);
}

std::string WindowsPath::FileName() const {
  return components_.empty() ? std::string() : components_.back();
}

WindowsPath WindowsPath::Parent() const {
  std::vector<std::string> parent = components_;
  if (!parent.empty()) parent.pop_back();
  return WindowsPath(drive_, std::move(parent), false);
}

WindowsPath WindowsPath::Child(std::string name) const {
  std::vector<std::string> child = components_;
  child.push_back(std::move(name));
  return WindowsPath(drive_, std::move(child), false);
}

WindowsPath WindowsPath::AsFolder() const {
  return WindowsPath(drive_, components_, !components_.empty());
}

std::string WindowsPath::ToString() const {
  std::string text{drive_, ':', '\\'};
  for (size_t i = 0; i < components_.size(); ++i) {
    if (i > 0) text += '\\';
    text += components_[i];
  }
  // A root already has its backslash from the drive prefix.
  if (trailingSeparator_ && !components_.empty()) text += '\\';
  return text;
}

} // namespace corvane::platform
