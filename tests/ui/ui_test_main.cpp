// The windows' tests run in one QApplication on Qt's offscreen platform, so that they
// need no display, with Qt's runtime, configuration and cache folders in a temporary
// folder of their own rather than the user's.

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <gtest/gtest.h>

#include "support/temp_folder.h"

int main(int argc, char** argv) {
  const corvane::testing::TempFolder home;
  for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    const std::filesystem::path folder = home.path() / variable;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    setenv(variable, folder.c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int result = 0;
  {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
