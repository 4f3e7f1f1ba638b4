#pragma once

// Counts, sizes and durations written the way the language in force writes numbers,
// without the user interface's toolkit, so that the terminal's progress line says
// "2,84 MiB" in German just as the window does. The host's own locale is no guide: the
// language chosen in the program decides, and its locale need not be installed.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::shell {

struct NumberFormat {
  std::string decimalSeparator = ".";
  std::string groupSeparator = ",";
};

// The format of a locale name such as "de_DE" (LanguageFiles::LocaleName); English's for
// an empty name or a language without an entry of its own.
NumberFormat NumberFormatOf(std::string_view localeName);

// A whole number with its thousands grouped ("12,345").
std::string CountText(const NumberFormat& format, std::uint64_t count);

// A size in binary units with two decimals ("2.84 KiB"); below one KiB, byteCountText with
// "%1" replaced by the count ("512 bytes").
std::string SizeText(const NumberFormat& format, std::uint64_t bytes,
                     std::string_view byteCountText);

// "1:05" for 65 seconds, "1:00:05" from an hour on.
std::string DurationText(std::uint64_t seconds);

} // namespace corvane::shell
