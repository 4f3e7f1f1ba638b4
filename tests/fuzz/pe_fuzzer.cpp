// The executable file reader on any bytes: its exports and its version resource, as the
// detection of Windows versions and client versions reads them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pe_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::platform;
  Result<PeFile> file = PeFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
  if (!file) return 0;
  (void)file->ExportedNames();
  (void)file->Exports("GetLocaleInfoEx");
  (void)file->VersionString("StringFileInfo\\040904E4\\ProductVersion");
  (void)file->FixedVersion();
  return 0;
}
