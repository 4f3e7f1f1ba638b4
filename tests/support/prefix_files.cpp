/*
 * Lays out a Wine-style prefix on the host and maps Windows paths into it. The constructor makes
 * the drive folder and the links for C: and Z:, MapDrive adds or replaces links, and HostPath
 * resolves a path through them. The reading, writing and folder methods go through HostPath, so a
 * drive must be mapped before it is used.
 */
#include "support/prefix_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Links are named in lower case, so "D:" and "d:" reach the same one.
char LowerDrive(char letter) {
  return (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
}

} // namespace

PrefixFiles::PrefixFiles(fs::path root) : root_(std::move(root)) {
  fs::create_directories(root_ / "drive_c");
  fs::create_directories(root_ / "dosdevices");
  // The relative target is resolved from "dosdevices", so the prefix can be moved. Creating a link
  // that exists already throws, so the root must be a fresh folder.
  fs::create_symlink("../drive_c", root_ / "dosdevices" / "c:");
  fs::create_symlink("/", root_ / "dosdevices" / "z:");
}

void PrefixFiles::MapDrive(char letter, const fs::path& target) const {
  const fs::path link = root_ / "dosdevices" / std::string{LowerDrive(letter), ':'};
  // Removes just the link, not the folder behind it, and does nothing when there is none;
  // create_symlink would fail on an existing link.
  fs::remove(link);
  fs::create_directories(target);
  fs::create_symlink(target, link);
}

fs::path PrefixFiles::HostPath(std::string_view windowsPath) const {
  if (windowsPath.size() < 2 || windowsPath[1] != ':') {
    throw std::invalid_argument("not a drive path: " + std::string(windowsPath));
  }
  const fs::path link = root_ / "dosdevices" / std::string{LowerDrive(windowsPath[0]), ':'};
  // Throws when the drive has no link.
  fs::path target = fs::read_symlink(link);
  // For C: this joins "dosdevices" with "../drive_c" and shortens the result to "drive_c" below
  // the root.
  fs::path host = target.is_relative() ? (link.parent_path() / target).lexically_normal() : target;
  std::string_view rest = windowsPath.substr(2);
  // Takes one name per round and skips runs of either separator: "C:\a\\b/" gives a, then b. A
  // bare "C:" gives the drive's folder.
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of("\\/");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = rest.find_first_of("\\/");
    host /= std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return host;
}

fs::path PrefixFiles::WriteFile(std::string_view windowsPath, std::string_view bytes) const {
  const fs::path host = HostPath(windowsPath);
  fs::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + host.string());
  return host;
}

std::string PrefixFiles::ReadFile(std::string_view windowsPath) const {
  std::ifstream in(HostPath(windowsPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path PrefixFiles::MakeFolder(std::string_view windowsPath) const {
  const fs::path host = HostPath(windowsPath);
  fs::create_directories(host);
  return host;
}

void PrefixFiles::WriteFilesBelow(std::string_view windowsFolder,
                                  const std::map<std::string, std::string>& files) const {
  for (const auto& [relative, contents] : files) {
    std::string windowsPath(windowsFolder);
    windowsPath += '\\';
    for (const char c : relative)
      windowsPath += c == '/' ? '\\' : c;
    WriteFile(windowsPath, contents);
  }
}

} // namespace corvane::testing
