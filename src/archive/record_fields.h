#pragma once

// Text in the fixed, zero-terminated fields of the archiver library's records. A text
// that does not fit is never cut short, since a shortened path names another file.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane::archive {

// The text of a field, which the library may have filled to its last byte.
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
  const void* end = std::memchr(field, '\0', N);
  return std::string(field, end != nullptr ? static_cast<const char*>(end) - field : N);
}

// Writes text with its terminating zero; false, leaving the field as it was, when it
// does not fit.
template <std::size_t N> bool WriteField(char (&field)[N], std::string_view text) {
  if (text.size() >= N) return false;
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}

} // namespace corvane::archive
