#include "support/scripted_prompts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

using corvane::testing::ScriptedPrompts;

TEST(ScriptedPromptsTest, AnswersInOrderAndRecordsEachQuestion) {
  ScriptedPrompts prompts;
  prompts.AnswerMessage(MessageAnswer::kYes)
      .AnswerPassword("secret")
      .AnswerRunningPrograms(RunningProgramsChoice::kCheckAgain)
      .AnswerVolume(std::nullopt);

  // Confirm is recorded as a message request with Yes and No buttons, and kYes becomes true.
  EXPECT_TRUE(prompts.Confirm("Open the support page?", "Corvane"));
  EXPECT_EQ(prompts.AskPassword({"Password ...", "Backup password:"}), "secret");
  EXPECT_EQ(prompts.AskAboutRunningPrograms({"", "", {"Inbox"}, "OK", "Close all", "Cancel"}),
            RunningProgramsChoice::kCheckAgain);
  EXPECT_EQ(prompts.AskForVolume({VolumeDirection::kReading, 2, "Insert", "", "a.cvb.002"}),
            std::nullopt);

  ASSERT_EQ(prompts.Asked().size(), 4u);
  const auto& confirmation = std::get<MessageRequest>(prompts.Asked()[0]);
  EXPECT_EQ(confirmation.buttons, MessageButtons::kYesNo);
  EXPECT_EQ(confirmation.icon, MessageIcon::kQuestion);
  EXPECT_EQ(std::get<VolumeRequest>(prompts.Asked()[3]).volumeNumber, 2);
}

TEST(ScriptedPromptsTest, UnexpectedQuestionsFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        EXPECT_EQ(prompts.ShowMessage({"Disk is full.", "", MessageButtons::kOkCancel}),
                  MessageAnswer::kCancel);
      },
      "no answer scripted");
  // The password answer stays queued after the mismatched question. AskPassword then uses it up,
  // as a leftover would add a second failure.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        prompts.AnswerPassword("secret");
        EXPECT_EQ(prompts.AskForVolume({VolumeDirection::kReading, 2, "", "", "x"}), std::nullopt);
        (void)prompts.AskPassword({});
      },
      "another kind of answer");
  // kYes does not belong to a box with only OK, so kOk is returned.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        prompts.AnswerMessage(MessageAnswer::kYes);
        EXPECT_EQ(prompts.ShowMessage({"Error", "", MessageButtons::kOk}), MessageAnswer::kOk);
      },
      "not a button of the box");
  // The failure arises when the object is destroyed, hence the block around it.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        prompts.AnswerMessage(MessageAnswer::kOk);
      },
      "never asked");
}

} // namespace
} // namespace corvane::platform
