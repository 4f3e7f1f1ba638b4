#pragma once

// One registry value as Windows holds it: a type number and the raw bytes. Strings are
// kept as UTF-16LE bytes with their terminating NUL, exactly as stored, so that a value
// with an odd length or without a terminator survives being read and written again;
// the typed accessors turn those bytes into UTF-8 text and numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The type numbers Windows gives registry values. Any other number is a valid type too
// (Wine keeps driver-specific types such as 0xffff0007); the enum holds it unchanged.
enum class ValueType : uint32_t {
  kNone = 0,
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
  kDwordBigEndian = 5,
  kLink = 6,
  kMultiString = 7,
  kResourceList = 8,
  kFullResourceDescriptor = 9,
  kResourceRequirementsList = 10,
  kQword = 11,
};

// "REG_SZ", "REG_DWORD", ... or "type 0x..." for a number without a name; used in
// messages that say why a value could not be read.
std::string ValueTypeName(ValueType type);

struct RegistryValue {
  ValueType type = ValueType::kNone;
  std::string data; // the bytes as Windows stores them

  static RegistryValue String(std::string_view text);
  static RegistryValue ExpandString(std::string_view text);
  static RegistryValue MultiString(const std::vector<std::string>& items);
  static RegistryValue Dword(uint32_t number);
  static RegistryValue Qword(uint64_t number);
  static RegistryValue Binary(std::string_view bytes);
  static RegistryValue Raw(ValueType type, std::string bytes);

  // REG_SZ or REG_EXPAND_SZ: the two types a string reader accepts.
  bool IsText() const { return type == ValueType::kString || type == ValueType::kExpandString; }

  // The UTF-16 text of the data up to its first NUL (what a C string reader sees); an odd
  // last byte is ignored.
  std::string AsText() const;
  // The strings of a REG_MULTI_SZ, without the empty string that ends the list.
  std::vector<std::string> AsMultiString() const;
  // Little-endian numbers; empty when the data has another length.
  std::optional<uint32_t> AsDword() const;
  std::optional<uint64_t> AsQword() const;

  bool operator==(const RegistryValue&) const = default;
};

// UTF-16 code units of a registry name or text. Windows allows lone surrogates in names
// and strings; Utf16ToUtf8 writes them as their three-byte pattern, and this conversion
// reads that pattern back as the surrogate, so that such a name survives the round trip.
std::u16string RegistryTextToUtf16(std::string_view text);

// UTF-16LE bytes of the text without a terminator, and back (an odd last byte is
// dropped). Shared by the value factories and the hive reader and writer.
std::string TextToUtf16Bytes(std::string_view text);
std::string Utf16BytesToText(std::string_view bytes);

} // namespace corvane::platform
