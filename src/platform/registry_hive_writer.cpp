// Writing Wine's hive text, byte for byte as Wine writes it: the same escapes, the same
// choice between text and hex for string values, the same wrapping of long hex data and
// the same selection of keys (a key that has only subkeys is implied by them).

#include <cstring>

#include "platform/registry_hive.h"

namespace corvane::platform {
namespace {

constexpr uint64_t kFileTimeTicksPerSecond = 10000000;
constexpr size_t kHexLineWidth = 76;
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsHexDigit(char16_t unit) {
  return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f') ||
         (unit >= 'A' && unit <= 'F');
}

void AppendHex(std::string& out, uint64_t number, int minimumDigits) {
  char buffer[17];
  int length = 0;
  do {
    buffer[16 - length++] = kHexDigits[number & 0xF];
    number >>= 4;
  } while (number != 0 || length < minimumDigits);
  out.append(buffer + 17 - length, static_cast<size_t>(length));
}

void AppendOctal(std::string& out, unsigned number, bool padded) {
  char buffer[4];
  int length = 0;
  do {
    buffer[3 - length++] = static_cast<char>('0' + (number & 7));
    number >>= 3;
  } while (number != 0 || (padded && length < 3));
  out.append(buffer + 4 - length, static_cast<size_t>(length));
}

bool IsPlainUnit(char16_t unit, char special) {
  if (unit < 32 || unit > 127 || unit == '\\') return false;
  return special == '"' ? unit != '"' : (unit != '[' && unit != ']');
}

// Appends UTF-16 text with Wine's escapes. `special` is the character that must be
// escaped besides the backslash: the quotation mark in strings and value names, the
// brackets in key names (pass '[' for both brackets). `unitAt(i)` gives the i-th unit,
// so that value data is escaped straight from its bytes.
template <class UnitAt>
void AppendEscaped(std::string& out, size_t count, UnitAt unitAt, char special) {
  out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) {
    const char16_t unit = unitAt(i);
    if (IsPlainUnit(unit, special)) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    const bool hasNext = i + 1 < count;
    if (unit > 127) {
      // Padded to four digits only when a hex digit follows, which would otherwise be
      // read as part of the number.
      out += "\\x";
      AppendHex(out, unit, hasNext && IsHexDigit(unitAt(i + 1)) ? 4 : 1);
      continue;
    }
    out.push_back('\\');
    if (unit >= 7 && unit <= 13) {
      static constexpr char kLetters[] = "abtnvfr";
      out.push_back(kLetters[unit - 7]);
    } else if (unit == 27) {
      out.push_back('e');
    } else if (unit < 32) {
      const char16_t next = hasNext ? unitAt(i + 1) : u'\0';
      AppendOctal(out, unit, next >= '0' && next <= '9');
    } else {
      out.push_back(static_cast<char>(unit)); // the backslash or the special character
    }
  }
}

void AppendEscapedName(std::string& out, std::string_view name, char special) {
  bool plain = true;
  for (char c : name)
    plain = plain && IsPlainUnit(static_cast<unsigned char>(c), special);
  if (plain) {
    out += name;
    return;
  }
  const std::u16string units = RegistryTextToUtf16(name);
  AppendEscaped(
      out, units.size(), [&](size_t i) { return units[i]; }, special);
}

// A string value is written as text only when its bytes are whole UTF-16 units ending in
// a NUL; anything else would change on the way back, so it is written as hex.
bool WritableAsText(const RegistryValue& value) {
  const std::string& data = value.data;
  return data.size() >= 2 && data.size() % 2 == 0 && data[data.size() - 1] == '\0' &&
         data[data.size() - 2] == '\0';
}

class HiveWriter {
public:
  explicit HiveWriter(const HiveFile& file) : file_(file) {}

  std::string Write() {
    out_.reserve(file_.sizeHint() + file_.sizeHint() / 16 + 4096);
    for (const std::string& line : file_.header()) {
      out_ += line;
      out_.push_back('\n');
    }
    WriteKey(file_.root(), true);
    return std::move(out_);
  }

private:
  void WriteKey(const HiveKey& key, bool isRoot) {
    const size_t pathLength = path_.size();
    if (!isRoot) {
      if (pathLength != 0) path_ += "\\\\";
      AppendEscapedName(path_, key.name(), '[');
    }
    // Wine writes a key that has values, no subkeys, a class or a link; the others are
    // implied by their subkeys. Options it does not know are kept with their key, and
    // the root is written only when it holds something, so that an empty hive stays
    // its header.
    const bool holdsSomething =
        !key.values().empty() || key.keyClass() || key.isLink() || !key.otherOptions().empty();
    if (holdsSomething || (!isRoot && key.subkeys().empty())) WriteRecord(key);
    for (const auto& subkey : key.subkeys())
      WriteKey(*subkey, false);
    path_.resize(pathLength);
  }

  void WriteRecord(const HiveKey& key) {
    out_ += "\n[";
    out_ += path_;
    out_.push_back(']');
    std::optional<uint32_t> seconds = key.seconds();
    if (key.modified()) {
      // The seconds follow from the time, as Wine computes them.
      const auto ticks = static_cast<int64_t>(*key.modified() - kFileTimeOfUnixEpoch);
      seconds = static_cast<uint32_t>(ticks / static_cast<int64_t>(kFileTimeTicksPerSecond));
    }
    if (seconds) {
      out_.push_back(' ');
      out_ += std::to_string(*seconds);
    }
    out_.push_back('\n');
    if (key.modified()) {
      out_ += "#time=";
      AppendHex(out_, *key.modified(), 1);
      out_.push_back('\n');
    }
    if (key.keyClass()) {
      out_ += "#class=\"";
      const std::u16string& keyClass = *key.keyClass();
      AppendEscaped(
          out_, keyClass.size(), [&](size_t i) { return keyClass[i]; }, '"');
      out_ += "\"\n";
    }
    if (key.isLink()) out_ += "#link\n";
    for (const std::string& option : key.otherOptions()) {
      out_ += option;
      out_.push_back('\n');
    }
    for (const HiveValue& value : key.values())
      WriteValue(value);
  }

  void WriteValue(const HiveValue& entry) {
    const size_t lineStart = out_.size();
    if (entry.name.empty()) {
      out_.push_back('@');
    } else {
      out_.push_back('"');
      AppendEscapedName(out_, entry.name, '"');
      out_.push_back('"');
    }
    out_.push_back('=');
    const RegistryValue& value = entry.value;
    const auto type = static_cast<uint32_t>(value.type);
    switch (value.type) {
    case ValueType::kString:
    case ValueType::kExpandString:
    case ValueType::kMultiString:
      if (WritableAsText(value)) {
        if (value.type != ValueType::kString) {
          out_ += "str(";
          AppendHex(out_, type, 1);
          out_ += "):";
        }
        out_.push_back('"');
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data.data());
        AppendEscaped(
            out_, value.data.size() / 2 - 1,
            [bytes](size_t i) {
              return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            },
            '"');
        out_ += "\"\n";
        return;
      }
      break;
    case ValueType::kDword:
      if (value.data.size() == 4) {
        out_ += "dword:";
        AppendHex(out_, *value.AsDword(), 8);
        out_.push_back('\n');
        return;
      }
      break;
    default:
      break;
    }
    if (value.type == ValueType::kBinary) {
      out_ += "hex:";
    } else {
      out_ += "hex(";
      AppendHex(out_, type, 1);
      out_ += "):";
    }
    WriteHexBytes(value.data, out_.size() - lineStart);
  }

  void WriteHexBytes(std::string_view bytes, size_t column) {
    // Room for every byte, the most line breaks the data can need and the newline.
    const size_t start = out_.size();
    out_.resize(start + bytes.size() * 3 + (bytes.size() / 24 + 2) * 4 + 1);
    char* out = out_.data() + start;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      *out++ = kHexDigits[byte >> 4];
      *out++ = kHexDigits[byte & 0xF];
      if (i + 1 == bytes.size()) break;
      *out++ = ',';
      column += 3;
      if (column > kHexLineWidth) {
        std::memcpy(out, "\\\n  ", 4);
        out += 4;
        column = 2;
      }
    }
    *out++ = '\n';
    out_.resize(static_cast<size_t>(out - out_.data()));
  }

  const HiveFile& file_;
  std::string out_;
  std::string path_;
};

} // namespace

std::string SerializeHive(const HiveFile& hive) {
  return HiveWriter(hive).Write();
}

} // namespace corvane::platform
