#include "shell/ui/volume_sizes.h"

#include <array>
#include <optional>
#include <string>

#include "shell/language_files.h"

namespace corvane::shell::ui {
namespace {

// The English names, for a language file that has none of its own (the built-in one).
constexpr std::array<const char*, kVolumeSizeCount> kEnglishNames = {
    "Floppy Disk (1.44 MB)", "ZIP 100 MB", "ZIP 250 MB", "CD 650 MB", "CD 700 MB"};

} // namespace

QStringList VolumeSizeNames(const LanguageFiles& languages) {
  const std::optional<CaptionSource> captions = languages.Captions();
  QStringList names;
  for (int i = 0; i < kVolumeSizeCount; ++i) {
    std::string name = kEnglishNames[static_cast<std::size_t>(i)];
    if (captions) {
      const std::string key = "ComboBox6.Items[" + std::to_string(i) + "]";
      name = captions->Caption("Form1", key).value_or(name);
    }
    names << QString::fromStdString(name);
  }
  return names;
}

} // namespace corvane::shell::ui
