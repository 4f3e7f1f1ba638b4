#include "archive/archive_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::archive {
namespace {

TEST(FillPlaceholdersTest, PutsEachValueInEveryPlaceOnce) {
  struct Case {
    const char* text;
    std::vector<std::string> values;
    const char* filled;
  };
  const Case cases[] = {
      // A text may name a value twice, and in another order than the program gives them.
      {"made with %1, but %2 takes its place, and %2 can use none",
       {"A", "B"},
       "made with A, but B takes its place, and B can use none"},
      {"%2 before %1", {"one", "two"}, "two before one"},
      // A value is put in as it stands, even when it looks like a placeholder itself.
      {"%1 and %2", {"50%2", "x"}, "50%2 and x"},
      // A percent sign that is no placeholder stays, and so does one without a value.
      {"%1%", {"42"}, "42%"},
      {"%1 of %2", {"3"}, "3 of %2"},
      {"100%", {}, "100%"},
      {"entry %1", {"#7 ü"}, "entry #7 ü"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillPlaceholders(c.text, c.values), c.filled) << c.text;
}

} // namespace
} // namespace corvane::archive
