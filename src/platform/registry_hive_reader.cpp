// Reading Wine's hive text. A real system.reg is several megabytes and is read again
// whenever another process changed it, so the reader works on views of the file's
// text, decodes escapes only where a name or string has them, and keeps the path of the
// previous key line to avoid searching from the root for each key.

#include <cstring>

#include "platform/registry_hive.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

// Must match the first line that HiveFile::NewFor puts in its header, or a newly created hive
// could not be read back.
constexpr std::string_view kVersionLine = "WINE REGISTRY Version 2";
// Lies outside the range of an unsigned char, so no byte of the text can compare equal to it in
// Unescape.
constexpr int kNoTerminator = -1;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Also true when `pos` is at or past the end, which lets callers use it as their check for
// trailing text.
bool OnlyBlanksFrom(std::string_view line, size_t pos) {
  for (; pos < line.size(); ++pos) {
    if (!IsBlank(line[pos])) return false;
  }
  return true;
}

// Reads a run of hex digits at `pos` (at most `maxDigits`); false when there is none.
template <class Number>
bool ReadHex(std::string_view line, size_t& pos, int maxDigits, Number& number) {
  number = 0;
  int digits = 0;
  while (pos < line.size() && digits < maxDigits) {
    const int digit = HexDigit(line[pos]);
    if (digit < 0) break;
    // Callers choose `maxDigits` to fill `Number` exactly (2 for a byte, 4 for a UTF-16 unit, 8 or
    // 16 for wider ones), so no digit is shifted out. Surplus digits stay unread at `pos`: a ninth
    // digit after "dword:" then fails the caller's check for trailing text.
    number = static_cast<Number>(number * 16 + static_cast<Number>(digit));
    ++pos;
    ++digits;
  }
  return digits > 0;
}

// Decodes one UTF-8 character at `pos` into UTF-16. Wine writes only ASCII, but it reads
// raw bytes as UTF-8, and so does this reader; a byte that starts no valid sequence
// becomes U+FFFD.
void DecodeUtf8Into(std::string_view text, size_t& pos, std::u16string& out) {
  if (const std::optional<Utf8Character> character = DecodeUtf8Character(text, pos)) {
    AppendUtf16(character->codePoint, out);
    pos += character->length;
  } else {
    out.push_back(u'\uFFFD');
    // Skipping exactly one byte guarantees progress and lets the next byte start a valid sequence
    // of its own.
    ++pos;
  }
}

// Decodes Wine's escapes from `pos` up to an unescaped `terminator` (kNoTerminator: the
// end of the text), leaving `pos` after it. False when the text ends first.
bool Unescape(std::string_view text, size_t& pos, int terminator, std::u16string& out) {
  // Appends to `out` without clearing it, so callers that reuse a buffer must empty it first. The
  // terminator is tested before escapes are decoded, and an escape consumes its second character
  // here, so an escaped quotation mark never ends the text.
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c == terminator) {
      ++pos;
      return true;
    }
    if (c >= 0x80) {
      DecodeUtf8Into(text, pos, out);
      continue;
    }
    if (c != '\\') {
      out.push_back(c);
      ++pos;
      continue;
    }
    // A lone backslash at the very end is an unfinished escape and fails even without a
    // terminator.
    if (pos + 1 >= text.size()) return false;
    const char escaped = text[pos + 1];
    pos += 2;
    switch (escaped) {
    case 'a':
      out.push_back(u'\a');
      break;
    case 'b':
      out.push_back(u'\b');
      break;
    case 't':
      out.push_back(u'\t');
      break;
    case 'n':
      out.push_back(u'\n');
      break;
    case 'v':
      out.push_back(u'\v');
      break;
    case 'f':
      out.push_back(u'\f');
      break;
    case 'r':
      out.push_back(u'\r');
      break;
    case 'e':
      out.push_back(u'\x1b');
      break;
    case 'x': {
      // Up to four hex digits; without any, "\x" stands for "x" as Wine reads it.
      char16_t unit = 0;
      // Stops after four digits, so "\x00e9a" gives U+00E9 and then "a". The writer pads to four
      // digits for this reason when a hex digit follows.
      out.push_back(ReadHex(text, pos, 4, unit) ? unit : u'x');
      break;
    }
    default:
      if (escaped >= '0' && escaped <= '7') {
        char16_t unit = static_cast<char16_t>(escaped - '0');
        // The first octal digit is already consumed, so at most two more are taken: "\0012" is
        // unit 1 followed by the character "2". The largest value, octal 777, is 511 and fits the
        // unit.
        for (int digits = 1; digits < 3 && pos < text.size(); ++digits) {
          if (text[pos] < '0' || text[pos] > '7') break;
          unit = static_cast<char16_t>(unit * 8 + (text[pos] - '0'));
          ++pos;
        }
        out.push_back(unit);
      } else if (static_cast<unsigned char>(escaped) >= 0x80) {
        // Steps back onto the byte after the backslash, because the UTF-8 decoder has to start at
        // the first byte of a sequence.
        --pos;
        DecodeUtf8Into(text, pos, out);
      } else {
        // Any other escaped character stands for itself; this is how backslashes, quotation marks
        // and brackets come back.
        out.push_back(static_cast<unsigned char>(escaped));
      }
      break;
    }
  }
  return terminator == kNoTerminator;
}

// Stores each unit with its low byte first, the layout of registry string data: U+20AC becomes AC
// 20. Existing bytes are kept, since ParseString may already have written a plain run.
void AppendUtf16Bytes(std::u16string_view units, std::string& bytes) {
  const size_t start = bytes.size();
  bytes.resize(start + units.size() * 2);
  char* out = bytes.data() + start;
  for (char16_t unit : units) {
    *out++ = static_cast<char>(unit & 0xFF);
    *out++ = static_cast<char>(unit >> 8);
  }
}

// Parses one text once: Parse() moves the finished tree out. The line methods report failure by
// returning false after Fail() has filled `error_`, which Parse() then dereferences; ParseName is
// the exception and leaves the message to its caller.
class HiveParser {
public:
  HiveParser(std::string_view text, std::string_view fileName) : text_(text), fileName_(fileName) {}

  Result<HiveFile> Parse();

private:
  bool NextLine();
  bool Fail(std::string_view what);
  bool ParseKeyLine();
  bool ParseOption();
  bool ParseValue();
  bool ParseString(size_t pos, ValueType type, RegistryValue& value);
  bool ParseHexData(size_t pos, ValueType type, RegistryValue& value);
  bool ParseName(size_t& pos, std::string& name);
  std::string DecodeKeyName(std::string_view raw);

  std::string_view text_;
  std::string_view fileName_;
  // Offset of the next unread line. It can end up one past the text's size when the last line has
  // no newline, which is why NextLine tests with ">=".
  size_t next_ = 0;
  std::string_view line_;
  int lineNumber_ = 0;
  HiveFile file_;
  // The key that option and value lines apply to, owned by the tree in `file_`.
  HiveKey* key_ = nullptr;
  // The raw name components of the previous key line and the keys they led to.
  std::vector<std::pair<std::string_view, HiveKey*>> path_;
  // Buffer shared by the name and string decoders to save allocations. Its content lasts only
  // until the next decoding call.
  std::u16string scratch_;
  std::optional<Error> error_;
};

bool HiveParser::NextLine() {
  if (next_ >= text_.size()) return false;
  const char* begin = text_.data() + next_;
  const void* newline = std::memchr(begin, '\n', text_.size() - next_);
  const size_t end = newline != nullptr
                         ? static_cast<size_t>(static_cast<const char*>(newline) - text_.data())
                         : text_.size();
  line_ = text_.substr(next_, end - next_);
  // Drops the carriage return of a CRLF ending, which would otherwise count as unexpected text at
  // the end of many lines.
  if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
  next_ = end + 1;
  ++lineNumber_;
  return true;
}

bool HiveParser::Fail(std::string_view what) {
  error_ = MakeError("Malformed registry file \"" + std::string(fileName_) + "\", line " +
                     std::to_string(lineNumber_) + ": " + std::string(what));
  return false;
}

Result<HiveFile> HiveParser::Parse() {
  // Returns a hive with no header lines at all, unlike one made by NewFor.
  if (text_.empty()) return std::move(file_);
  NextLine();
  if (line_ != kVersionLine) {
    Fail("not a Wine registry file (the first line is not \"" + std::string(kVersionLine) + "\")");
    return *error_;
  }
  std::vector<std::string> header{std::string(line_)};
  bool inHeader = true;
  while (NextLine()) {
    // Everything before the first "[" line belongs to the header, including "#arch=" and comments,
    // so "#" lines are not taken for key options there.
    if (inHeader && (line_.empty() || line_[0] != '[')) {
      if (!line_.empty() && (line_[0] == '"' || line_[0] == '@')) {
        Fail("a value comes before the first key");
        return *error_;
      }
      header.emplace_back(line_);
      continue;
    }
    inHeader = false;
    // Past the header, blank and comment lines are skipped and leave nothing in the tree.
    if (line_.empty() || line_[0] == ';') continue;
    bool ok = true;
    switch (line_[0]) {
    case '[':
      ok = ParseKeyLine();
      break;
    case '#':
      ok = ParseOption();
      break;
    case '"':
    case '@':
      ok = ParseValue();
      break;
    default:
      // Fail() returns false, so a line with more than blanks both records the error and clears
      // `ok`.
      ok = OnlyBlanksFrom(line_, 0) || Fail("a line that is neither a key nor a value");
      break;
    }
    if (!ok) return *error_;
  }
  // The writer puts a blank line before each key, so blank lines kept here would pile up with
  // every read and write. The version line is never blank and stops the loop.
  while (!header.empty() && OnlyBlanksFrom(header.back(), 0))
    header.pop_back();
  file_.SetHeader(std::move(header));
  file_.SetSizeHint(text_.size());
  return std::move(file_);
}

std::string HiveParser::DecodeKeyName(std::string_view raw) {
  bool plain = true;
  for (char c : raw) {
    if (c == '\\' || static_cast<unsigned char>(c) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(raw);
  scratch_.clear();
  size_t pos = 0;
  // The result can be ignored: ParseKeyLine steps over escapes in pairs, so a component cannot end
  // in half an escape.
  Unescape(raw, pos, kNoTerminator, scratch_);
  return Utf16ToUtf8(scratch_);
}

bool HiveParser::ParseKeyLine() {
  // The name ends at the first "]" that is not escaped; "\\" between names separates
  // them, since a key name cannot hold a backslash.
  size_t end = 1;
  // Stepping over two characters at a backslash hides an escaped bracket: "[a\]b]" ends at the
  // last bracket and names the key "a]b".
  while (end < line_.size() && line_[end] != ']')
    end += line_[end] == '\\' ? 2 : 1;
  if (end >= line_.size()) return Fail("the key name has no closing \"]\"");
  const std::string_view rawPath = line_.substr(1, end - 1);

  size_t pos = end + 1;
  while (pos < line_.size() && IsBlank(line_[pos]))
    ++pos;
  std::optional<uint32_t> seconds;
  if (pos < line_.size() && line_[pos] >= '0' && line_[pos] <= '9') {
    uint64_t number = 0;
    while (pos < line_.size() && line_[pos] >= '0' && line_[pos] <= '9') {
      number = number * 10 + static_cast<uint64_t>(line_[pos] - '0');
      // Checking after each digit keeps `number` small enough that the next multiplication by ten
      // cannot overflow 64 bits.
      if (number > UINT32_MAX) return Fail("the key's time stamp is out of range");
      ++pos;
    }
    seconds = static_cast<uint32_t>(number);
  }
  if (!OnlyBlanksFrom(line_, pos)) return Fail("unexpected text after the key name");

  HiveKey* key = &file_.root();
  size_t depth = 0;
  size_t start = 0;
  size_t i = 0;
  while (true) {
    const bool atEnd = i >= rawPath.size();
    // Only two adjacent backslashes separate names. Any other escape is passed over whole, so
    // "a\[b\\c" splits into "a\[b" and "c".
    if (!atEnd && !(rawPath[i] == '\\' && i + 1 < rawPath.size() && rawPath[i + 1] == '\\')) {
      i += rawPath[i] == '\\' ? 2 : 1;
      continue;
    }
    const std::string_view component = rawPath.substr(start, std::min(i, rawPath.size()) - start);
    // Empty components are ignored, so "[]" selects the root itself.
    if (!component.empty()) {
      // Components are compared undecoded. After "[Software\\Wine\\Fonts]", the line
      // "[Software\\Wine\\Drivers]" reuses two cached keys and searches only for the third. A
      // different spelling merely misses the cache, since AddSubkey ignores case and finds the
      // same key.
      if (depth < path_.size() && path_[depth].first == component) {
        key = path_[depth].second;
      } else {
        // Entries from this depth down belong to another branch and must go before the new
        // component is appended.
        path_.resize(depth);
        key = &key->AddSubkey(DecodeKeyName(component));
        path_.emplace_back(component, key);
      }
      ++depth;
    }
    if (atEnd) break;
    i += 2;
    start = i;
  }
  path_.resize(depth);
  key_ = key;
  // A key line may repeat an earlier key; without a number of its own it leaves the seconds
  // already read in place.
  if (seconds) key_->SetSeconds(seconds);
  return true;
}

bool HiveParser::ParseOption() {
  if (key_ == nullptr) return Fail("an option line comes before the first key");
  constexpr std::string_view kTime = "#time=";
  constexpr std::string_view kClass = "#class=\"";
  if (line_.substr(0, kTime.size()) == kTime) {
    size_t pos = kTime.size();
    uint64_t fileTime = 0;
    if (!ReadHex(line_, pos, 16, fileTime) || !OnlyBlanksFrom(line_, pos)) {
      return Fail("the key's \"#time=\" is not a hexadecimal number");
    }
    key_->SetModified(fileTime);
  } else if (line_.substr(0, kClass.size()) == kClass) {
    size_t pos = kClass.size();
    // Uses its own string instead of the shared buffer because the text is moved into the key.
    std::u16string keyClass;
    if (!Unescape(line_, pos, '"', keyClass) || !OnlyBlanksFrom(line_, pos)) {
      return Fail("the key's class has no closing quotation mark");
    }
    key_->SetClass(std::move(keyClass));
  } else if (line_.substr(0, 5) == "#link" && OnlyBlanksFrom(line_, 5)) {
    key_->SetLink(true);
  } else {
    key_->AddOtherOption(std::string(line_));
  }
  return true;
}

bool HiveParser::ParseName(size_t& pos, std::string& name) {
  // Most names are plain ASCII without escapes and are taken as they stand.
  const size_t start = pos;
  while (pos < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[pos]);
    if (c == '"') {
      name.assign(line_.substr(start, pos - start));
      ++pos;
      return true;
    }
    if (c == '\\' || c >= 0x80) break;
    ++pos;
  }
  // Decoding restarts at the beginning of the name, so the buffer receives the plain part too.
  pos = start;
  scratch_.clear();
  if (!Unescape(line_, pos, '"', scratch_)) return false;
  name = Utf16ToUtf8(scratch_);
  return true;
}

bool HiveParser::ParseValue() {
  if (key_ == nullptr) return Fail("a value comes before the first key");
  // Skips the opening quotation mark or the "@". For "@" the name stays empty, which marks the
  // default value.
  size_t pos = 1;
  std::string name;
  if (line_[0] == '"' && !ParseName(pos, name)) {
    return Fail("the value name has no closing quotation mark");
  }
  if (pos >= line_.size() || line_[pos] != '=') return Fail("\"=\" expected after the value name");
  ++pos;
  // Offsets passed on from here count from the start of `line_`, not of `data`; each added
  // constant is the length of the matched prefix.
  const std::string_view data = line_.substr(pos);
  RegistryValue value;
  bool ok = false;
  auto startsWith = [&](std::string_view prefix) {
    return data.substr(0, prefix.size()) == prefix;
  };
  if (startsWith("\"")) {
    ok = ParseString(pos + 1, ValueType::kString, value);
  } else if (startsWith("str:\"")) {
    ok = ParseString(pos + 5, ValueType::kString, value);
  } else if (startsWith("dword:")) {
    size_t at = pos + 6;
    uint32_t number = 0;
    if (!ReadHex(line_, at, 8, number) || !OnlyBlanksFrom(line_, at)) {
      return Fail("a \"dword:\" value needs up to eight hexadecimal digits");
    }
    value = RegistryValue::Dword(number);
    ok = true;
  } else if (startsWith("hex:")) {
    ok = ParseHexData(pos + 4, ValueType::kBinary, value);
  } else if (startsWith("hex(") || startsWith("str(")) {
    size_t at = pos + 4;
    uint32_t type = 0;
    // The type is read as hexadecimal, so "hex(10):" means type 16. Numbers without a named
    // ValueType are carried through the cast unchanged.
    if (!ReadHex(line_, at, 8, type) || line_.substr(at, 2) != "):") {
      return Fail("a value type must be a hexadecimal number followed by \"):\"");
    }
    at += 2;
    if (data[0] == 'h') {
      ok = ParseHexData(at, static_cast<ValueType>(type), value);
    } else if (at < line_.size() && line_[at] == '"') {
      ok = ParseString(at + 1, static_cast<ValueType>(type), value);
    } else {
      return Fail("a \"str(...):\" value needs its text in quotation marks");
    }
  } else {
    return Fail("the value's data has no known form");
  }
  if (!ok) return false;
  // When a name occurs twice in a key, the later data wins and the first spelling stays.
  key_->SetValue(name, std::move(value));
  return true;
}

bool HiveParser::ParseString(size_t pos, ValueType type, RegistryValue& value) {
  value.type = type;
  value.data.clear();
  // Each remaining character yields at most two bytes, and the closing quotation mark's share
  // covers the NUL added at the end.
  value.data.reserve((line_.size() - pos) * 2);
  // Plain ASCII runs are widened directly; escapes and other bytes go through Unescape.
  while (pos < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[pos]);
    if (c == '"' || c == '\\' || c >= 0x80) break;
    value.data.push_back(static_cast<char>(c));
    value.data.push_back('\0');
    ++pos;
  }
  // Stopping anywhere but at the closing quotation mark means an escape, a non-ASCII byte or the
  // end of the line. Unescape continues from that point, and its units are appended to the run
  // already stored.
  if (pos >= line_.size() || line_[pos] != '"') {
    scratch_.clear();
    if (!Unescape(line_, pos, '"', scratch_)) {
      return Fail("the string has no closing quotation mark");
    }
    AppendUtf16Bytes(scratch_, value.data);
  } else {
    ++pos;
  }
  if (!OnlyBlanksFrom(line_, pos)) return Fail("unexpected text after the string");
  // Hive text leaves out the final NUL, and the writer drops one unit to match. The text "A" is
  // therefore stored as 41 00 00 00, and an empty string as two zero bytes.
  value.data.append(2, '\0');
  return true;
}

// Reads bytes until a line ends without a continuation: "hex:01,02,\" followed by "  03" gives 01
// 02 03. Nothing after the prefix is valid and gives empty data.
bool HiveParser::ParseHexData(size_t pos, ValueType type, RegistryValue& value) {
  value.type = type;
  value.data.clear();
  value.data.reserve((line_.size() - pos) / 3 + 1);
  while (true) {
    if (pos >= line_.size()) return true;
    if (line_[pos] == '\\' && OnlyBlanksFrom(line_, pos + 1)) {
      // Wine wraps long data: a backslash ends the line and the data goes on, indented,
      // on the next one.
      if (!NextLine()) return Fail("the hexadecimal data ends with a continuation");
      pos = 0;
      while (pos < line_.size() && IsBlank(line_[pos]))
        ++pos;
      continue;
    }
    unsigned byte = 0;
    // One digit is enough for a byte, so "1,2" gives 01 02, while "abc" fails at the "c" because
    // no comma follows "ab".
    if (!ReadHex(line_, pos, 2, byte)) {
      return Fail("hexadecimal data must be bytes separated by commas");
    }
    value.data.push_back(static_cast<char>(byte));
    if (pos < line_.size() && line_[pos] == ',') {
      ++pos;
    } else if (pos < line_.size() && line_[pos] != '\\') {
      return Fail("hexadecimal data must be bytes separated by commas");
    }
  }
}

} // namespace

// The parser holds views of `text` only during this call. The returned tree owns copies of its
// strings, so the caller may release the text afterwards.
Result<HiveFile> ParseHive(std::string_view text, std::string_view fileName) {
  return HiveParser(text, fileName).Parse();
}

} // namespace corvane::platform
