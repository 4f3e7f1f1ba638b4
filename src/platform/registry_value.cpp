/*
 * Converts between registry values, kept as a type and raw bytes, and the numbers and UTF-8 text
 * that callers use. Text is stored as little-endian UTF-16 with a terminating zero unit, and
 * numbers as little-endian bytes. The makers add the terminators; the As functions accept data
 * without them, and they do not look at the type, which is left to the caller.
 */
#include "platform/registry_value.h"

#include <cstdio>

#include "platform/text.h"

namespace corvane::platform {
namespace {

// Low byte first, whatever the byte order of the machine: 0x20AC becomes AC 20.
void AppendUnit(std::string& bytes, char16_t unit) {
  bytes.push_back(static_cast<char>(unit & 0xFF));
  bytes.push_back(static_cast<char>(unit >> 8));
}

// An odd last byte is ignored, so five bytes give two units. The casts to unsigned char keep bytes
// from 0x80 up from being sign-extended into the other half.
std::u16string Utf16Units(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return units;
}

// The terminator is part of the stored data: "A" becomes 41 00 00 00, and empty text is two zero
// bytes.
RegistryValue TextValue(ValueType type, std::string_view text) {
  RegistryValue value{type, TextToUtf16Bytes(text)};
  AppendUnit(value.data, 0);
  return value;
}

template <class Number> std::optional<Number> LittleEndian(std::string_view data) {
  if (data.size() != sizeof(Number)) return std::nullopt;
  Number number = 0;
  // Runs from the last byte, the highest, to the first: 01 02 00 00 gives 0x0201, which is 513.
  for (size_t i = sizeof(Number); i-- > 0;) {
    number = static_cast<Number>((number << 8) | static_cast<unsigned char>(data[i]));
  }
  return number;
}

template <class Number> std::string LittleEndianBytes(Number number) {
  std::string bytes(sizeof(Number), '\0');
  for (size_t i = 0; i < sizeof(Number); ++i) {
    bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
  }
  return bytes;
}

} // namespace

std::string ValueTypeName(ValueType type) {
  switch (type) {
  case ValueType::kNone:
    return "REG_NONE";
  case ValueType::kString:
    return "REG_SZ";
  case ValueType::kExpandString:
    return "REG_EXPAND_SZ";
  case ValueType::kBinary:
    return "REG_BINARY";
  case ValueType::kDword:
    return "REG_DWORD";
  case ValueType::kDwordBigEndian:
    return "REG_DWORD_BIG_ENDIAN";
  case ValueType::kLink:
    return "REG_LINK";
  case ValueType::kMultiString:
    return "REG_MULTI_SZ";
  case ValueType::kResourceList:
    return "REG_RESOURCE_LIST";
  case ValueType::kFullResourceDescriptor:
    return "REG_FULL_RESOURCE_DESCRIPTOR";
  case ValueType::kResourceRequirementsList:
    return "REG_RESOURCE_REQUIREMENTS_LIST";
  case ValueType::kQword:
    return "REG_QWORD";
  }
  // Reached for a type number without a name here, which Raw lets through. The longest text, "type
  // 0x" with eight digits, takes 16 bytes with its terminator.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "type 0x%x", static_cast<unsigned>(type));
  return buffer;
}

std::u16string RegistryTextToUtf16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  size_t start = 0;
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    // Finds a lone surrogate written as three bytes, which is not valid UTF-8 and so cannot go
    // through the ordinary conversion. ED A0 80 becomes the unit 0xD800. A second byte below 0xA0
    // belongs to an ordinary character and is left alone.
    if (lead != 0xED || second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80) continue;
    units += Utf8ToUtf16(text.substr(start, i - start));
    units.push_back(static_cast<char16_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F)));
    // Together with the loop's own step this passes all three bytes; start then marks the text
    // still to be converted.
    i += 2;
    start = i + 1;
  }
  if (start < text.size()) units += Utf8ToUtf16(text.substr(start));
  return units;
}

std::string TextToUtf16Bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2 + 2);
  for (char16_t unit : RegistryTextToUtf16(text))
    AppendUnit(bytes, unit);
  return bytes;
}

// Keeps zero units, unlike AsText, which cuts at the first one.
std::string Utf16BytesToText(std::string_view bytes) {
  return Utf16ToUtf8(Utf16Units(bytes));
}

RegistryValue RegistryValue::String(std::string_view text) {
  return TextValue(ValueType::kString, text);
}

RegistryValue RegistryValue::ExpandString(std::string_view text) {
  return TextValue(ValueType::kExpandString, text);
}

// Each item gets its own terminator and one more zero unit ends the list: "a" and "b" become 61 00
// 00 00 62 00 00 00 00 00. Items should not be empty, since AsMultiString stops at an empty one.
RegistryValue RegistryValue::MultiString(const std::vector<std::string>& items) {
  RegistryValue value{ValueType::kMultiString, {}};
  for (const std::string& item : items) {
    value.data += TextToUtf16Bytes(item);
    AppendUnit(value.data, 0);
  }
  AppendUnit(value.data, 0);
  return value;
}

RegistryValue RegistryValue::Dword(uint32_t number) {
  return {ValueType::kDword, LittleEndianBytes(number)};
}

RegistryValue RegistryValue::Qword(uint64_t number) {
  return {ValueType::kQword, LittleEndianBytes(number)};
}

RegistryValue RegistryValue::Binary(std::string_view bytes) {
  return {ValueType::kBinary, std::string(bytes)};
}

RegistryValue RegistryValue::Raw(ValueType type, std::string bytes) {
  return {type, std::move(bytes)};
}

std::string RegistryValue::AsText() const {
  std::u16string units = Utf16Units(data);
  // Whatever follows the first zero unit is dropped; data without a terminator is used whole.
  if (const size_t end = units.find(u'\0'); end != std::u16string::npos) units.resize(end);
  return Utf16ToUtf8(units);
}

std::vector<std::string> RegistryValue::AsMultiString() const {
  std::vector<std::string> items;
  const std::u16string units = Utf16Units(data);
  size_t start = 0;
  while (start < units.size()) {
    size_t end = units.find(u'\0', start);
    // The last string may lack its terminator; it then runs to the end of the data.
    if (end == std::u16string::npos) end = units.size();
    // An empty string ends the list, as it does for every Windows reader.
    if (end == start) break;
    items.push_back(Utf16ToUtf8(std::u16string_view(units).substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

// Gives nullopt unless the data is exactly four bytes long.
std::optional<uint32_t> RegistryValue::AsDword() const {
  return LittleEndian<uint32_t>(data);
}

std::optional<uint64_t> RegistryValue::AsQword() const {
  return LittleEndian<uint64_t>(data);
}

} // namespace corvane::platform
