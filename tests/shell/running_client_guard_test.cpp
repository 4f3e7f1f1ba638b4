/*
 * Checks the guard that keeps a job from working on a mail client that is still open. GuardJob
 * refreshes the window list, picks the windows of the executables watched for that client and job,
 * and asks the user about them; it returns true when the job must stop and false when it may go
 * on. GuardTest replaces the windows, the answers and the terminate call with scripted ones, so a
 * test reads the outcome from the questions asked and the ids in terminated_. Further tests cover
 * the window and process lists themselves, and the Wine server, which is listed like a program.
 */
#include "shell/running_client_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "clients/client_codes.h"
#include "shell/program_fixture.h"
#include "support/fake_wine_server.h"
#include "support/scripted_prompts.h"

namespace corvane::shell {
namespace {

using platform::RunningProgramsChoice;
using platform::TopLevelWindow;

// The process name comes before the id in the parameters but after it in the struct, so the braces
// below must keep the struct's order.
TopLevelWindow Window(std::uint64_t handle, std::string title, std::string process,
                      platform::ProcessId id) {
  return {handle, std::move(title), id, std::move(process), true};
}

// The guard over windows the test changes between refreshes: each refresh takes the next
// list of the script, and the last one stays.
class GuardTest : public ::testing::Test {
protected:
  GuardTest()
      : windows_([this]() -> platform::Result<std::vector<TopLevelWindow>> {
          // With lists A, B and C, four refreshes give A, B, C and C. The last list is never
          // popped, because front() on an empty deque is undefined; a test must leave at least one
          // list in lists_, even an empty one.
          if (lists_.size() > 1) {
            std::vector<TopLevelWindow> next = lists_.front();
            lists_.pop_front();
            return next;
          }
          return lists_.front();
        }),
        guard_(
            windows_, prompts_, [] { return std::optional<CaptionSource>(); },
            [this](platform::ProcessId id) -> platform::Status {
              // Recorded before the refusal, so a test also sees attempts on a process that cannot
              // be ended.
              terminated_.push_back(id);
              if (id == kStubborn) return platform::MakeError("access denied");
              return platform::Status::Ok();
            }) {}

  std::vector<std::vector<std::string>> ListedTitles() const {
    std::vector<std::vector<std::string>> listed;
    // std::get throws if the question is of another kind, so this also checks that only running
    // programs were asked about.
    for (const testing::AskedQuestion& question : prompts_.Asked())
      listed.push_back(std::get<platform::RunningProgramsRequest>(question).windowTitles);
    return listed;
  }

  static constexpr platform::ProcessId kStubborn = 666;
  // One list without windows: a test that sets nothing sees no client running.
  std::deque<std::vector<TopLevelWindow>> lists_ = {{}};
  TWinList windows_;
  testing::ScriptedPrompts prompts_;
  std::vector<platform::ProcessId> terminated_;
  // Declared last because it is built on windows_ and prompts_, which must exist before it and go
  // after it.
  RunningClientGuard guard_;
};

TEST_F(GuardTest, OkLooksAgainUntilTheWindowsAreGone) {
  const TopLevelWindow inbox = Window(1, "Inbox - Outlook", "OUTLOOK.EXE", 10);
  const TopLevelWindow reminder = Window(2, "Reminder", "outlook.exe", 10);
  const TopLevelWindow mci = Window(3, "MCI command handling window", "outlook.exe", 10);
  const TopLevelWindow editor = Window(4, "Notes", "notepad.exe", 11);
  // Three looks, two questions: the first lists inbox and reminder, the second only reminder, and
  // the third finds just the editor, so the job goes on. The MCI window belongs to Outlook's
  // process but is never listed, and "OUTLOOK.EXE" matches as well as "outlook.exe", so case does
  // not count.
  lists_ = {{inbox, reminder, mci, editor}, {reminder, mci, editor}, {editor}};
  prompts_.AnswerRunningPrograms(RunningProgramsChoice::kCheckAgain)
      .AnswerRunningPrograms(RunningProgramsChoice::kCheckAgain);

  EXPECT_FALSE(guard_.GuardJob(clients::kOutlook, JobKind::kBackup, "OsWinXP"));
  const std::vector<std::vector<std::string>> expected = {{"Inbox - Outlook", "Reminder"},
                                                          {"Reminder"}};
  EXPECT_EQ(ListedTitles(), expected);
  EXPECT_TRUE(terminated_.empty());
}

TEST_F(GuardTest, CancelStopsTheJob) {
  lists_ = {{Window(1, "Thunderbird", "thunderbird.exe", 10)}};
  prompts_.AnswerRunningPrograms(RunningProgramsChoice::kCancel);
  // True means the job is cancelled, not that the guard succeeded.
  EXPECT_TRUE(guard_.GuardJob(clients::kThunderbird, JobKind::kRestore, "OsWinXP"));
}

TEST_F(GuardTest, CloseAllTerminatesEachListedWindowAndSkipsWhatCannotBeEnded) {
  // Ids 666 and 12 belong to The Bat! and are both tried, in list order; 13 is another program's
  // and must be left alone. The list never changes, so the guard returns false although both
  // windows still show.
  lists_ = {{Window(1, "Inbox", "thebat.exe", kStubborn), Window(2, "Editor", "thebat.exe", 12),
             Window(3, "Other", "notepad.exe", 13)}};
  prompts_.AnswerRunningPrograms(RunningProgramsChoice::kCloseAll);
  // A process that cannot be ended is passed over, and the job goes on all the same.
  EXPECT_FALSE(guard_.GuardJob(clients::kTheBat, JobKind::kRestore, "OsWinXP"));
  EXPECT_EQ(terminated_, (std::vector<platform::ProcessId>{kStubborn, 12}));
}

TEST_F(GuardTest, WatchedNamesDependOnClientAndJob) {
  // The Bat! is backed up without a look, but restored only once it is closed.
  lists_ = {{Window(1, "The Bat!", "thebat.exe", 10)}};
  EXPECT_FALSE(guard_.GuardJob(clients::kTheBat, JobKind::kBackup, "OsWinXP"));
  EXPECT_TRUE(prompts_.Asked().empty());

  // IncrediMail's restore checks four names; only the one that runs is asked about.
  lists_ = {{Window(2, "IncrediMail", "ImApp.exe", 11)}};
  prompts_.AnswerRunningPrograms(RunningProgramsChoice::kCancel);
  EXPECT_TRUE(guard_.GuardJob(clients::kIncrediMail, JobKind::kRestore, "OsWinXP"));
  EXPECT_EQ(ListedTitles(), (std::vector<std::vector<std::string>>{{"IncrediMail"}}));

  using Names = std::vector<std::string>;
  // The client code alone does not settle the name: on Vista the code for Outlook Express stands
  // for Windows Mail, hence the third argument.
  EXPECT_EQ(WatchedExecutables(clients::kOutlookExpress, JobKind::kBackup, "OsWinVista"),
            Names{"WinMail.exe"});
  EXPECT_EQ(WatchedExecutables(clients::kNetscape4, JobKind::kBackup, "OsWinXP"),
            Names{"netscape.exe"});
  // An empty list means that nothing is watched, so no window of this client holds up its backup.
  EXPECT_EQ(WatchedExecutables(clients::kNetscape6, JobKind::kBackup, "OsWinXP"), Names{});
  EXPECT_EQ(WatchedExecutables(clients::kPocoMail4, JobKind::kRestore, "OsWinXP"),
            Names{"poco.exe"});
  EXPECT_EQ(WatchedExecutables(clients::kOpera9, JobKind::kRestore, "OsWinXP"), Names{"opera.exe"});
  EXPECT_EQ(WatchedExecutables(clients::kThunderbird, JobKind::kBackup, "OsWinXP"),
            Names{"thunderbird.exe"});
}

TEST(WindowListTest, KeepsTheListWhenTheSourceFailsAndCapsIt) {
  int call = 0;
  TWinList windows([&]() -> platform::Result<std::vector<TopLevelWindow>> {
    // Only the second refresh fails. The size checked after it must come from the first one, since
    // a failed look must not be taken for an empty screen.
    if (++call == 2) return platform::MakeError("no display");
    std::vector<TopLevelWindow> many;
    // The source offers 300 windows, one of them untitled, and the list must stop at
    // kMaximumWindows.
    for (std::uint64_t handle = 1; handle <= 300; ++handle)
      many.push_back(Window(handle, handle == 5 ? "" : "w", "x.exe", 1));
    return many;
  });
  windows.Refresh();
  EXPECT_EQ(windows.WindowList().size(), TWinList::kMaximumWindows);
  windows.Refresh();
  EXPECT_EQ(windows.WindowList().size(), TWinList::kMaximumWindows);

  TProcList processes([]() -> platform::Result<std::vector<platform::ProcessEntry>> {
    return std::vector<platform::ProcessEntry>{{"wendle", 3, 1, ""},
                                               {"Wendle.exe", 4, 1, ""},
                                               {"bash", 5, 1, ""},
                                               {"Wendle.exe", 6, 1, ""}};
  });
  processes.Refresh();
  // One entry per name, the first process of it.
  std::vector<std::pair<std::string, platform::ProcessId>> listed;
  for (const platform::ProcessEntry& entry : processes.ProcessList())
    listed.emplace_back(entry.name, entry.id);
  // Sorted here so that the test does not depend on the list's own order. Capitals sort before
  // small letters, which puts "Wendle.exe" first; "wendle" stays a separate entry because the
  // names differ.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, platform::ProcessId>>{
                        {"Wendle.exe", 4}, {"bash", 5}, {"wendle", 3}}));
}

// The Bat! has no watched program for a backup, and windows_ is empty, so each question can only
// be about Wine. Every case gets its own prompts and guard, which keeps answers and the
// ClosedAll() state from carrying over.
TEST_F(GuardTest, WineIsListedAfterTheClientAndCloseAllEndsIt) {
  struct Case {
    const char* name;
    std::vector<RunningProgramsChoice> answers;
    WineCheck check;
    bool cancelled;
    int ends;
    // How often Wine is listed.
    std::size_t asked;
  };
  const Case cases[] = {
      {"close all", {RunningProgramsChoice::kCloseAll}, WineCheck::kAsk, false, 1, 1},
      {"cancel", {RunningProgramsChoice::kCancel}, WineCheck::kAsk, true, 0, 1},
      // Wine that outlives "Close all" is listed again, not taken as gone.
      {"stubborn",
       {RunningProgramsChoice::kCloseAll, RunningProgramsChoice::kCancel},
       WineCheck::kAsk,
       true,
       1,
       2},
      {"left to the job", {}, WineCheck::kLeaveToJob, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool running = true;
    int ends = 0;
    // Only the case with two answers needs Wine to survive the first attempt, so the number of
    // answers decides it.
    const bool stubborn = c.answers.size() > 1;
    testing::ScriptedPrompts prompts;
    for (const RunningProgramsChoice answer : c.answers)
      prompts.AnswerRunningPrograms(answer);
    RunningClientGuard guard(
        windows_, prompts, [] { return std::optional<CaptionSource>(); },
        [](platform::ProcessId) { return platform::Status::Ok(); },
        WineWatch{"Wine (/home/bob/.wine)", [&] { return running; },
                  [&] {
                    ++ends;
                    // In "close all" this turns running false and the guard goes on after one
                    // question. In "stubborn" it stays true, so Wine is listed a second time and
                    // the second answer cancels.
                    running = stubborn;
                    return platform::Status::Ok();
                  }});
    EXPECT_EQ(guard.GuardJob(clients::kTheBat, JobKind::kBackup, "OsWinXP", c.check), c.cancelled);
    EXPECT_EQ(ends, c.ends);
    // Ending Wine is not enough: "stubborn" has one end but was cancelled, so ClosedAll() is
    // false. It is also false when the check is left to the job, as nothing was closed.
    EXPECT_EQ(guard.ClosedAll(), !c.cancelled && c.ends > 0);
    ASSERT_EQ(prompts.Asked().size(), c.asked);
    for (const testing::AskedQuestion& question : prompts.Asked()) {
      EXPECT_EQ(std::get<platform::RunningProgramsRequest>(question).windowTitles,
                std::vector<std::string>{"Wine (/home/bob/.wine)"});
    }
  }
}

// The program's own guard watches the environment's Wine server wherever it works.
class ProgramGuardTest : public ProgramTest {};

TEST_F(ProgramGuardTest, ListsTheEnvironmentsWineAndCloseAllEndsTheServer) {
  ProgramContext& context = Context();
  testing::FakeWineServer wine(prefixRoot_, testing::FakeWineServer::Elsewhere{temp_.path() / "t"});
  ASSERT_TRUE(context.Registry().WineRunning());
  prompts_->AnswerRunningPrograms(RunningProgramsChoice::kCloseAll);
  // The fixture's window list is empty, so the one question asked comes from the Wine server
  // alone.
  EXPECT_FALSE(context.Guard().GuardJob(clients::kThunderbird, JobKind::kRestore, "OsWinXP"));
  ASSERT_EQ(prompts_->Asked().size(), 1u);
  EXPECT_EQ(std::get<platform::RunningProgramsRequest>(prompts_->Asked().front()).windowTitles,
            std::vector<std::string>{"Wine (" + prefixRoot_.string() + ")"});
  // Here "Close all" has to reach the server itself: it must end, and the registry must then no
  // longer see Wine running.
  EXPECT_TRUE(wine.EndsSoon());
  EXPECT_FALSE(context.Registry().WineRunning());
}

} // namespace
} // namespace corvane::shell
