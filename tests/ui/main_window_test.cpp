#include "shell/ui/main_window.h"

#include <gtest/gtest.h>

#include "program_fixture.h"

namespace corvane::shell::ui {
namespace {

class MainWindowTest : public ProgramTest {};

TEST_F(MainWindowTest, TheWindowIsNamedAfterItsLanguageSection) {
  TForm1 window(Context());
  EXPECT_EQ(window.objectName(), "Form1");
}

} // namespace
} // namespace corvane::shell::ui
