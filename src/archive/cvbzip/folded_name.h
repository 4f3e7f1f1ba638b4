#pragma once

// The case-folded form of an entry or file name, as platform::FoldCase gives it. A
// restore folds every name it extracts several times over, and nearly all of them are
// ASCII, whose folded form is the name with A to Z in lower case; only other names take
// the way through code points.

#include <string>
#include <string_view>

#include "platform/text.h"

namespace corvane::cvbzip {

inline std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (static_cast<unsigned char>(c) >= 0x80) return platform::FoldCase(name);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return folded;
}

} // namespace corvane::cvbzip
