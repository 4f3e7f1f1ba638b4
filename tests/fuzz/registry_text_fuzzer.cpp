// The reader of registry export files (REGEDIT4 and the Unicode form) on any bytes: the
// decoded lines or the error, the form, and every key and value line in every form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "archive/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::archive;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const corvane::platform::Result<std::vector<std::string>> read = ReadRegText(bytes, "fuzz.reg");
  // Lines in the importer's form come back unchanged when they are brought into it again.
  if (read && NormalizedRegTextLines(*read) != *read) std::abort();
  const std::vector<std::string> lines = RegTextLines(bytes);
  const RegTextForm form = FormOf(lines);
  for (const std::string& line : lines) {
    const std::string_view trimmed = WithoutLeadingBlanks(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
      (void)ParseKeyLine(trimmed);
    } else {
      (void)ParseValueLine(trimmed, form);
      for (const RegTextForm other : {RegTextForm::kEditor, RegTextForm::kUnicodeEditor})
        (void)ParseValueLineParts(trimmed, other);
    }
  }
  return 0;
}
