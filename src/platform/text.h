#pragma once

// Text inside the program is UTF-8. Windows names compare without regard to case, and
// the program must agree with Wine on what that means for every letter, not only ASCII:
// this is the one comparison that registry names, INI sections and keys, path components
// and archive entry names all use.
//
// Bytes that are not valid UTF-8 are kept: each such byte stands for itself, compares
// only with the same byte and converts back unchanged, so that no name is ever lost.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// One UTF-8 character at `pos`: its code point and its length in bytes, or nothing when
// the bytes there are not UTF-8 (a stray continuation byte, a cut sequence, an overlong
// form, a surrogate or a value past U+10FFFF).
struct Utf8Character {
  char32_t codePoint;
  size_t length;
};
std::optional<Utf8Character> DecodeUtf8Character(std::string_view text, size_t pos);

// Appends one code point to UTF-16 text, as a surrogate pair past U+FFFF.
void AppendUtf16(char32_t codePoint, std::u16string& out);

// Code points from UTF-8. An invalid byte b becomes U+DC00 + b (a lone low surrogate,
// which valid UTF-8 can never hold), so that EncodeUtf8 restores the exact bytes.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codePoints);

// UTF-16 code units, as Windows stores strings. Invalid UTF-8 bytes map to lone
// surrogates and back again, so that a name read from UTF-8 survives the trip.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Simple case folding of one code point (the folded form is lower case).
char32_t FoldCase(char32_t codePoint);
std::string FoldCase(std::string_view text);

// Lower and upper case of a whole string, for the places where Windows itself changes
// case (lower-cased path tests, upper-cased drive letters).
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

// <0, 0, >0 like std::string::compare, on folded code points.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Ordering for containers keyed by a case-insensitive name.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

} // namespace corvane::platform
