/*
 * Converts between Windows paths and host paths by splitting them into lists of names and
 * comparing or rejoining those lists. A path on a drive starts at DriveRoot, which finds the
 * drive's folder afresh on each call; MapBelowDrive then tries the names as spelled before it
 * searches folder by folder. The way back, ToWindowsPath, compares the host path with the folder
 * of each drive letter and keeps the closest. The constructor fills the drive list for an
 * installation on disk, and in DriveRoot a list that is not empty takes the place of the
 * dosdevices links.
 */
#include "platform/path_mapper.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "platform/file_io.h"
#include "platform/file_io_linux.h"
#include "platform/host_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// The names hold no slashes, and an empty list stands for the host's root "/".
struct HostComponents {
  std::vector<std::string> names;
  bool trailingSeparator = false;
};

// "/a//b/./c/../d/" as names, lexically; ".." never climbs above "/".
HostComponents SplitHostPath(std::string_view text) {
  // The path above gives the names a, b, d and a trailing separator: the "." is dropped, and the
  // ".." takes c away again.
  HostComponents split;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '/') {
      ++i;
      continue;
    }
    size_t end = text.find('/', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view name = text.substr(i, end - i);
    if (name == "..") {
      if (!split.names.empty()) split.names.pop_back();
      // After a dot name the flag stays off even when a slash follows, so "/a/b/../" gives "/a".
      split.trailingSeparator = false;
    } else if (name == ".") {
      split.trailingSeparator = false;
    } else {
      split.names.emplace_back(name);
      // This holds only until the next name sets it again, so in the end the last name decides.
      split.trailingSeparator = end < text.size();
    }
    i = end;
  }
  if (split.names.empty()) split.trailingSeparator = false;
  return split;
}

// An empty list gives "/" whatever the flag says, so the root never becomes "//".
std::string JoinHostPath(const std::vector<std::string>& names, bool trailingSeparator) {
  if (names.empty()) return "/";
  std::string text;
  for (const std::string& name : names) {
    text += '/';
    text += name;
  }
  if (trailingSeparator) text += '/';
  return text;
}

// A drive folder of "/" already ends in a slash, so "/" and "home" give "/home", while
// "/p/drive_c" and "users" get one put between them.
void AppendName(std::string& path, const std::string& name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

// Compares whole names, letter case included: /a/b holds /a/b/c but not /a/bc. An empty root, the
// host's "/", is a prefix of every path.
bool IsPrefixOf(const std::vector<std::string>& root, const std::vector<std::string>& path) {
  if (root.size() > path.size()) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    if (root[i] != path[i]) return false;
  }
  return true;
}

// Touches only A to Z, independent of the locale. Other characters come back unchanged, so that
// DriveRoot's range check can refuse them.
char LowerDrive(char letter) {
  return (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
}

} // namespace

PathMapper::PathMapper(const Prefix& prefix) : dosDevices_(prefix.Root() / "dosdevices") {
  if (const Installation* installation = prefix.installation()) {
    // C: goes in first because DriveRoot takes the first entry with a matching letter. This entry
    // also means that the list is never empty for an installation, which is how DriveRoot tells it
    // from a Wine prefix.
    fixedDrives_.emplace_back('c', installation->systemDrive);
    bool hostDrive = false;
    for (const InstallationDrive& drive : installation->otherDrives) {
      fixedDrives_.emplace_back(LowerDrive(drive.letter), drive.folder);
      hostDrive = hostDrive || LowerDrive(drive.letter) == 'z';
    }
    if (!hostDrive) fixedDrives_.emplace_back('z', "/");
  }
}

Result<fs::path> PathMapper::DriveRoot(char letter) const {
  const char lower = LowerDrive(letter);
  if (lower < 'a' || lower > 'z') {
    return MakeError(std::string("\"") + letter + "\" is not a drive letter.");
  }
  if (!fixedDrives_.empty()) {
    for (const auto& [drive, folder] : fixedDrives_) {
      if (drive != lower) continue;
      std::error_code error;
      // A folder given relative to the working directory becomes absolute here; splitting and
      // rejoining it then removes dot names and a trailing slash.
      const fs::path absolute = fs::absolute(folder, error);
      return fs::path(
          JoinHostPath(SplitHostPath((error ? folder : absolute).string()).names, false));
    }
    return MakeError(std::string("Drive ") + static_cast<char>(lower - 'a' + 'A') +
                     ": does not exist.");
  }
  const std::string link = (dosDevices_ / std::string{lower, ':'}).native();
  // Every path lookup starts here, so the link is read with one call.
  std::string target(PATH_MAX, '\0');
  // readlink writes no closing NUL and returns the length, so the buffer is cut to that length
  // before the text is used.
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length >= 0) {
    target.resize(static_cast<size_t>(length));
    if (target.empty() || target.front() != '/') target = dosDevices_.native() + "/" + target;
  } else {
    // A drive may also be a plain folder in dosdevices.
    struct stat info {};
    // EINVAL means that the entry exists but is no link; another error, such as ENOENT, means that
    // there is no such drive. errno has to be tested first, since stat may overwrite it.
    if (errno != EINVAL || ::stat(link.c_str(), &info) != 0) {
      return MakeError(std::string("Drive ") + static_cast<char>(lower - 'a' + 'A') +
                       ": does not exist.");
    }
    target = link;
  }
  // Applies the ".." of a relative target: "../drive_c" in /p/dosdevices was joined to
  // "/p/dosdevices/../drive_c" and becomes "/p/drive_c".
  const HostComponents split = SplitHostPath(target);
  return fs::path(JoinHostPath(split.names, false));
}

Result<bool> PathMapper::StaysInsideDrive(const WindowsPath& path) const {
  Result<fs::path> root = DriveRoot(path.Drive());
  if (!root) return root.error();
  Result<fs::path> host = ToHostPath(path);
  if (!host) return host.error();
  std::error_code error;
  // weakly_canonical resolves the part of a path that exists and keeps the rest, so a folder still
  // to be made can be judged. Root and path must both be resolved, or a prefix reached through a
  // link would not match its own files.
  const fs::path realRoot = fs::weakly_canonical(*root, error);
  if (error) return MakeError(root->string() + ": " + error.message());
  // Every path lies below "/", so the comparison that follows would accept anything on such a
  // drive.
  if (realRoot == realRoot.root_path()) return false;
  const fs::path realHost = fs::weakly_canonical(*host, error);
  if (error) return MakeError(host->string() + ": " + error.message());
  // With the root /p/drive_c, a path that leads to /home/u gives "../../home/u" and is refused.
  // The drive's folder itself gives "." and passes.
  const fs::path relative = realHost.lexically_relative(realRoot);
  return !relative.empty() && *relative.begin() != "..";
}

std::vector<char> PathMapper::DriveLetters() const {
  std::vector<char> letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // A link counts as a drive even when its target is missing, because DriveRoot reads the link
    // without following it.
    if (DriveRoot(letter)) letters.push_back(letter);
  }
  return letters;
}

Result<fs::path> PathMapper::ToHostPath(std::string_view path) const {
  // No drive is looked up and the disk is not touched here, so letter case stays as typed.
  if (!path.empty() && path.front() == '/') {
    const HostComponents split = SplitHostPath(path);
    return fs::path(JoinHostPath(split.names, split.trailingSeparator));
  }
  Result<WindowsPath> windowsPath = WindowsPath::Parse(path);
  if (!windowsPath) return windowsPath.error();
  return ToHostPath(*windowsPath);
}

Result<fs::path> PathMapper::ToHostPath(const WindowsPath& path) const {
  return MapBelowDrive(path, nullptr);
}

Result<fs::path> PathMapper::ToHostPath(std::string_view path, HostFileStatus& status) const {
  std::optional<HostFileStatus> found;
  Result<fs::path> host = fs::path();
  if (!path.empty() && path.front() == '/') {
    host = ToHostPath(path);
  } else {
    Result<WindowsPath> windowsPath = WindowsPath::Parse(path);
    if (!windowsPath) return windowsPath.error();
    host = MapBelowDrive(*windowsPath, &found);
  }
  // The lookup leaves found empty for a typed host path, a drive's root, a trailing separator, a
  // link that leads nowhere and a name matched one by one; the finished host path is then looked
  // at once more.
  if (host) status = found ? *found : StatHostFile(host->native());
  return host;
}

Result<fs::path> PathMapper::MapBelowDrive(const WindowsPath& path,
                                           std::optional<HostFileStatus>* status) const {
  Result<fs::path> root = DriveRoot(path.Drive());
  if (!root) return root.error();
  if (path.IsRoot()) return std::move(root).value();

  const std::vector<std::string>& names = path.Components();
  std::string exact = root->string();
  for (const std::string& name : names)
    AppendName(exact, name);
  // The separator is added after the lookup, because lstat on a path with a trailing slash would
  // follow a link at its end and would fail on a plain file.
  const auto finish = [&](std::string host) {
    if (path.EndsWithSeparator()) host += '/';
    return fs::path(std::move(host));
  };

  // Paths are nearly always spelled as they are on disk: one lstat settles that. A
  // caller who wants the file's status gets a stat instead, which follows links as the
  // status does; a name that it does not find may still be a link that leads nowhere,
  // which the lstat then finds. A trailing separator belongs to the path the status is
  // of, so the caller looks at such a path again.
  struct stat info {};
  if (status != nullptr && !path.EndsWithSeparator() && ::stat(exact.c_str(), &info) == 0) {
    *status = StatusFromStat(info);
    return finish(std::move(exact));
  }
  if (::lstat(exact.c_str(), &info) == 0) return finish(std::move(exact));

  // Otherwise name by name: a name that is there as spelled costs one lstat, and only
  // a folder that lacks the exact name is read. Below a name that is missing or is no
  // folder nothing can be looked up, so the remaining names keep their spelling.
  std::string resolved = root->string();
  // For C:\Users\Ann\New.txt with only users/Ann on disk, "Users" is missing as spelled and
  // matches "users", "Ann" is found directly, and "New.txt" has no match and ends the loop.
  size_t i = 0;
  for (; i < names.size(); ++i) {
    std::string candidate = resolved;
    AppendName(candidate, names[i]);
    if (::lstat(candidate.c_str(), &info) == 0) {
      resolved = std::move(candidate);
      continue;
    }
    // Only a missing name is worth a search. Errors such as ENOTDIR or EACCES end the walk with
    // the current name still to be added.
    if (errno != ENOENT) break;
    std::optional<std::string> match = HostFolder::Open(resolved).FindNoCase(names[i]);
    if (!match) break;
    AppendName(resolved, *match);
  }
  // i stands at the name where the walk stopped, so that name and those after it are added as
  // spelled; after a full walk nothing is left to add.
  for (; i < names.size(); ++i)
    AppendName(resolved, names[i]);
  return finish(std::move(resolved));
}

Result<WindowsPath> PathMapper::ToWindowsPath(const fs::path& hostPath) const {
  const std::string text = hostPath.string();
  if (!hostPath.is_absolute()) {
    return MakeError("The host path \"" + text + "\" is not absolute.");
  }

  // path points at one of the two local splits, written or resolved, which live until the function
  // returns.
  struct Candidate {
    char letter = 0;
    size_t rootLength = 0;
    const HostComponents* path = nullptr;
  };
  std::optional<Candidate> best;
  // Two candidates with the same letter and length are not better than each other, so the first
  // one found stays. As the written form is tried before the resolved one, a path keeps its links
  // where both fit equally.
  const auto better = [](const Candidate& a, const Candidate& b) {
    if (a.rootLength != b.rootLength) return a.rootLength > b.rootLength;
    if ((a.letter == 'Z') != (b.letter == 'Z')) return b.letter == 'Z';
    return a.letter < b.letter;
  };

  // The path as written and with its links resolved; the drive folders likewise.
  const HostComponents written = SplitHostPath(text);
  std::error_code error;
  const fs::path canonicalPath = fs::weakly_canonical(hostPath, error);
  // The canonical form loses a trailing slash, so it is put back. When the path cannot be
  // resolved, the written form serves for both.
  const HostComponents resolved =
      error ? written
            : SplitHostPath(canonicalPath.string() + (written.trailingSeparator ? "/" : ""));

  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    Result<fs::path> root = DriveRoot(letter);
    if (!root) continue;
    std::vector<HostComponents> roots{SplitHostPath(root->string())};
    const fs::path canonicalRoot = fs::weakly_canonical(*root, error);
    if (!error) roots.push_back(SplitHostPath(canonicalRoot.string()));
    for (const HostComponents& rootForm : roots) {
      for (const HostComponents* pathForm : {&written, &resolved}) {
        // For /p/drive_c/users, C: at /p/drive_c matches with two names and Z: at "/" with none,
        // so C: wins.
        if (!IsPrefixOf(rootForm.names, pathForm->names)) continue;
        const Candidate candidate{letter, rootForm.names.size(), pathForm};
        if (!best || better(candidate, *best)) best = candidate;
      }
    }
  }
  if (!best) return MakeError("The host path \"" + text + "\" lies on no drive.");

  WindowsPath windowsPath = WindowsPath::Root(best->letter);
  const std::vector<std::string>& names = best->path->names;
  for (size_t i = best->rootLength; i < names.size(); ++i) {
    // Linux allows a backslash within a name, but in a Windows path it would split that name in
    // two.
    if (names[i].find('\\') != std::string::npos) {
      return MakeError("The host path \"" + text + "\" holds the name \"" + names[i] +
                       "\", which no Windows path can hold.");
    }
    windowsPath = windowsPath.Child(names[i]);
  }
  return best->path->trailingSeparator ? windowsPath.AsFolder() : windowsPath;
}

Result<WindowsPath> PathMapper::FromUserPath(std::string_view text) const {
  // Only a host path needs the drives; a Windows path is parsed without a look at the disk.
  if (!text.empty() && text.front() == '/') return ToWindowsPath(fs::path(std::string(text)));
  return WindowsPath::Parse(text);
}

} // namespace corvane::platform
