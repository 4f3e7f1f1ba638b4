#pragma once

// The manifests every backup archive holds at its root: "infobak.ini", which says which
// client made the archive and which identities and items it holds, and "directory.ini",
// which says where each numbered folder of a folder tree came from. Both are INI files
// written into the work folder, added to the archive, and extracted back into the work
// folder to be read.
//
// Numbered keys ("Item1", "Dir3") are written from 1 without gaps and read back by the
// number of lines their section holds, so a reader takes exactly what a writer wrote.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/backup_selection.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/result.h"

namespace corvane::archive {

inline constexpr std::string_view kClientManifestName = "infobak.ini";
inline constexpr std::string_view kDirectoryManifestName = "directory.ini";

// The "EmailClient" value of a client variant ("OutlookExpress", "PocoMail3"); nothing
// for a code without one.
std::optional<std::string_view> ManifestClientName(ClientCode code);
// The client variant an "EmailClient" value names, compared exactly, letter case
// included; 0 for any other value, meaning the file is no archive of this program.
ClientCode ClientCodeFromManifestName(std::string_view name);

// The Windows path of a manifest in the work folder (which has no trailing backslash).
std::string WorkFolderFile(std::string_view workFolder, std::string_view fileName);

// Opens a manifest in the work folder for writing, after deleting any file of that name
// left there by an earlier run, so that it starts empty. The caller writes and flushes.
platform::Result<platform::IniFile> StartManifest(const platform::FileSystem& files,
                                                  std::string_view workFolder,
                                                  std::string_view fileName);
// Opens a manifest for reading; a missing file reads as empty.
platform::Result<platform::IniFile> OpenManifest(const platform::FileSystem& files,
                                                 std::string_view path);

// Writes values under keyPrefix followed by 1, 2, ... into section; writes nothing at
// all, not even the section, when values is empty.
platform::Status WriteNumberedValues(platform::IniFile& manifest, std::string_view section,
                                     std::string_view keyPrefix,
                                     const std::vector<std::string>& values);
// Counts the lines of section and reads keyPrefix followed by 1 up to that count; a key
// that is missing reads as empty.
std::vector<std::string> ReadNumberedValues(const platform::IniFile& manifest,
                                            std::string_view section, std::string_view keyPrefix);

// The captions of the ticked entries, in list order.
std::vector<std::string> TickedCaptions(const std::vector<selected>& list);

// ---- infobak.ini ----

// Writes [Backup] EmailClient, then the ticked identities under [Identities] and the
// ticked items under [Items]. An adapter adds sections of its own afterwards.
platform::Status WriteClientSections(platform::IniFile& manifest, std::string_view emailClient,
                                     const BackupSelection& selection);
// Writes a complete "infobak.ini" into the work folder for the selection's client and
// flushes it: the common case, for adapters without sections of their own.
platform::Status WriteClientManifest(const platform::FileSystem& files, std::string_view workFolder,
                                     const BackupSelection& selection);

struct ClientManifest {
  std::string emailClient;
  ClientCode clientCode = 0; // 0: no archive of this program
  std::vector<std::string> identities;
  std::vector<std::string> items;

  // Whether an item of a client's list is in the archive: its caption equals one of the
  // items, exactly.
  bool HoldsItem(std::string_view caption) const;
};

ClientManifest ReadClientManifest(const platform::IniFile& manifest);

// ---- directory.ini ----

// Writes a complete "directory.ini" into the work folder: [Directory] "Dir" followed by
// k for each folder, in order, and flushes it.
platform::Status WriteDirectoryManifest(const platform::FileSystem& files,
                                        std::string_view workFolder,
                                        const std::vector<std::string>& folders);
std::vector<std::string> ReadDirectoryManifest(const platform::IniFile& manifest);

} // namespace corvane::archive
