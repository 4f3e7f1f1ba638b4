#pragma once

// Registry keys carried in archives as ".reg" text files (the form is described in
// registry_text.h). The adapters export a client's keys into the work folder before
// archiving them and import the files after extracting them; the process has one
// exporter, made when the archive engine starts.

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/prompts.h"
#include "platform/registry.h"

namespace corvane::archive {

// Where an export goes and where an import comes from: a file, or RegistryData.
enum class TExpImpSource { eiFile, eiProperty };

class TIORegistry {
public:
  TIORegistry(platform::Registry& registry, const platform::FileSystem& files,
              platform::Prompts& prompts)
      : registry_(registry), files_(files), prompts_(prompts) {}
  TIORegistry(const TIORegistry&) = delete;
  TIORegistry& operator=(const TIORegistry&) = delete;

  TExpImpSource ExportDestination() const { return exportDestination_; }
  void SetExportDestination(TExpImpSource destination) { exportDestination_ = destination; }
  TExpImpSource ImportSource() const { return importSource_; }
  void SetImportSource(TExpImpSource source) { importSource_ = source; }
  // The text of an export or import through eiProperty, one line per entry.
  std::vector<std::string>& RegistryData() { return registryData_; }
  const std::vector<std::string>& RegistryData() const { return registryData_; }

  // Writes the key (rootName: "HKEY_CURRENT_USER" and the like; empty for the current
  // user; a name it does not know means the current user too) with, when includeSubKeys
  // is set, every key below it: the key first, then for each key the list of its direct
  // subkeys before any of them is descended into (K, K\A, K\B, K\A\A1, K\B\B1). A key
  // that does not exist is created empty, unless the registry cannot be written (Wine
  // is running), and is written as an empty block all the same. The file is written
  // anew; with an empty file name or eiProperty the lines are appended to RegistryData.
  // False when the keys could not be read, and the file then holds the header alone,
  // or when the file could not be written; LastErrorText says why.
  bool ExportKey(std::string_view rootName, std::string_view keyPath, bool includeSubKeys,
                 std::string_view fileName);

  // Applies a file (or RegistryData with eiProperty) to the registry with one write per
  // changed hive: values are set, and the registry editor's "[-key]" and "name"=- delete
  // a key with its subkeys and a value. A missing file is reported to the user (File
  // "<path>" not found.) and changes nothing; so does a file that cannot be read (no
  // header, text that does not decode). An error in a line (a malformed number, a line
  // of no known form, a key that cannot be written) ends the import; the lines before it
  // stay applied. False on any failure, with LastErrorText saying why.
  bool ImportFile(std::string_view fileName);

  // Why the last ExportKey or ImportFile returned false; empty after a success.
  const std::string& LastErrorText() const { return lastErrorText_; }

private:
  platform::Registry& registry_;
  const platform::FileSystem& files_;
  platform::Prompts& prompts_;
  TExpImpSource exportDestination_ = TExpImpSource::eiFile;
  TExpImpSource importSource_ = TExpImpSource::eiFile;
  std::vector<std::string> registryData_;
  std::string lastErrorText_;
};

} // namespace corvane::archive
