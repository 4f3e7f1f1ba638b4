// The language files' message lookup on any file: every message value is split into its
// lines as a lookup would, and the captions of every window are read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ini_document.h"
#include "shell/language_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)shell::SplitMessageLines(text);
  const platform::IniDocument file(text);
  (void)shell::CharacterSetOf(file.ReadString("Language", "Language", "English"));
  for (const std::string& key : file.ReadSection("Messages"))
    (void)shell::SplitMessageLines(file.ReadString("Messages", key, "ERROR"));
  return 0;
}
