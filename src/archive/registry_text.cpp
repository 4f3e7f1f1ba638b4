#include "archive/registry_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/registry_value.h"
#include "platform/text.h"
#include "platform/text_lines.h"

namespace corvane::archive {
namespace {

using platform::MakeError;
using platform::NamedValue;
using platform::RegistryValue;
using platform::ValueType;

constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kBinaryPrefix = "hex:";
constexpr std::string_view kTypedPrefix = "hex(";
constexpr std::string_view kRawPrefix = "raw(";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hexadecimal number of at most 32 bits; leading zeros do not count against it.
std::optional<uint32_t> HexNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t number = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    number = number * 16 + static_cast<uint64_t>(digit);
    if (number > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(number);
}

// Pairs of hexadecimal digits. An odd last digit is left out when `oddTail` allows it,
// as earlier files were read; otherwise it makes the bytes malformed.
std::optional<std::string> HexBytes(std::string_view digits, bool oddTail) {
  if (digits.size() % 2 != 0 && !oddTail) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]);
    const int low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::string WithoutAny(std::string_view text, std::string_view dropped) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (dropped.find(c) == std::string_view::npos) kept.push_back(c);
  }
  return kept;
}

std::string HexList(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text.push_back(',');
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

// Backslashes and quotation marks as the registry editor writes them. Line breaks,
// which only a name can hold here (text with one is written as bytes), get escapes of
// their own so that the line stays one line.
std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 2);
  for (char c : text) {
    switch (c) {
    case '\\':
      escaped += "\\\\";
      break;
    case '"':
      escaped += "\\\"";
      break;
    case '\r':
      escaped += "\\r";
      break;
    case '\n':
      escaped += "\\n";
      break;
    default:
      escaped.push_back(c);
    }
  }
  return escaped;
}

// The quoted text that starts at line[at]; `at` moves past its closing mark. An
// unknown escape keeps its backslash, as the registry editor does. `escapedQuote` is set
// when the text holds an escaped quotation mark.
std::optional<std::string> Unquoted(std::string_view line, size_t& at,
                                    bool* escapedQuote = nullptr) {
  std::string text;
  for (size_t i = at + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      at = i + 1;
      return text;
    }
    if (c != '\\' || i + 1 == line.size()) {
      text.push_back(c);
      continue;
    }
    const char next = line[++i];
    switch (next) {
    case '"':
      if (escapedQuote) *escapedQuote = true;
      text.push_back(next);
      break;
    case '\\':
      text.push_back(next);
      break;
    case 'r':
      text.push_back('\r');
      break;
    case 'n':
      text.push_back('\n');
      break;
    default:
      text.push_back('\\');
      text.push_back(next);
    }
  }
  return std::nullopt;
}

// The types whose bytes the registry editor converts from the file's 8-bit text when it
// reads "hex(N):" in a REGEDIT4 file.
bool IsTextType(ValueType type) {
  return type == ValueType::kString || type == ValueType::kExpandString ||
         type == ValueType::kMultiString;
}

// "hex(2):", "raw(1):": the form's opening and the type number in hexadecimal.
std::string TypedPrefix(std::string_view form, ValueType type) {
  char number[16];
  std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(type));
  return std::string(form) + number + "):";
}

std::string DataText(const RegistryValue& value) {
  if (value.type == ValueType::kString) {
    const std::string text = value.AsText();
    // Quotes hold text only: a string whose bytes are not exactly its text and one
    // terminator, or whose text breaks the line, is written as bytes.
    if (text.find_first_of("\r\n") == std::string::npos && RegistryValue::String(text) == value) {
      return "\"" + Escaped(text) + "\"";
    }
  }
  if (value.type == ValueType::kDword) {
    if (const std::optional<uint32_t> number = value.AsDword()) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(*number));
      return std::string(kDwordPrefix) + digits;
    }
  }
  if (value.type == ValueType::kBinary) return std::string(kBinaryPrefix) + HexList(value.data);
  if (IsTextType(value.type)) {
    // Text types are written as the 8-bit text of their UTF-16 units, terminators and
    // separators included, as the registry editor reads them. Bytes that are no whole
    // UTF-16 text (an odd length) are kept as stored under a form of their own, which
    // the registry editor refuses rather than misreads.
    const std::string text = platform::Utf16BytesToText(value.data);
    if (value.data.size() % 2 == 0 && platform::TextToUtf16Bytes(text) == value.data) {
      return TypedPrefix(kTypedPrefix, value.type) + HexList(text);
    }
    return TypedPrefix(kRawPrefix, value.type) + HexList(value.data);
  }
  return TypedPrefix(kTypedPrefix, value.type) + HexList(value.data);
}

platform::Error Malformed(std::string_view line, std::string_view what) {
  return MakeError("The registry export line \"" + std::string(line) + "\" holds " +
                   std::string(what));
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

// Windows-1252 to UTF-8. The five bytes that the code page leaves undefined become the
// control characters of the same number, as Windows converts them.
std::string Windows1252ToUtf8(std::string_view text) {
  static constexpr char16_t kHighControls[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::u32string codePoints;
  codePoints.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    codePoints.push_back(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte);
  }
  return platform::EncodeUtf8(codePoints);
}

// Where the data of a value line in the exact or the registry editor's form starts
// (past the "=" and the blanks around it), with its name; nullopt when the line is no
// such value line.
struct ValueLineStart {
  std::string name;
  size_t data = 0;
  bool escapedQuote = false;
};
std::optional<ValueLineStart> StartOfValueLine(std::string_view line) {
  ValueLineStart start;
  size_t at = 0;
  if (line.empty()) return std::nullopt;
  if (line.front() == '@') {
    at = 1;
  } else if (line.front() == '"') {
    std::optional<std::string> name = Unquoted(line, at, &start.escapedQuote);
    if (!name) return std::nullopt;
    start.name = std::move(*name);
  } else {
    return std::nullopt;
  }
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  if (at == line.size() || line[at] != '=') return std::nullopt;
  ++at;
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  start.data = at;
  return start;
}

// Whether a line (without its leading blanks) is a "hex" value line that goes on in the
// next line.
bool IsContinued(std::string_view line) {
  line = WithoutTrailingBlanks(line);
  if (line.empty() || line.back() != '\\') return false;
  const std::optional<ValueLineStart> start = StartOfValueLine(line);
  return start && StartsWith(line.substr(start->data), "hex");
}

// Whether a line (without its leading blanks) holds a form that earlier versions never
// wrote and the registry editor does. Backslashes alone say nothing: an earlier file
// wrote them single, and a network path ("\\server") reads either way.
bool IsEditorLine(std::string_view line) {
  line = WithoutTrailingBlanks(line);
  if (StartsWith(line, "[-")) return true;
  const std::optional<ValueLineStart> start = StartOfValueLine(line);
  if (!start) return false;
  if (line.front() == '@' || start->escapedQuote) return true;
  const std::string_view data = line.substr(start->data);
  if (data == "-" || StartsWith(data, kTypedPrefix) || IsContinued(line)) return true;
  if (!StartsWith(data, "\"")) return false;
  bool escapedQuote = false;
  size_t end = 0;
  return Unquoted(data, end, &escapedQuote) && end == data.size() && escapedQuote;
}

// The 8-bit text of a REGEDIT4 file's hex(1), hex(2) or hex(7) value as UTF-16LE bytes.
std::string EightBitTextToUtf16(const std::string& bytes, RegTextForm form) {
  if (form == RegTextForm::kEditor && !IsValidUtf8(bytes)) {
    return platform::TextToUtf16Bytes(Windows1252ToUtf8(bytes));
  }
  return platform::TextToUtf16Bytes(bytes);
}

platform::Result<std::optional<ValueLineParts>> ParseExact(std::string_view line,
                                                           RegTextForm form) {
  if (line.front() != '@' && line.front() != '"') {
    return Malformed(line, "no value: a value line starts with a quoted name or \"@\"");
  }
  std::optional<ValueLineStart> start = StartOfValueLine(line);
  if (!start) {
    size_t at = 0;
    if (line.front() == '"' && !Unquoted(line, at)) {
      return Malformed(line, "a name without its closing quotation mark");
    }
    return Malformed(line, "no \"=\" after the name");
  }
  ValueLineParts parts;
  NamedValue& named = parts.named;
  named.name = std::move(start->name);
  const std::string_view data = WithoutTrailingBlanks(line.substr(start->data));

  if (data == "-") {
    parts.deletes = true;
    return std::optional<ValueLineParts>(std::move(parts));
  }
  if (StartsWith(data, "\"")) {
    size_t end = 0;
    std::optional<std::string> text = Unquoted(data, end);
    if (!text || end != data.size()) return Malformed(line, "a string that is not quoted");
    named.value = RegistryValue::String(*text);
    return std::optional<ValueLineParts>(std::move(parts));
  }
  if (StartsWith(data, kDwordPrefix)) {
    const std::optional<uint32_t> number = HexNumber(data.substr(kDwordPrefix.size()));
    if (!number || data.size() - kDwordPrefix.size() > 8) {
      return Malformed(line, "a malformed 32-bit number");
    }
    named.value = RegistryValue::Dword(*number);
    return std::optional<ValueLineParts>(std::move(parts));
  }
  std::string_view bytesText;
  ValueType type = ValueType::kBinary;
  bool asText = false;
  // Only this program writes "raw(", and only in the exact form.
  const bool raw = form == RegTextForm::kEscaped && StartsWith(data, kRawPrefix);
  if (StartsWith(data, kBinaryPrefix)) {
    bytesText = data.substr(kBinaryPrefix.size());
  } else if (StartsWith(data, kTypedPrefix) || raw) {
    const size_t open = data.find('(');
    const size_t close = data.find("):");
    const std::optional<uint32_t> number = close == std::string_view::npos
                                               ? std::nullopt
                                               : HexNumber(data.substr(open + 1, close - open - 1));
    if (!number) return Malformed(line, "a malformed type number");
    type = static_cast<ValueType>(*number);
    // The version-5 form holds every type's bytes as stored.
    asText = !raw && form != RegTextForm::kUnicodeEditor && IsTextType(type);
    bytesText = data.substr(close + 2);
  } else {
    return Malformed(line, "data of no known form");
  }
  std::optional<std::string> bytes = HexBytes(WithoutAny(bytesText, ", \t"), false);
  if (!bytes) return Malformed(line, "malformed hexadecimal bytes");
  named.value =
      RegistryValue::Raw(type, asText ? EightBitTextToUtf16(*bytes, form) : std::move(*bytes));
  return std::optional<ValueLineParts>(std::move(parts));
}

platform::Result<std::optional<NamedValue>> ParseEarlier(std::string_view line) {
  const std::string text = WithoutAny(line, "\"");
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return std::optional<NamedValue>();
  NamedValue named;
  named.name = text.substr(0, equals);
  const std::string_view data = std::string_view(text).substr(equals + 1);
  if (StartsWith(data, kBinaryPrefix)) {
    std::optional<std::string> bytes =
        HexBytes(WithoutAny(data.substr(kBinaryPrefix.size()), ","), true);
    if (!bytes) return Malformed(line, "a malformed hexadecimal byte");
    named.value = RegistryValue::Binary(*bytes);
  } else if (StartsWith(data, kDwordPrefix)) {
    const std::optional<uint32_t> number = HexNumber(data.substr(kDwordPrefix.size()));
    if (!number) return Malformed(line, "a malformed hexadecimal number");
    named.value = RegistryValue::Dword(*number);
  } else {
    named.value = RegistryValue::String(data);
  }
  return std::optional<NamedValue>(std::move(named));
}

constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether the mark comes before the first key line.
bool HasMark(const std::vector<std::string>& lines, std::string_view mark) {
  for (const std::string& line : lines) {
    const std::string_view text = WithoutTrailingBlanks(WithoutLeadingBlanks(line));
    if (StartsWith(text, "[")) return false;
    if (text == mark) return true;
  }
  return false;
}

// Whether a line can continue the hex data of the line before it. A blank line, a key
// line or a comment never does, so that a stray backslash cannot swallow a key or a
// mark: the data then ends without it.
bool CanContinue(std::string_view line) {
  const std::string_view text = WithoutLeadingBlanks(line);
  return !text.empty() && text.front() != '[' && text.front() != ';';
}

// The lines of a file of the given form as the importer takes them: the earlier rules
// read lines as they stand; otherwise trailing blanks are dropped, each continued line is
// joined to the lines that continue it (without the backslash and their leading blanks),
// and a REGEDIT4 file of the registry editor carries its mark after the header. Lines
// that are in this form already come back unchanged.
std::vector<std::string> Normalized(std::vector<std::string> lines, RegTextForm form) {
  if (form == RegTextForm::kEarlier) return lines;
  std::vector<std::string> joined;
  joined.reserve(lines.size() + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line(WithoutTrailingBlanks(lines[i]));
    while (IsContinued(WithoutLeadingBlanks(line))) {
      line.pop_back();
      line.resize(WithoutTrailingBlanks(line).size());
      if (i + 1 < lines.size() && CanContinue(lines[i + 1])) {
        line += WithoutTrailingBlanks(WithoutLeadingBlanks(lines[++i]));
      }
    }
    joined.push_back(std::move(line));
  }
  if (form == RegTextForm::kEditor && !HasMark(joined, kEditorMark)) {
    const auto header = std::find_if(joined.begin(), joined.end(), [](const std::string& line) {
      return !WithoutLeadingBlanks(line).empty();
    });
    const bool hasHeader = header != joined.end() && WithoutLeadingBlanks(*header) == kRegHeader;
    joined.insert(hasHeader ? header + 1 : joined.begin(), std::string(kEditorMark));
  }
  return joined;
}

} // namespace

std::string KeyLine(std::string_view rootName, std::string_view keyPath) {
  std::string line = "[" + std::string(rootName);
  if (!keyPath.empty()) line += "\\" + std::string(keyPath);
  return line + "]";
}

std::string ValueLine(const NamedValue& value) {
  return "\"" + Escaped(value.name) + "\"=" + DataText(value.value);
}

KeyLineParts ParseKeyLine(std::string_view line) {
  std::string_view inner = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view();
  KeyLineParts parts;
  if (!inner.empty() && inner.front() == '-') {
    parts.deletes = true;
    inner.remove_prefix(1);
  }
  const size_t separator = inner.find('\\');
  parts.rootName = std::string(inner.substr(0, separator));
  if (separator != std::string_view::npos) parts.keyPath = std::string(inner.substr(separator));
  return parts;
}

platform::Result<std::optional<ValueLineParts>> ParseValueLineParts(std::string_view line,
                                                                    RegTextForm form) {
  if (line.empty()) return std::optional<ValueLineParts>();
  if (form != RegTextForm::kEarlier) return ParseExact(line, form);
  platform::Result<std::optional<NamedValue>> value = ParseEarlier(line);
  if (!value) return value.error();
  if (!*value) return std::optional<ValueLineParts>();
  return std::optional<ValueLineParts>(ValueLineParts{std::move(**value), false});
}

platform::Result<std::optional<NamedValue>> ParseValueLine(std::string_view line,
                                                           RegTextForm form) {
  platform::Result<std::optional<ValueLineParts>> parts = ParseValueLineParts(line, form);
  if (!parts) return parts.error();
  if (!*parts || (*parts)->deletes) return std::optional<NamedValue>();
  return std::optional<NamedValue>(std::move((*parts)->named));
}

RegTextForm FormOf(const std::vector<std::string>& lines) {
  bool first = true;
  bool beforeKeys = true;
  bool editorLine = false;
  for (const std::string& line : lines) {
    const std::string_view text = WithoutTrailingBlanks(WithoutLeadingBlanks(line));
    if (text.empty()) continue;
    if (first && text == kUnicodeRegHeader) return RegTextForm::kUnicodeEditor;
    first = false;
    if (beforeKeys) {
      if (text == kEscapedMark) return RegTextForm::kEscaped;
      if (text == kEditorMark) return RegTextForm::kEditor;
      beforeKeys = !StartsWith(text, "[");
    }
    editorLine = editorLine || IsEditorLine(text);
  }
  return editorLine ? RegTextForm::kEditor : RegTextForm::kEarlier;
}

platform::Result<std::vector<std::string>> ReadRegText(std::string_view bytes,
                                                       std::string_view fileName) {
  const std::string what = "The registry file \"" + std::string(fileName) + "\"";
  std::string text;
  bool unicode = false;
  bool markedUtf8 = false;
  if (StartsWith(bytes, kUtf16Mark)) {
    const std::string_view units = bytes.substr(kUtf16Mark.size());
    if (units.size() % 2 != 0) {
      return MakeError(what + " is UTF-16 text with an odd number of bytes; it ends cut short");
    }
    text = platform::Utf16BytesToText(units);
    unicode = true;
  } else if (StartsWith(bytes, kUtf8Mark)) {
    text = std::string(bytes.substr(kUtf8Mark.size()));
    markedUtf8 = true;
  } else {
    text = std::string(bytes);
  }
  std::vector<std::string> lines = platform::SplitLines(text);

  const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return !WithoutTrailingBlanks(WithoutLeadingBlanks(line)).empty();
  });
  const std::string_view headerText = header == lines.end()
                                          ? std::string_view()
                                          : WithoutTrailingBlanks(WithoutLeadingBlanks(*header));
  if (headerText != kRegHeader && headerText != kUnicodeRegHeader) {
    if (header == lines.end()) return MakeError(what + " is empty; it has no header line");
    // The line is shown cut short and without control characters: it may be anything.
    std::string shown(headerText.substr(0, 80));
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
        '?');
    return MakeError(what + " does not start with \"" + std::string(kRegHeader) + "\" or \"" +
                     std::string(kUnicodeRegHeader) + "\" but with \"" + shown + "\"");
  }

  RegTextForm form = FormOf(lines);
  // A UTF-16 file is always the registry editor's: no version of this program wrote one.
  if (unicode && form == RegTextForm::kEarlier) form = RegTextForm::kEditor;
  if (!unicode && !IsValidUtf8(text)) {
    if (markedUtf8 || form == RegTextForm::kUnicodeEditor) {
      return MakeError(what + " is not valid UTF-8 text");
    }
    if (form != RegTextForm::kEscaped) lines = platform::SplitLines(Windows1252ToUtf8(text));
  }
  return Normalized(std::move(lines), form);
}

std::vector<std::string> RegTextLines(std::string_view bytes) {
  platform::Result<std::vector<std::string>> lines = ReadRegText(bytes, "");
  if (lines) return std::move(*lines);
  std::vector<std::string> asTheyStand = platform::SplitLines(bytes);
  if (FormOf(asTheyStand) == RegTextForm::kEarlier && !IsValidUtf8(bytes)) {
    asTheyStand = platform::SplitLines(Windows1252ToUtf8(bytes));
  }
  return asTheyStand;
}

std::vector<std::string> NormalizedRegTextLines(std::vector<std::string> lines) {
  const RegTextForm form = FormOf(lines);
  return Normalized(std::move(lines), form);
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.front()))
    line.remove_prefix(1);
  return line;
}

} // namespace corvane::archive
