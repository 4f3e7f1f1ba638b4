#pragma once

// Seeded random damage for the parsers' robustness tests: a valid input is flipped,
// cut, spliced with bytes or with the format's own tokens, given duplicated or overlong
// lines and broken UTF-8 or UTF-16, and the parser must reject it cleanly or read it.
//
// Every case derives from the seed and its own number, so a failure names the case and
// `Mutate(input, caseNumber)` gives the same bytes again. CI runs a few hundred cases per
// parser; CORVANE_MUTATIONS raises the count and CORVANE_MUTATION_SEED changes the seed
// for longer runs by hand.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

class Mutator {
public:
  // tokens: pieces of the format's syntax ("[", "\\x", "hex(7):") that random bytes
  // would rarely hit, spliced in to reach the parser's deeper paths.
  explicit Mutator(std::vector<std::string> tokens = {});

  // The number of cases to run: CORVANE_MUTATIONS, or the default.
  static int CaseCount(int defaultCount = 300);

  // The input with one to four damages applied, the same for the same case number.
  std::string Mutate(std::string_view input, int caseNumber) const;

private:
  std::vector<std::string> tokens_;
  uint64_t seed_;
};

} // namespace corvane::testing
