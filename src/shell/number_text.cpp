/*
 * Turns counts, byte sizes and durations into text for display. A locale name is first resolved to
 * a NumberFormat, which the caller then passes to the count and size functions; both put their
 * whole digits through Grouped, so grouping follows one rule. Durations take no format, as their
 * colons are the same in every language. No state is kept between calls.
 */
#include "shell/number_text.h"

#include <array>
#include <cstdio>

#include "archive/archive_messages.h"

namespace corvane::shell {
namespace {

struct LanguageNumbers {
  std::string_view language;
  std::string_view decimalSeparator;
  std::string_view groupSeparator;
};

// The separators of the languages whose numbers differ from English, by the language part
// of a locale name. The group separator of the languages that group with a space is the
// no-break space, so that a number never breaks apart.
constexpr std::array<LanguageNumbers, 20> kLanguages{{
    {"de", ",", "."},      {"nl", ",", "."},      {"it", ",", "."},      {"es", ",", "."},
    {"pt", ",", "."},      {"da", ",", "."},      {"id", ",", "."},      {"tr", ",", "."},
    {"el", ",", "."},      {"ro", ",", "."},      {"fr", ",", "\u202F"}, {"ru", ",", "\u00A0"},
    {"pl", ",", "\u00A0"}, {"cs", ",", "\u00A0"}, {"sk", ",", "\u00A0"}, {"sv", ",", "\u00A0"},
    {"fi", ",", "\u00A0"}, {"nb", ",", "\u00A0"}, {"uk", ",", "\u00A0"}, {"hu", ",", "\u00A0"},
}};

std::string Grouped(const NumberFormat& format, const std::string& digits) {
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The digits still to come decide the place: in "12345" three remain at index 2, giving
    // "12,345". The test for i > 0 keeps "123456" from starting with a separator.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += format.groupSeparator;
    text += digits[i];
  }
  return text;
}

} // namespace

NumberFormat NumberFormatOf(std::string_view localeName) {
  // The Swiss write German numbers with an apostrophe between the groups.
  if (localeName.starts_with("de_CH") || localeName.starts_with("de_LI")) return {".", "\u2019"};
  // "pt-BR" and "pt_BR.UTF-8" both give "pt"; a name without any of these marks is taken whole,
  // since substr accepts npos as its length.
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_-.@"));
  for (const LanguageNumbers& entry : kLanguages) {
    if (entry.language == language)
      return {std::string(entry.decimalSeparator), std::string(entry.groupSeparator)};
  }
  return {};
}

std::string CountText(const NumberFormat& format, std::uint64_t count) {
  return Grouped(format, std::to_string(count));
}

std::string SizeText(const NumberFormat& format, std::uint64_t bytes,
                     std::string_view byteCountText) {
  constexpr std::array<std::string_view, 6> kUnits{"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return archive::FillPlaceholders(byteCountText, {CountText(format, bytes)});
  std::size_t unit = 0;
  double value = static_cast<double>(bytes) / 1024.0;
  // 3,000,000 bytes start as 2929.69 KiB and take one more division to become "2.86 MiB". The
  // bound on unit keeps the index inside kUnits.
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.2f", value);
  const std::string fixed(buffer.data());
  const std::size_t point = fixed.find('.');
  // Only the part before the point is grouped; the two decimals are joined on again behind the
  // language's own separator.
  return Grouped(format, fixed.substr(0, point)) + format.decimalSeparator +
         fixed.substr(point + 1) + " " + std::string(kUnits[unit]);
}

std::string DurationText(std::uint64_t seconds) {
  const std::uint64_t hours = seconds / 3600;
  // The remainder drops the full hours: 3665 seconds are 61 minutes, shown as 1 in "1:01:05".
  const std::uint64_t minutes = seconds / 60 % 60;
  std::array<char, 48> buffer{};
  if (hours == 0) {
    std::snprintf(buffer.data(), buffer.size(), "%llu:%02llu",
                  static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(buffer.data(), buffer.size(), "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return buffer.data();
}

} // namespace corvane::shell
