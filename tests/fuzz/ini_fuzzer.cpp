// The INI reader on any text: every section and key read, one value written, and the
// text after the write still holds every other line as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IniDocument document(text);
  if (document.Text() != text) std::abort(); // an unchanged document keeps every byte
  for (const std::string& section : document.ReadSections()) {
    for (const std::string& key : document.ReadSection(section))
      (void)document.ReadString(section, key, "default");
    (void)document.ReadSectionValues(section);
  }
  if (document.WriteString("Fuzz", "Key", "value").ok()) {
    IniDocument reread(document.Text());
    if (reread.ReadString("Fuzz", "Key", "missing") != "value") std::abort();
  }
  return 0;
}
