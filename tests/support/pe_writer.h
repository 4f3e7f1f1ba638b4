#pragma once

// Small, valid Windows executables for tests: a library with given exported names and a
// file with a given version resource, in the 32-bit (PE32) or 64-bit (PE32+) layout. The
// file offsets of the main structures are reported too, so that a test can damage one of
// them on purpose.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pe_file.h"

namespace corvane::testing {

struct VersionResourceContents {
  platform::VersionNumber fileVersion;
  platform::VersionNumber productVersion;
  // Language and code page as eight hex digits, the name of the string table.
  std::string stringTable = "040904E4";
  // Key and text of each string, in order (UTF-8).
  std::vector<std::pair<std::string, std::string>> strings;
  // Further string tables after the first: name and strings, as above.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> moreTables =
      {};
  // The language and code page pairs of "VarFileInfo\Translation", eight hex digits
  // each. Without a list the first table's pair is written; an empty list leaves
  // "VarFileInfo" out.
  std::optional<std::vector<std::string>> translations = std::nullopt;
};

struct PeContents {
  bool pe32Plus = false;
  // Exported by name; written sorted, as linkers do. No export table when empty.
  std::vector<std::string> exports;
  // No resource table without it.
  std::optional<VersionResourceContents> version;
};

struct PeBuild {
  std::string bytes;
  // File offsets of the structures, 0 when the file has none.
  std::size_t optionalHeader = 0;
  std::size_t dataDirectories = 0; // the first (export) entry
  std::size_t sectionTable = 0;
  std::size_t exportDirectory = 0;
  std::size_t exportNames = 0; // the table of name addresses
  std::size_t resourceDirectory = 0;
  std::size_t resourceDataEntry = 0;
  std::size_t versionData = 0;
};

PeBuild BuildPe(const PeContents& contents);

// Writes BuildPe(contents).bytes to `path`, creating its folder.
void WritePe(const std::filesystem::path& path, const PeContents& contents);

} // namespace corvane::testing
