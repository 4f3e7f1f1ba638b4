#pragma once

// Reading Windows executables and libraries (PE32 and PE32+) as plain bytes: which names a
// library exports, and the texts and numbers of its version resource. The program asks
// these questions of files inside the Windows environment without loading them: whether
// the system library exports a function tells it which Windows version it runs on, and a
// client's product version tells it which variant of the client is installed.
//
// The files come from the user's disk and may be damaged or made to mislead, so every
// offset and size in them is checked before it is followed: a bad file gives an Error,
// never a read outside the bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

// A four-part version number as Windows writes it: major.minor.build.revision.
struct VersionNumber {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;

  bool operator==(const VersionNumber&) const = default;
};

// The binary part of a version resource.
struct FixedFileVersion {
  VersionNumber fileVersion;
  VersionNumber productVersion;

  bool operator==(const FixedFileVersion&) const = default;
};

class PeFile {
public:
  // Checks the headers and the section table; the tables themselves are read when asked.
  static Result<PeFile> FromBytes(std::string bytes);
  static Result<PeFile> Open(const std::filesystem::path& path);

  bool IsPe32Plus() const { return pe32Plus_; }

  // The names a caller can resolve by name, in the order of the file's name table (which
  // linkers sort). A name whose function slot is empty is left out, since resolving it
  // finds nothing. A file without an export table exports nothing.
  Result<std::vector<std::string>> ExportedNames() const;

  // Whether `name` resolves, compared exactly (letter case counts), as a by-name lookup in
  // a loaded library does. A forwarded export counts: the name is there.
  Result<bool> Exports(std::string_view name) const;

  // A text of the version resource by its path of block keys, separated by backslashes,
  // for example "StringFileInfo\040904E4\ProductVersion". Keys compare without regard to
  // case and a leading backslash is allowed. No version resource, no block of that path,
  // or a path without keys gives nullopt; a text stops at its first NUL.
  Result<std::optional<std::string>> VersionString(std::string_view blockPath) const;

  // A text of the version resource's string tables by its name ("ProductVersion"), from
  // the table a program reading the file would choose: first each language and code page
  // that the file lists in "VarFileInfo\Translation", in its order, then US English in
  // the usual code pages (040904B0, 040904E4, 04090000). The first of those tables that
  // holds the name gives the text; nullopt when none does.
  Result<std::optional<std::string>> VersionText(std::string_view name) const;

  // The file and product version numbers of the version resource; nullopt without one.
  Result<std::optional<FixedFileVersion>> FixedVersion() const;

private:
  struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
  };
  struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
  };

  PeFile() = default;

  // The bytes of the file from `rva` to the end of the part of the file that holds it,
  // provided at least `minimumSize` of them exist there; nullopt otherwise.
  std::optional<std::string_view> AtRva(std::uint32_t rva, std::uint64_t minimumSize) const;

  // The raw bytes of the version resource, empty when the file has none.
  Result<std::string_view> VersionResource() const;

  std::string bytes_;
  bool pe32Plus_ = false;
  std::uint32_t sizeOfHeaders_ = 0;
  std::vector<Section> sections_;
  DataDirectory exportTable_;
  DataDirectory resourceTable_;
};

} // namespace corvane::platform
