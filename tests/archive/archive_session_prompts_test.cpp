// How the session answers the library's questions and copes with what goes wrong during
// a call: abort requests, volume and password requests, windows that fail.

#include <gtest/gtest.h>

#include <stdexcept>

#include "archive/archive_messages.h"
#include "archive/archive_session.h"
#include "session_fixture.h"

namespace corvane::archive {
namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageRequest;
using platform::PasswordRequest;
using platform::VolumeDirection;
using platform::VolumeRequest;

TEST_F(ArchiveSessionTest, AnAbortRequestIsAnsweredAtTheNextCallback) {
  WriteFile("C:\\src\\a", std::string(10, 'a'));
  session_->BeginAdd();
  session_->AddFile("C:\\src\\a", "", "C:\\src\\");
  session_->AddFile("C:\\src\\b", "", "C:\\src\\");
  // The Abort button's click arrives while pending messages are processed.
  int pumpsUntilClick = 4;
  // The counter falls from 4 to 0 over four pumps and then goes negative, so the click happens
  // just once.
  progress_.onPump = [&] {
    if (--pumpsUntilClick == 0) session_->SetAbortRequested(true);
  };
  CommitWithProgress({{50, 100}, {0}});
  const std::vector<FakeAnswer>& answers = fake_.Answers();
  // Add (2 pumps), progress (2 pumps and the click): the second progress is refused
  // before any bar moves.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].answer, SQX_ANSWER_CONTINUE);
  EXPECT_EQ(answers[1].answer, SQX_ANSWER_CONTINUE);
  EXPECT_EQ(answers[2].answer, SQX_ANSWER_ABORT);
  EXPECT_EQ(progress_.Of("backup").size(), 1u);
  EXPECT_TRUE(session_->AbortedByUser());
  EXPECT_FALSE(session_->ErrorOccurred());
  // A new commit starts with the flag cleared, but the request stands until the job
  // resets it.
  fake_.steps = {AddStep("C:\\src\\a")};
  session_->CommitAdd("C:\\a.cvb");
  // After the first commit index 0 held a continue, so the fake starts its list of answers afresh
  // for each call.
  EXPECT_EQ(fake_.Answers()[0].answer, SQX_ANSWER_ABORT);
}

// For both kinds of request, 2 and 11, OK is answered with 1 and Cancel with 0, and Cancel also
// marks the session as aborted by the user.
TEST_F(ArchiveSessionTest, ReadVolumeRequestsAskOnceAndCancelAborts) {
  struct Case {
    int kind;
    bool confirm;
    int answer;
  };
  for (const Case& c :
       {Case{2, true, 1}, Case{2, false, 0}, Case{11, true, 1}, Case{11, false, 0}}) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.confirm ? " OK" : " Cancel"));
    // Prompts and session are new for each case, so neither the count of questions nor the abort
    // flag carries over from the case before.
    testing::ScriptedPrompts prompts;
    prompts.AnswerVolume(c.confirm ? std::optional<std::string>("E:\\Mail.cvb.003") : std::nullopt);
    ArchiveSessionServices services = Services();
    ArchiveSession session(fake_.Calls(), "C:\\work",
                           {services.files, prompts, services.messages, services.volumeSettings});
    FakeStep step;
    step.notification = SQX_NOTIFY_VOLUME;
    step.volumeKind = c.kind;
    step.volumeNumber = 3;
    step.outputPath = "E:\\Mail.cvb.003";
    fake_.steps = {step};
    fake_.result = SQX_OK;
    session.BeginExtract();
    session.ExtractSelected("E:\\Mail.cvb");
    EXPECT_EQ(fake_.Answers()[0].answer, c.answer);
    EXPECT_EQ(session.AbortedByUser(), !c.confirm);
    // One question per request: unlike a write request, a read request isn't repeated by the
    // session, whatever the user answered.
    ASSERT_EQ(prompts.Asked().size(), 1u);
    const auto& asked = std::get<VolumeRequest>(prompts.Asked()[0]);
    EXPECT_EQ(asked.direction, VolumeDirection::kReading);
    EXPECT_EQ(asked.volumeNumber, 3);
    EXPECT_EQ(asked.text, "Insert next volume! Disk number 3");
    EXPECT_EQ(asked.path, "E:\\Mail.cvb.003");
  }
}

// Builds the library's request for the next volume to write. The byte count travels in the step's
// value and is what the session compares with the free space of the drive in the path.
FakeStep WriteVolumeStep(int number, int bytes, std::string path) {
  FakeStep step;
  step.notification = SQX_NOTIFY_VOLUME;
  step.volumeKind = SQX_VOLUME_WRITE;
  step.volumeNumber = number;
  step.value = bytes;
  step.outputPath = std::move(path);
  return step;
}

TEST_F(ArchiveSessionTest, WriteVolumeRequestIsShownAgainUntilTheDiskHasRoom) {
  // The first disk has too little room; after the error box the user has changed disks.
  int checks = 0;
  ArchiveSessionServices services = Services();
  services.freeBytes = [&](char drive) -> std::optional<uint64_t> {
    EXPECT_EQ(drive, 'a');
    // The first check is one byte short of the 5000 requested and the second matches exactly,
    // which pins the limit: free space equal to the request is enough.
    return ++checks == 1 ? 4999 : 5000;
  };
  // The script follows the order of the dialogs: volume 2 is confirmed, the full disk is reported,
  // volume 2 is confirmed again and now fits, then volume 3 is cancelled.
  prompts_.AnswerVolume("a:\\Mail.cvb.002")
      .AnswerMessage(MessageAnswer::kOk)
      .AnswerVolume("a:\\Mail.cvb.002")
      .AnswerVolume(std::nullopt);
  ArchiveSession session(fake_.Calls(), "C:\\work", services);
  fake_.steps = {WriteVolumeStep(2, 5000, "a:\\Mail.cvb.002"),
                 WriteVolumeStep(3, 5000, "a:\\Mail.cvb.003")};
  session.BeginAdd();
  session.CommitAdd("a:\\Mail.cvb");

  const std::vector<FakeAnswer>& answers = fake_.Answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].answer, SQX_ANSWER_CONTINUE);
  // Cancel on a write request stops the backup as the user's abort.
  EXPECT_EQ(answers[1].answer, SQX_ANSWER_ABORT);
  EXPECT_TRUE(session.AbortedByUser());
  EXPECT_FALSE(session.ErrorOccurred());
  // Both checks belong to volume 2. Cancelling volume 3 ends the request before its drive is
  // looked at.
  EXPECT_EQ(checks, 2);

  ASSERT_EQ(prompts_.Asked().size(), 4u);
  const auto& first = std::get<VolumeRequest>(prompts_.Asked()[0]);
  EXPECT_EQ(first.direction, VolumeDirection::kWriting);
  EXPECT_EQ(first.volumeNumber, 2);
  EXPECT_EQ(first.text, "Insert next volume! Disk number 2");
  EXPECT_EQ(first.path, "a:\\Mail.cvb.002");
  const auto& full = std::get<MessageRequest>(prompts_.Asked()[1]);
  EXPECT_EQ(full.text, "Disk is full. Replace or select other!");
  EXPECT_EQ(full.buttons, MessageButtons::kOk);
  EXPECT_EQ(full.icon, MessageIcon::kError);
  EXPECT_EQ(std::get<VolumeRequest>(prompts_.Asked()[2]).volumeNumber, 2);
  EXPECT_EQ(std::get<VolumeRequest>(prompts_.Asked()[3]).volumeNumber, 3);
}

// Without a user, asking again could never end, so a disk known to be too small becomes an error
// instead of another round of dialogs. It counts as a failure, not as the user's abort.
TEST_F(ArchiveSessionTest, WithNobodyToAskATooSmallDiskFailsAsDiskFull) {
  const auto unattended = platform::MakeUnattendedPrompts();
  ArchiveSessionServices services = Services();
  // With 100 bytes free on C, the request for 50 passes and the one for 5000 fails. Drive Q has no
  // entry here, so its size is unknown and the request passes.
  freeBytes_['C'] = 100;
  ArchiveSession session(fake_.Calls(), "C:\\work",
                         {services.files, *unattended, services.messages, services.volumeSettings,
                          "", services.freeBytes});
  // A drive of unknown size is taken on trust; the library reports a full disk itself.
  fake_.steps = {WriteVolumeStep(2, 50, "C:\\Mail.cvb.002"),
                 WriteVolumeStep(3, 50, "Q:\\Mail.cvb.003"),
                 WriteVolumeStep(4, 5000, "C:\\Mail.cvb.004")};
  session.BeginAdd();
  session.CommitAdd("C:\\Mail.cvb");
  const std::vector<FakeAnswer>& answers = fake_.Answers();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].answer, SQX_ANSWER_CONTINUE);
  EXPECT_EQ(answers[1].answer, SQX_ANSWER_CONTINUE);
  EXPECT_EQ(answers[2].answer, SQX_ANSWER_ABORT);
  EXPECT_TRUE(session.ErrorOccurred());
  // The same text that an attended run shows in its error box ends up here as the session's error.
  EXPECT_EQ(session.LastErrorText(), "Disk is full. Replace or select other!");
  EXPECT_FALSE(session.AbortedByUser());
}

// A password already set is handed over without a question; otherwise the user is asked once.
// Cancel and an empty entry have the same outcome: the call goes on with an empty password.
TEST_F(ArchiveSessionTest, PasswordRequestsAskOnlyWithoutAPassword) {
  struct Case {
    const char* name;
    std::string preset;
    bool asks;
    std::optional<std::string> typed;
    std::string answered;
  };
  const Case cases[] = {
      {"typed", "", true, "Sesam öffne dich", "Sesam öffne dich"},
      {"known", "known", false, std::nullopt, "known"},
      {"cancelled", "", true, std::nullopt, ""},
      {"typed empty", "", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedPrompts prompts;
    // An answer is scripted only where a question is expected, and the count of questions below
    // checks that a known password causes none.
    if (c.asks) prompts.AnswerPassword(c.typed);
    ArchiveSessionServices services = Services();
    ArchiveSession session(
        fake_.Calls(), "C:\\work",
        {services.files, prompts, services.messages, services.volumeSettings, "Backup password:"});
    session.SetBackupPassword(c.preset);
    FakeStep step;
    step.notification = SQX_NOTIFY_PASSWORD;
    fake_.steps = {step};
    session.BeginExtract();
    session.ExtractSelected("C:\\secret.cvb");
    ASSERT_EQ(fake_.Answers().size(), 1u);
    // Even Cancel is answered with continue and not with an abort, which leaves it to the library
    // to deal with the empty password.
    EXPECT_EQ(fake_.Answers()[0].answer, SQX_ANSWER_CONTINUE);
    // The reply to the library travels back in the step's output path, the field that holds a file
    // path in volume requests.
    EXPECT_EQ(fake_.Answers()[0].outputPath, c.answered);
    // The flag records that the library wanted a password, even when the session could supply it
    // without asking.
    EXPECT_TRUE(session.PasswordRequested());
    // A typed password is kept in the session, where it takes the same place as one set
    // beforehand.
    EXPECT_EQ(session.BackupPassword(), c.answered);
    EXPECT_EQ(prompts.Asked().size(), c.asks ? 1u : 0u);
    if (c.asks) {
      const auto& asked = std::get<PasswordRequest>(prompts.Asked()[0]);
      EXPECT_EQ(asked.caption, "Password ...");
      EXPECT_EQ(asked.label, "Backup password:");
    }
  }
}

// A question gets 2, while the notifications 4 and 99 get 1, so a kind the session has no handling
// for doesn't stop the call. None of the three reaches the progress window.
TEST_F(ArchiveSessionTest, OtherNotificationsAreAnsweredAsTheLibraryExpects) {
  FakeStep question;
  question.notification = SQX_NOTIFY_QUESTION;
  FakeStep unknown;
  unknown.notification = 4;
  FakeStep later;
  later.notification = 99;
  fake_.steps = {question, unknown, later};
  session_->BeginExtract();
  session_->ExtractSelected("C:\\a.cvb");
  std::vector<int> answers;
  for (const FakeAnswer& answer : fake_.Answers())
    answers.push_back(answer.answer);
  EXPECT_EQ(answers, (std::vector<int>{2, 1, 1}));
  EXPECT_TRUE(progress_.events.empty());
}

// Exceptions from the window are treated by where they arise: a failed bar update is swallowed and
// the backup goes on, while a failure in the message pump ends the call with an error.
TEST_F(ArchiveSessionTest, AFailingWindowNeitherStopsNorBreaksTheBackup) {
  struct ThrowingProgress : ArchiveProgress {
    void SetBackupBar(int) override { throw std::runtime_error("window gone"); }
  } throwing;
  session_->SetProgress(&throwing);
  session_->BeginAdd();
  session_->AddFile("C:\\src\\a", "", "C:\\src\\");
  CommitWithProgress({{50}});
  // Index 0 answers the added file and index 1 the progress step, which is where the bar throws.
  EXPECT_EQ(fake_.Answers()[1].answer, SQX_ANSWER_CONTINUE);
  EXPECT_FALSE(session_->ErrorOccurred());

  // What fails in processing the window's messages stops the call as an error, since
  // nothing may unwind through the library.
  struct BrokenLoop : ArchiveProgress {
    void ProcessPendingMessages() override { throw std::runtime_error("broken"); }
  } broken;
  session_->SetProgress(&broken);
  session_->BeginAdd();
  session_->AddFile("C:\\src\\a", "", "C:\\src\\");
  CommitWithProgress({});
  // The pump already runs while the added file is reported, so the very first callback is refused,
  // with no progress step needed.
  EXPECT_EQ(fake_.Answers()[0].answer, SQX_ANSWER_ABORT);
  EXPECT_TRUE(session_->ErrorOccurred());
  // The session reports its own general text; the exception's message, "broken", doesn't appear in
  // it.
  EXPECT_EQ(session_->LastErrorText(), "The archiver failed!");
  EXPECT_FALSE(session_->AbortedByUser());
}

} // namespace
} // namespace corvane::archive
