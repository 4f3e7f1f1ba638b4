/*
 * Converts between UTF-8, UTF-16 and code points and compares text without regard to case.
 * DecodeUtf8Character is the one judge of valid UTF-8: DecodeUtf8 builds on it, and the folding,
 * upper-casing and UTF-16 conversion build on DecodeUtf8. Bytes it refuses travel as lone low
 * surrogates, which the case steps leave alone and the way back to UTF-8 turns into the same
 * bytes. Case beyond ASCII comes from one shared locale object, and comparison takes a shorter way
 * while both texts are ASCII.
 */
#include "platform/text.h"

#include <locale.h>
#include <wctype.h>

namespace corvane::platform {
namespace {

// Byte 0xE9 standing alone becomes U+DCE9. Bytes below 0x80 always decode, so the values in use
// are U+DC80 to U+DCFF.
constexpr char32_t kEscapedByteBase = 0xDC00;

// glibc folds case per locale; the C.UTF-8 locale object gives the Unicode tables
// without touching the process locale. It is created once and never changed.
locale_t Utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

} // namespace

// pos must lie inside the text, as the lead byte is read unchecked. For E2 82 AC the lead gives
// length 3 and the bits 0x2; the next bytes make that 0x82 and then 0x20AC, which passes the
// minimum of 0x800.
std::optional<Utf8Character> DecodeUtf8Character(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return Utf8Character{lead, 1};
  size_t length = 0;
  char32_t codePoint = 0;
  // The smallest value that needs this length: C0 80 yields 0, below 0x80, and is refused as
  // overlong.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  }
  // A lead byte that fits no pattern leaves length 0, and the size check keeps the loop from
  // reading past the end of a cut sequence.
  bool valid = length > 0 && pos + length <= text.size();
  for (size_t k = 1; valid && k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[pos + k]);
    valid = IsContinuation(byte);
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  valid = valid && codePoint >= minimum && codePoint <= 0x10FFFF &&
          !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
  if (!valid) return std::nullopt;
  return Utf8Character{codePoint, length};
}

void AppendUtf16(char32_t codePoint, std::u16string& out) {
  if (codePoint >= 0x10000) {
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
    // DE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(codePoint));
  }
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // What is not UTF-8 is kept as escaped bytes, so that it still round-trips exactly.
    if (const std::optional<Utf8Character> character = DecodeUtf8Character(text, i)) {
      out.push_back(character->codePoint);
      i += character->length;
    } else {
      out.push_back(kEscapedByteBase + static_cast<unsigned char>(text[i]));
      // Only one byte is skipped, so a valid character right after a stray byte is still found.
      ++i;
    }
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF) {
      // This range is tested before the three-byte form, which would otherwise take these values
      // as well.
      out.push_back(static_cast<char>(c - kEscapedByteBase));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char32_t c : DecodeUtf8(text))
    AppendUtf16(c, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    char32_t c = unit;
    // A pair is joined before the escape test below, since its low half may lie in DC80 to DCFF
    // and would then pass for an escaped byte.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF) {
      // A byte that was not UTF-8 on the way in goes back out as that byte.
      out.push_back(static_cast<char>(c - kEscapedByteBase));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Any other lone surrogate has no UTF-8 form; its three-byte pattern keeps it
      // visible and distinct from every real character.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      continue;
    }
    out += EncodeUtf8(std::u32string_view(&c, 1));
  }
  return out;
}

char32_t FoldCase(char32_t codePoint) {
  if (codePoint < 0x80) {
    return (codePoint >= 'A' && codePoint <= 'Z') ? codePoint + ('a' - 'A') : codePoint;
  }
  // Escaped bytes stay as they are, so each equals only itself.
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return codePoint;
  const locale_t locale = Utf8Locale();
  // Without the locale only ASCII letters are folded.
  if (locale == locale_t{}) return codePoint;
  // Going through upper case first folds letters with several lower forms (final
  // sigma, long s) onto one, as Windows' upper-case comparison does.
  const auto upper = towupper_l(static_cast<wint_t>(codePoint), locale);
  return static_cast<char32_t>(towlower_l(upper, locale));
}

std::string FoldCase(std::string_view text) {
  std::u32string codePoints = DecodeUtf8(text);
  for (char32_t& c : codePoints)
    c = FoldCase(c);
  return EncodeUtf8(codePoints);
}

// Lower case here is the folded form, so a final sigma becomes the ordinary sigma.
std::string ToLower(std::string_view text) {
  return FoldCase(text);
}

std::string ToUpper(std::string_view text) {
  std::u32string codePoints = DecodeUtf8(text);
  const locale_t locale = Utf8Locale();
  for (char32_t& c : codePoints) {
    if (c < 0x80) {
      if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    } else if (locale != locale_t{} && !(c >= 0xD800 && c <= 0xDFFF)) {
      c = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
    }
  }
  return EncodeUtf8(codePoints);
}

// Orders by the first differing folded code point and then by length, in the ASCII loop and the
// decoded one alike, so that NoCaseLess gets one consistent order.
int CompareNoCase(std::string_view a, std::string_view b) {
  // Most names are ASCII; compare those bytes directly and decode only from the first
  // byte that is not.
  size_t i = 0;
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x >= 0x80 || y >= 0x80) break;
    const char32_t fx = FoldCase(char32_t{x});
    const char32_t fy = FoldCase(char32_t{y});
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  if (i == common) {
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
  }
  // Everything before i was ASCII in both texts, so i starts a character in each and no sequence
  // is cut. Both rests are decoded even if just one text is non-ASCII here, which lets a long s
  // match a plain s.
  const std::u32string restA = DecodeUtf8(a.substr(i));
  const std::u32string restB = DecodeUtf8(b.substr(i));
  const size_t n = restA.size() < restB.size() ? restA.size() : restB.size();
  for (size_t k = 0; k < n; ++k) {
    const char32_t fx = FoldCase(restA[k]);
    const char32_t fy = FoldCase(restB[k]);
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  if (restA.size() == restB.size()) return 0;
  return restA.size() < restB.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return CompareNoCase(a, b) == 0;
}

} // namespace corvane::platform
