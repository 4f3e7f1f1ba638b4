/*
 * Creates the Wine environment before the run, so its SetUp precedes every test.
 */
#include <gtest/gtest.h>

#include "wine/real_wine.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  corvane::testing::RealWine::Get();
  return RUN_ALL_TESTS();
}
