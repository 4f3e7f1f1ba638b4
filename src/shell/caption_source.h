#pragma once

// The captions of one language file, as the windows ask for them: the caption of control C
// of window W, and how the language's character set changes the font. The user interface
// puts them on its controls; it makes a new CaptionSource (LanguageFiles::Captions) each
// time it applies captions, so that an edited or a newly chosen file shows at once.
//
// In a language file each window is a section named like the window ("Form1"), each key a
// control of it named like the control ("Button2", "StatusBar1.Panels[0]"), and the value
// the caption. A key named like the window itself gives the window's title. Window and
// control names match exactly, letter case included, as the windows' own names do.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {
class IniFile;
}

namespace corvane::shell {

// The font character set that a language's display name calls for: 178 for "Arabic",
// 128 for "Japanese", 204 for "Russian", and 0, the platform's default set, for any other.
int CharacterSetOf(std::string_view languageName);

// A caption's font size for a character set: fonts of 8 points or less grow by one point
// for any set but the default, since the scripts of those sets are unreadable that small.
int CaptionFontSize(int characterSet, int designSize);

class CaptionSource {
public:
  // The captions of a file that was read.
  static CaptionSource FromFile(const platform::IniFile& file);
  // The captions of a file that could not be read: every control asked for reads "ERROR",
  // so that the user sees that the language is broken rather than a mix of languages.
  static CaptionSource Unreadable();

  // The caption of a control; nothing when the file has no caption for it, and the control
  // then keeps the caption it has.
  std::optional<std::string> Caption(std::string_view window, std::string_view control) const;

  // The language's display name as the file gives it ("English" when it gives none).
  const std::string& LanguageName() const { return languageName_; }
  // The character set of the captions' fonts (see CharacterSetOf).
  int CharacterSet() const { return characterSet_; }
  // The font size of a captioned control (button, label, check box, radio button, group
  // box, panel, tab or status bar) whose design size is designSize. Titles of dialogs and
  // menu items keep the system's fonts.
  int FontSize(int designSize) const { return CaptionFontSize(characterSet_, designSize); }

private:
  using Controls = std::map<std::string, std::string, std::less<>>;

  CaptionSource() = default;

  std::map<std::string, Controls, std::less<>> windows_;
  std::string languageName_ = "English";
  int characterSet_ = 0;
  bool readable_ = true;
};

} // namespace corvane::shell
