#include "agent/error_box_prompts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/scripted_prompts.h"

namespace corvane::agent {
namespace {

// Without a display the toolkit is never started (it would end the process), and the
// error goes to the fallback instead.
TEST(ErrorBoxPromptsTest, WithoutADisplayTheErrorGoesToTheFallback) {
  testing::ScriptedPrompts lines;
  lines.AnswerMessage(platform::MessageAnswer::kOk);
  int asked = 0;
  ErrorBoxPrompts prompts(
      [&asked] {
        ++asked;
        return false;
      },
      lines);
  EXPECT_EQ(prompts.ShowMessage({"Auto Backup: Corvane File not found!", "Error!",
                                 platform::MessageButtons::kOk, platform::MessageIcon::kError}),
            platform::MessageAnswer::kOk);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  ASSERT_EQ(lines.Asked().size(), 1u);
  EXPECT_EQ(std::get<platform::MessageRequest>(lines.Asked()[0]).caption, "Error!");
  EXPECT_EQ(prompts.AskPassword({}), std::nullopt);
}

} // namespace
} // namespace corvane::agent
