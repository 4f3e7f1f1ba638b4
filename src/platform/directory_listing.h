#pragma once

// Host folders listed the way a Windows listing returns them. The file system's List
// is the interface the program uses; these are its host-side steps.
//
// "." and ".." come first, whenever the mask matches them, in every folder including
// a drive's root (where Windows leaves them out): one caller skips "the first two
// entries that the listing returns", and every other caller skips them by name. The
// other entries follow in NTFS order, by their upper-cased UTF-16 names (the order
// Wine lists them in), so "_x" follows "Zeta", and listings, and the archives built
// from them, come out the same on every host file system.

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/file_info.h"
#include "platform/result.h"

namespace corvane::platform {

// The entries of folder whose names match mask (see MatchesWildcard). ".." describes
// parentFolder, which for a drive's root is the root itself. Errors carry the reason
// only; the caller names the path as its own caller gave it.
Result<std::vector<FileInfo>> ListHostFolder(const std::filesystem::path& folder,
                                             const std::filesystem::path& parentFolder,
                                             std::string_view mask);

// What a listing of its folder would say about the file or folder at path, named
// entryName.
Result<FileInfo> ReadHostFileInfo(const std::filesystem::path& path, std::string entryName);

// NTFS order of two names: <0, 0 or >0. Names that differ only in case compare equal.
int CompareListingOrder(std::string_view a, std::string_view b);

} // namespace corvane::platform
