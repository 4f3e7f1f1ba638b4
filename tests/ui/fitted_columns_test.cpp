// How an archive list's columns share its width: the names take what is left while all
// fit, and a narrow list gives up whole columns it can do without before it cuts the
// others down to unreadable stubs.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "shell/ui/fitted_columns.h"

namespace corvane::shell::ui {
namespace {

// Name, size, type, modified, client, as the wizard's list has them; the type may go
// first, then the client, then the size.
const std::vector<int> kPreferred{300, 70, 40, 120, 90};
const std::vector<int> kDropOrder{2, 4, 1};
constexpr int kFloor = 60;
constexpr int kLeast = 20;

TEST(FittedColumnsTest, NarrowListsHideWholeColumnsBeforeCuttingTheOthers) {
  const struct {
    int available;
    std::vector<int> widths;
  } kCases[] = {
      // Room for all: the names take the rest.
      {700, {380, 70, 40, 120, 90}},
      // Too narrow for the names' preference: they give way down to a third first.
      {520, {200, 70, 40, 120, 90}},
      // Narrower: the type goes, and its room goes to the names.
      {420, {140, 70, 0, 120, 90}},
      // Then the client, then the size; name and date stay readable.
      {330, {140, 70, 0, 120, 0}},
      {260, {140, 0, 0, 120, 0}},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.available);
    const std::vector<int> widths =
        FitWidths(kPreferred, kPreferred, 0, testCase.available, kFloor, kLeast, kDropOrder);
    EXPECT_EQ(widths, testCase.widths);
    EXPECT_LE(std::accumulate(widths.begin(), widths.end(), 0), testCase.available);
  }
  // Without columns to spare, the others share the cut as before, and nothing is hidden.
  const std::vector<int> shared = FitWidths(kPreferred, kPreferred, 0, 330, kFloor, kLeast);
  for (const int width : shared)
    EXPECT_GE(width, kLeast);
  EXPECT_LE(std::accumulate(shared.begin(), shared.end(), 0), 330);
}

} // namespace
} // namespace corvane::shell::ui
