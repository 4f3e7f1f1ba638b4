// The reader of registry export files (REGEDIT4 and the Unicode form) on any bytes: the
// lines, the form, and every key and value line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::archive;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = RegTextLines(bytes);
  const RegTextForm form = FormOf(lines);
  for (const std::string& line : lines) {
    const std::string_view trimmed = WithoutLeadingBlanks(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
      (void)ParseKeyLine(trimmed);
    } else {
      (void)ParseValueLine(trimmed, form);
    }
  }
  return 0;
}
