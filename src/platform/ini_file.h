#pragma once

// An INI file on disk, read and written with the rules of the Windows profile-string
// functions (the reading rules are told in ini_document.h). Manifests, the e-mail
// clients' own settings files and the language files all go through it.
//
// The file is read once, when the object is made; reads are answered from that copy.
// Changes are kept in the object and written by Flush, and by the destructor for what is
// still pending, through WriteFileAtomic: after Flush the file on disk is complete, and a
// failed write leaves the earlier file whole. Only the lines a change concerns are
// rewritten; every other byte of the file stays as it was. Another IniFile on the same
// file sees the changes once they are flushed.
//
// Encoding: the file's bytes are the text; nothing is converted, so a file in a Windows
// code page stays in it. A UTF-8 byte-order mark is kept and skipped when reading. A file
// that starts with a UTF-16 byte-order mark (as Windows' Unicode profile files do) is read
// as UTF-16 and written back as UTF-16 with the same byte order; names and values are
// UTF-8 inside the program either way. A file with that mark whose text is no whole
// UTF-16 (an odd length, a stray surrogate) is damaged: it reads as empty, LoadStatus
// says so and changes are refused, as for a file that cannot be read.
//
// Nothing is cut short: values, lines and files of any length are read whole, unlike the
// fixed buffers of the Windows functions.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

class IniFile {
public:
  // Reads the file. A missing file reads as empty and is created by the first Flush that
  // has something to write. A file that exists but cannot be read also reads as empty,
  // as Windows reads it, but LoadStatus reports why and every change is refused, so that
  // the file is never overwritten with less than it held.
  explicit IniFile(std::filesystem::path path);
  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  // Writes pending changes; a failure is lost here, so callers that must know call Flush.
  ~IniFile();

  const std::filesystem::path& Path() const;
  const Status& LoadStatus() const;

  // The value of a key without one pair of enclosing quotes; the default when the file,
  // the section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // The keys of a section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // The section's lines that are neither blank nor comments, entries as key=value.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  // The section names in file order.
  std::vector<std::string> ReadSections() const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // Sets a key, creating the section or the key as needed (see IniDocument::WriteString).
  Status WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Removes the key, or the section with all its keys; a missing one is no error.
  Status DeleteKey(std::string_view section, std::string_view key);
  Status EraseSection(std::string_view section);

  // Writes the pending changes; with none, the file is not touched. For a file that
  // could not be read it reports that, since whatever was written to it was refused.
  Status Flush();

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace corvane::platform
