#include "shell/caption_source.h"

#include "platform/ini_file.h"

namespace corvane::shell {

int CharacterSetOf(std::string_view languageName) {
  if (languageName == "Arabic") return 178;
  if (languageName == "Japanese") return 128;
  if (languageName == "Russian") return 204;
  return 0;
}

int CaptionFontSize(int characterSet, int designSize) {
  return characterSet != 0 && designSize <= 8 ? designSize + 1 : designSize;
}

CaptionSource CaptionSource::FromFile(const platform::IniFile& file) {
  CaptionSource source;
  source.languageName_ = file.ReadString("Language", "Language", "English");
  source.characterSet_ = CharacterSetOf(source.languageName_);
  // Sections and keys are taken as the file spells them, since windows and controls match
  // them exactly; the values are read the ordinary way, so a section or a key that occurs
  // twice answers with its first occurrence, as every other reader of the file sees it.
  for (const std::string& window : file.ReadSections()) {
    Controls& controls = source.windows_[window];
    for (const std::string& control : file.ReadSection(window)) {
      controls.try_emplace(control, file.ReadString(window, control, "ERROR"));
    }
  }
  return source;
}

CaptionSource CaptionSource::Unreadable() {
  CaptionSource source;
  source.readable_ = false;
  return source;
}

std::optional<std::string> CaptionSource::Caption(std::string_view window,
                                                  std::string_view control) const {
  if (!readable_) return std::string("ERROR");
  const auto controls = windows_.find(window);
  if (controls == windows_.end()) return std::nullopt;
  const auto caption = controls->second.find(control);
  if (caption == controls->second.end()) return std::nullopt;
  return caption->second;
}

} // namespace corvane::shell
