#pragma once

// What the windows show where a user looks for a backup to restore: the drives of the
// Windows environment (not the host's root, which means nothing to a Windows program's
// user), the folders and archives of a folder, and the backups of a folder with the
// client each was made for, newest first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_time.h"

namespace corvane::shell {

// The roots of the drives the environment maps ("C:\", "D:\", ...), in letter order. A
// drive whose folder is missing is left out, as Windows leaves out a drive it cannot read.
std::vector<std::string> EnvironmentDrives(const platform::FileSystem& files);

struct FolderEntry {
  std::string name;
  // The Windows path; a folder's ends with a backslash.
  std::string path;
  bool isFolder = false;
};

// The subfolders of a Windows folder and, when asked, its archives (".cvb" in any case),
// in listing order; hidden entries are left out, as a file dialog leaves them out. A
// folder that cannot be read has no entries.
std::vector<FolderEntry> FolderEntries(const platform::FileSystem& files, std::string_view folder,
                                       bool withArchives);

struct FoundBackup {
  std::string fileName;
  std::string path;
  // The client the file name says made it; empty when the name follows none of the
  // program's names (a renamed or foreign archive).
  std::string client;
  uint64_t size = 0;
  platform::FileTime written;
};

// The archives of a folder, newest first (then by name), hidden ones left out. The client is read
// from the file name, not from the archive: opening an archive may ask for its password or for a
// volume, and a list must not ask anything.
std::vector<FoundBackup> FindBackups(const platform::FileSystem& files, std::string_view folder);

// The client an archive's file name says made it ("Thunderbird", "Netscape Messenger
// 6.x-7.x"): the name stem the program gives the client's archives, after an optional
// user-name prefix, with any version text between the stem and the date. The stem tells
// Outlook Express from Windows Mail, whatever Windows this environment plays.
std::string ClientOfArchiveName(std::string_view fileName);

// Whether a file name or path ends in ".cvb", in any case: the name of an archive.
bool IsArchiveName(std::string_view name);

} // namespace corvane::shell
