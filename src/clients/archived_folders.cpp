#include "clients/archived_folders.h"

#include <algorithm>
#include <array>

#include "platform/text.h"
#include "platform/windows_path.h"

namespace corvane::clients {
namespace {

constexpr std::string_view kSection = "SourceFolders";
constexpr std::string_view kProfile = "Profile";
// The profile, and the folders in it that clients keep their data in.
constexpr std::array<std::string_view, 5> kFolderNames{kProfile, "AppData", "Local AppData",
                                                       "Personal", "Desktop"};

// Windows drops the dots and blanks that end a name, and compares without case.
std::string ComparedName(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' '))
    name.remove_suffix(1);
  return platform::FoldCase(name);
}

bool IsAtOrBelow(const platform::WindowsPath& path, const platform::WindowsPath& base) {
  if (path.Drive() != base.Drive() || path.Components().size() < base.Components().size())
    return false;
  return std::equal(base.Components().begin(), base.Components().end(),
                    path.Components().begin(), [](const std::string& x, const std::string& y) {
                      return ComparedName(x) == ComparedName(y);
                    });
}

bool SameFolder(const platform::WindowsPath& a, const platform::WindowsPath& b) {
  return a.Components().size() == b.Components().size() && IsAtOrBelow(a, b);
}

std::optional<std::string> FolderHere(const platform::ShellFolders& here, std::string_view name) {
  if (name == kProfile) return here.UserProfile();
  return here.Folder(name);
}

} // namespace

ArchivedFolders ArchivedFolders::Of(const platform::ShellFolders& shellFolders) {
  ArchivedFolders of;
  for (std::string_view name : kFolderNames) {
    if (std::optional<std::string> folder = FolderHere(shellFolders, name))
      of.folders_.emplace_back(name, *folder);
  }
  return of;
}

ArchivedFolders ArchivedFolders::Read(const platform::IniFile& manifest) {
  ArchivedFolders read;
  for (std::string_view name : kFolderNames) {
    std::string folder = manifest.ReadString(kSection, name, "");
    // Only a drive path can stand for a folder of the source; anything else is ignored,
    // and the archive's folders are then judged as they stand.
    if (platform::WindowsPath::Parse(folder).ok()) read.folders_.emplace_back(name, folder);
  }
  return read;
}

platform::Status ArchivedFolders::Write(platform::IniFile& manifest) const {
  for (const auto& [name, folder] : folders_) {
    if (platform::Status written = manifest.WriteString(kSection, name, folder); !written)
      return written;
  }
  return {};
}

std::optional<std::string> ArchivedFolders::Rebased(std::string_view folder,
                                                    const platform::ShellFolders& here) const {
  platform::Result<platform::WindowsPath> path = platform::WindowsPath::Parse(folder);
  if (!path) return std::nullopt;
  // The deepest archived folder that holds the path decides: local application data
  // lies below the profile, and below the application data on some layouts.
  std::optional<platform::WindowsPath> base;
  std::string_view baseName;
  for (const auto& [name, archived] : folders_) {
    platform::Result<platform::WindowsPath> candidate = platform::WindowsPath::Parse(archived);
    if (!candidate || candidate->IsRoot() || !IsAtOrBelow(*path, *candidate)) continue;
    if (!base || candidate->Components().size() > base->Components().size()) {
      base = *candidate;
      baseName = name;
    }
  }
  if (!base) return std::nullopt;
  const std::optional<std::string> ownFolder = FolderHere(here, baseName);
  if (!ownFolder) return std::nullopt;
  platform::Result<platform::WindowsPath> own = platform::WindowsPath::Parse(*ownFolder);
  if (!own || own->IsRoot() || SameFolder(*own, *base)) return std::nullopt;

  platform::WindowsPath moved = *own;
  for (std::size_t k = base->Components().size(); k < path->Components().size(); ++k)
    moved = moved.Child(path->Components()[k]);
  if (path->EndsWithSeparator()) moved = moved.AsFolder();
  return moved.ToString();
}

} // namespace corvane::clients
