#include "shell/builtin_english.h"

#include "platform/ini_document.h"
#include "shell/language_files.h"

namespace corvane::shell {

std::string BuiltInEnglishText() {
  const std::string_view file = ShippedEnglishFile();
  std::string text;
  text.reserve(file.size() + file.size() / 16);
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r')) text += '\r';
    text += file[i];
  }
  if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
  return text;
}

std::string BuiltInEnglishMessage(std::string_view key) {
  // Read once: the text never changes while the program runs, and recognising captions
  // asks it for every key of every listing.
  static const platform::IniDocument builtIn(BuiltInEnglishText());
  return SplitMessageLines(builtIn.ReadString("Messages", key, "ERROR"));
}

} // namespace corvane::shell
