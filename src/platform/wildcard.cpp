#include "platform/wildcard.h"

#include <string>

#include "platform/text.h"

namespace corvane::platform {
namespace {

std::u32string Folded(std::string_view text) {
  std::u32string codePoints = DecodeUtf8(text);
  for (char32_t& c : codePoints)
    c = FoldCase(c);
  return codePoints;
}

} // namespace

bool MatchesWildcard(std::string_view mask, std::string_view name) {
  if (mask == "*" || mask == "*.*") return true;
  const std::u32string m = Folded(mask);
  const std::u32string n = Folded(name);
  constexpr size_t kNoStar = std::u32string::npos;

  // Greedy matching with one backtrack point: on a mismatch, the last star takes one
  // more character of the name. That finds a match whenever one exists, in time
  // proportional to mask length times name length at worst.
  size_t mi = 0;
  size_t ni = 0;
  size_t starMask = kNoStar;
  size_t starName = 0;
  while (ni < n.size()) {
    if (mi < m.size() && m[mi] == U'*') {
      starMask = ++mi;
      starName = ni;
    } else if (mi < m.size() && (m[mi] == U'?' || m[mi] == n[ni])) {
      ++mi;
      ++ni;
    } else if (starMask != kNoStar) {
      mi = starMask;
      ni = ++starName;
    } else {
      return false;
    }
  }
  while (mi < m.size() && (m[mi] == U'*' || m[mi] == U'.'))
    ++mi;
  return mi == m.size();
}

bool HasWildcards(std::string_view mask) {
  return mask.find_first_of("*?") != std::string_view::npos;
}

} // namespace corvane::platform
