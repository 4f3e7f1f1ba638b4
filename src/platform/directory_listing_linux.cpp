/*
 * Reads a host folder through one open descriptor and turns its entries into FileInfo records in a
 * fixed order. MakeFileInfo builds the records for both ListHostFolder and ReadHostFileInfo, so a
 * single lookup agrees with a listing. ListingKey likewise serves the sort and
 * CompareListingOrder.
 */
#include "platform/directory_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_folder.h"
#include "platform/text.h"
#include "platform/wildcard.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

FileInfo MakeFileInfo(std::string name, const struct stat& info) {
  FileInfo entry;
  const bool isFolder = S_ISDIR(info.st_mode);
  entry.attributes = isFolder ? kAttributeDirectory : kAttributeArchive;
  // Read-only means that nobody has a write bit: mode 0444 sets it, 0644 does not. The current
  // user's real access is not asked.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) entry.attributes |= kAttributeReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") entry.attributes |= kAttributeHidden;
  entry.size = isFolder ? 0 : static_cast<uint64_t>(info.st_size);
  entry.lastWriteTime = FileTime::FromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  entry.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  entry.name = std::move(name);
  return entry;
}

std::u16string ListingKey(std::string_view name) {
  // Upper case matters for the order: "z" becomes 0x5A, below "_" at 0x5F, whereas lower case 0x7A
  // would sort after it.
  return Utf8ToUtf16(ToUpper(name));
}

} // namespace

int CompareListingOrder(std::string_view a, std::string_view b) {
  const std::u16string keyA = ListingKey(a);
  const std::u16string keyB = ListingKey(b);
  return keyA < keyB ? -1 : (keyB < keyA ? 1 : 0);
}

Result<std::vector<FileInfo>> ListHostFolder(const fs::path& folder, const fs::path& parentFolder,
                                             std::string_view mask) {
  const HostFolder host = HostFolder::Open(folder.string());
  if (!host.IsOpen()) return MakeError(std::strerror(errno));

  std::vector<FileInfo> entries;
  struct stat info {};
  if (MatchesWildcard(mask, ".") && ::fstat(host.Descriptor(), &info) == 0) {
    entries.push_back(MakeFileInfo(".", info));
  }
  if (MatchesWildcard(mask, "..")) {
    // If the parent cannot be read, ".." describes the folder itself, so that the entry is not
    // lost.
    if (::stat(parentFolder.c_str(), &info) == 0 || ::fstat(host.Descriptor(), &info) == 0) {
      entries.push_back(MakeFileInfo("..", info));
    }
  }
  // The dot entries stay out of the sort, since a name such as "!a" (0x21) would otherwise come
  // before "." (0x2E).
  const size_t dotEntries = entries.size();

  struct Sorted {
    std::u16string key;
    FileInfo entry;
  };
  std::vector<Sorted> sorted;
  for (std::string& name : host.EntryNames()) {
    if (!MatchesWildcard(mask, name)) continue;
    // The entry as the link's target describes it, as Wine shows it; a dangling link
    // is still listed, as the link itself. An entry that vanished since the folder
    // was read is left out.
    if (::fstatat(host.Descriptor(), name.c_str(), &info, 0) != 0 &&
        ::fstatat(host.Descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    // The key must be taken before name is moved into the record.
    std::u16string key = ListingKey(name);
    sorted.push_back({std::move(key), MakeFileInfo(std::move(name), info)});
  }
  std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
    if (a.key != b.key) return a.key < b.key;
    // "README" and "Readme" share a key, so the raw bytes decide and "README" comes first. Without
    // this their order could vary, as std::sort is not stable.
    return a.entry.name < b.entry.name;
  });
  entries.reserve(dotEntries + sorted.size());
  for (Sorted& item : sorted)
    entries.push_back(std::move(item.entry));
  return entries;
}

Result<FileInfo> ReadHostFileInfo(const fs::path& path, std::string entryName) {
  struct stat info {};
  // When stat fails, lstat still describes a dangling link, and only a failure of both is an
  // error.
  if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) {
    return MakeError(std::strerror(errno));
  }
  return MakeFileInfo(std::move(entryName), info);
}

} // namespace corvane::platform
