#pragma once

// hivex passes a value's type in a C enum whose names end at REG_QWORD, but a value may
// have any 32-bit type number. A number beyond the names is carried in the enum's bytes,
// since C++ gives an enum value outside its range no meaning.

#include <hivex.h>

#include <cstdint>
#include <cstring>

namespace corvane::platform {

static_assert(sizeof(hive_type) == sizeof(uint32_t));

inline uint32_t HiveTypeNumber(const hive_type& type) {
  uint32_t number = 0;
  std::memcpy(&number, &type, sizeof number);
  return number;
}

inline void SetHiveTypeNumber(hive_type& type, uint32_t number) {
  std::memcpy(&type, &number, sizeof number);
}

} // namespace corvane::platform
