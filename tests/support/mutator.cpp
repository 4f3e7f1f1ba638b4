/*
 * Damages a valid input in a repeatable way. Mutate seeds a fresh Damage from the seed and the
 * case number, then lets it apply one to four random changes to a copy of the input, each working
 * on the result of the one before. No generator state outlives a call, so cases can run alone or
 * in any order.
 */
#include "support/mutator.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>

namespace corvane::testing {
namespace {

constexpr uint64_t kDefaultSeed = 0x5eed0c0ffee;

// Byte sequences no valid UTF-8 text holds, and an unpaired UTF-16 surrogate in both
// byte orders.
const std::vector<std::string>& BrokenText() {
  using namespace std::string_literals;
  // The "s" suffix keeps zero bytes, which would otherwise end a piece early.
  static const std::vector<std::string> pieces = {
      "\xC3"s,         "\xFF"s,     "\xFE\xFF"s, "\xED\xA0\x80"s, "\xF4\x90\x80\x80"s,
      "\xC0\xAF"s,     "\x80\x80"s, "\xE2\x82"s, "\x00\xD8"s,     "\xDC\x00"s,
      "\xEF\xBB\xBF"s, "\xFF\xFE"s, "\0"s,       "\r"s,           "\n\n"s};
  return pieces;
}

// Numbers that trip size and offset arithmetic when written over a binary field.
constexpr uint32_t kEdgeNumbers[] = {0,          1,          0x7F,       0x80,
                                     0xFF,       0xFFFF,     0x10000,    0x7FFFFFFF,
                                     0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0x00100000};

class Damage {
public:
  // The tokens are held by reference and must outlive this object; Mutate passes the Mutator's own
  // list.
  Damage(uint64_t seed, const std::vector<std::string>& tokens) : random_(seed), tokens_(tokens) {}

  size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(random_() % bound); }

  void Apply(std::string& text) {
    switch (Below(9)) {
    case 0: // flip one byte
      // The mask is 1 to 255, never 0, so the byte does change.
      if (!text.empty()) text[Below(text.size())] ^= static_cast<char>(1 + Below(255));
      break;
    case 1: // cut the end off
      text.resize(Below(text.size() + 1));
      break;
    case 2: { // random bytes
      std::string bytes(1 + Below(16), '\0');
      for (char& c : bytes)
        c = static_cast<char>(Below(256));
      text.insert(Below(text.size() + 1), bytes);
      break;
    }
    case 3: // a piece of the format's syntax
      // The added 1 lets the piece land at the very end. Without tokens this damage does nothing.
      if (!tokens_.empty()) text.insert(Below(text.size() + 1), tokens_[Below(tokens_.size())]);
      break;
    case 4: // a line twice, or moved elsewhere
      DuplicateLine(text);
      break;
    case 5: // an overlong line
      // The run is 1000 to 100999 copies of one of the seven characters in the literal.
      text.insert(Below(text.size() + 1), std::string(1000 + Below(100000), "ax,\\0\" "[Below(7)]));
      break;
    case 6: // broken UTF-8 or UTF-16
      text.insert(Below(text.size() + 1), BrokenText()[Below(BrokenText().size())]);
      break;
    case 7: { // an edge number over four bytes
      if (text.size() < 4) break;
      const uint32_t number = kEdgeNumbers[Below(std::size(kEdgeNumbers))];
      // The last start that leaves room for four bytes is size - 4; a text of 4 bytes allows only
      // 0.
      const size_t at = Below(text.size() - 3);
      // Lowest byte first: 0x10000 is written as 00 00 01 00.
      for (int i = 0; i < 4; ++i)
        text[at + i] = static_cast<char>((number >> (8 * i)) & 0xFF);
      break;
    }
    default: { // a stretch removed
      if (text.empty()) break;
      const size_t at = Below(text.size());
      // At least one byte goes, at most 64, and none past the end: with 10 bytes and `at` 7, one
      // to three are removed.
      text.erase(at, 1 + Below(std::min<size_t>(64, text.size() - at)));
      break;
    }
    }
  }

private:
  void DuplicateLine(std::string& text) {
    // Offset 0 is there from the start, so a pick is possible even for an empty text.
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
    }
    const size_t start = starts[Below(starts.size())];
    size_t end = text.find('\n', start);
    // The newline goes with the line. A last line without one runs into the line it is put before:
    // "a\nb" can become "ba\nb".
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    const size_t to = starts[Below(starts.size())];
    text.insert(to, line);
  }

  std::mt19937_64 random_;
  const std::vector<std::string>& tokens_;
};

} // namespace

Mutator::Mutator(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {
  const char* seed = std::getenv("CORVANE_MUTATION_SEED");
  seed_ = seed != nullptr ? std::strtoull(seed, nullptr, 0) : kDefaultSeed;
}

int Mutator::CaseCount(int defaultCount) {
  const char* count = std::getenv("CORVANE_MUTATIONS");
  if (count == nullptr) return defaultCount;
  const long parsed = std::strtol(count, nullptr, 10);
  return parsed > 0 ? static_cast<int>(parsed) : defaultCount;
}

std::string Mutator::Mutate(std::string_view input, int caseNumber) const {
  // The multiplier keeps neighbouring seeds apart. With a plain sum, seed 5 case 3 and seed 6 case
  // 2 would be the same case.
  Damage damage(seed_ * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(caseNumber), tokens_);
  std::string text(input);
  const size_t damages = 1 + damage.Below(4);
  for (size_t i = 0; i < damages; ++i)
    damage.Apply(text);
  return text;
}

} // namespace corvane::testing
