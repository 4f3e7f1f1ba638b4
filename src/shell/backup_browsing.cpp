#include "shell/backup_browsing.h"

#include <algorithm>

#include "clients/catalogue.h"
#include "clients/client_codes.h"
#include "platform/text.h"
#include "shell/archive_naming.h"
#include "shell/client_names.h"

namespace corvane::shell {
namespace {

constexpr std::string_view kArchiveExtension = ".cvb";

std::string WithBackslash(std::string_view folder) {
  std::string text(folder);
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// Where a stem begins in a folded name: at its start, or after the blank that ends a
// user-name prefix; npos when it is not there.
std::size_t StemPosition(std::string_view foldedName, std::string_view foldedStem) {
  for (std::size_t at = foldedName.find(foldedStem); at != std::string_view::npos;
       at = foldedName.find(foldedStem, at + 1)) {
    if (at == 0 || foldedName[at - 1] == ' ') return at;
  }
  return std::string_view::npos;
}

} // namespace

std::vector<std::string> EnvironmentDrives(const platform::FileSystem& files) {
  std::vector<std::string> drives;
  for (const char letter : files.Paths().DriveLetters()) {
    if (files.DriveRootExists(letter)) drives.push_back(std::string(1, letter) + ":\\");
  }
  return drives;
}

std::vector<FolderEntry> FolderEntries(const platform::FileSystem& files, std::string_view folder,
                                       bool withArchives) {
  std::vector<FolderEntry> entries;
  const std::string base = WithBackslash(folder);
  platform::Result<std::vector<platform::FileInfo>> listing = files.List(base + "*.*");
  if (!listing) return entries;
  for (const platform::FileInfo& info : *listing) {
    if (info.name == "." || info.name == ".." || (info.attributes & platform::kAttributeHidden))
      continue;
    const bool isFolder = (info.attributes & platform::kAttributeDirectory) != 0;
    if (isFolder) {
      entries.push_back({info.name, base + info.name + "\\", true});
    } else if (withArchives && IsArchiveName(info.name)) {
      entries.push_back({info.name, base + info.name, false});
    }
  }
  return entries;
}

std::vector<FoundBackup> FindBackups(const platform::FileSystem& files, std::string_view folder) {
  std::vector<FoundBackup> backups;
  const std::string base = WithBackslash(folder);
  if (base.empty()) return backups;
  platform::Result<std::vector<platform::FileInfo>> listing = files.List(base + "*.*");
  if (!listing) return backups;
  for (const platform::FileInfo& info : *listing) {
    if ((info.attributes & (platform::kAttributeDirectory | platform::kAttributeHidden)) ||
        !IsArchiveName(info.name))
      continue;
    backups.push_back({info.name, base + info.name, ClientOfArchiveName(info.name), info.size,
                       info.lastWriteTime});
  }
  std::stable_sort(backups.begin(), backups.end(), [](const FoundBackup& a, const FoundBackup& b) {
    return a.written > b.written;
  });
  return backups;
}

bool IsArchiveName(std::string_view name) {
  return name.size() > kArchiveExtension.size() &&
         platform::EqualsNoCase(name.substr(name.size() - kArchiveExtension.size()),
                                kArchiveExtension);
}

std::string ClientOfArchiveName(std::string_view fileName) {
  if (!IsArchiveName(fileName)) return {};
  const std::string name =
      platform::FoldCase(fileName.substr(0, fileName.size() - kArchiveExtension.size()));
  // Outlook Express and Windows Mail have a stem each, chosen by the Windows version the
  // backup ran on, so both are tried whatever version this environment plays.
  for (const std::string_view version : {std::string_view(), clients::kWindowsVista}) {
    for (const clients::ClientVariant& variant : clients::Variants()) {
      const std::string stem =
          platform::FoldCase(TrimmedRight(ArchiveNameStem(variant.code, version)));
      if (stem.empty()) continue;
      const std::size_t at = StemPosition(name, stem);
      if (at == std::string::npos) continue;
      // What follows the stem, less the date, is the version text of a run that backed
      // up two versions of one family.
      std::string_view rest = std::string_view(name).substr(at + stem.size());
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '-' ||
                               (rest.back() >= '0' && rest.back() <= '9')))
        rest.remove_suffix(1);
      while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
      // The stem, not this environment, tells Outlook Express from Windows Mail.
      std::string client = ClientName(clients::FamilyOf(variant.code), version);
      if (!rest.empty()) {
        // The version text as the file name spells it, where folding kept the lengths.
        const std::size_t restAt = static_cast<std::size_t>(rest.data() - name.data());
        client += " ";
        client += name.size() + kArchiveExtension.size() == fileName.size()
                      ? fileName.substr(restAt, rest.size())
                      : rest;
      }
      return client;
    }
  }
  return {};
}

} // namespace corvane::shell
