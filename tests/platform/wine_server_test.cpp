#include "platform/wine_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fake_wine_server.h"
#include "support/hive_builder.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::FakeWineServer;

class WineServerTest : public ::testing::Test {
protected:
  WineServerTest() {
    std::filesystem::create_directories(prefixRoot_);
    std::filesystem::create_directories(otherPrefix_);
  }

  testing::TempFolder temp_;
  std::filesystem::path prefixRoot_ = temp_.path() / "prefix";
  std::filesystem::path otherPrefix_ = temp_.path() / "other-prefix";
  // Where this test's Wine would keep its lock; the servers below are all elsewhere.
  WineServerFolders folders_ = testing::IsolatedRegistryOptions(temp_.path()).wineServer;
};

TEST_F(WineServerTest, ServerStartedWithAnotherTemporaryFolderIsFoundByItsProcess) {
  struct Case {
    const char* processName;
    bool otherPrefix;
    bool found;
  };
  const Case cases[] = {
      {"wineserver64", false, true},
      {"/usr/lib/wine/wineserver", false, true},
      // A process that merely works in the folder is no server.
      {"sleep", false, false},
      // A server of another prefix works in a folder with another name.
      {"wineserver64", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.processName) + (c.otherPrefix ? " of another prefix" : ""));
    FakeWineServer server(
        c.otherPrefix ? otherPrefix_ : prefixRoot_,
        FakeWineServer::Elsewhere{temp_.path() / "wine-tmp-elsewhere", c.processName});
    ASSERT_TRUE(server.locked());
    const std::optional<RunningWineServer> found = FindWineServer(prefixRoot_, folders_);
    EXPECT_EQ(found.has_value(), c.found);
    if (found && c.found) {
      EXPECT_EQ(found->folder, server.folder());
      EXPECT_GT(found->processId, 0);
    }
    server.Stop();
    EXPECT_FALSE(WineServerRunning(prefixRoot_, folders_));
  }
}

TEST_F(WineServerTest, EndingWineSignalsTheServerAndWaitsForItsEnd) {
  EXPECT_TRUE(EndWineServer(prefixRoot_, folders_, std::chrono::milliseconds(10)).ok());

  // One server found by its lock where Wine keeps it, one only by its process.
  FakeWineServer locked(prefixRoot_, testing::IsolatedRegistryOptions(temp_.path()));
  ASSERT_TRUE(WineServerRunning(prefixRoot_, folders_));
  EXPECT_TRUE(EndWineServer(prefixRoot_, folders_, std::chrono::seconds(5)).ok());
  EXPECT_TRUE(locked.EndsSoon());
  EXPECT_FALSE(WineServerRunning(prefixRoot_, folders_));

  FakeWineServer elsewhere(prefixRoot_, FakeWineServer::Elsewhere{temp_.path() / "elsewhere"});
  ASSERT_TRUE(WineServerRunning(prefixRoot_, folders_));
  EXPECT_TRUE(EndWineServer(prefixRoot_, folders_, std::chrono::seconds(5)).ok());
  EXPECT_TRUE(elsewhere.EndsSoon());
}

TEST_F(WineServerTest, ServerProgramIsRunWithThePrefixAndTheServersTemporaryFolder) {
  // Debian's "wineserver -k" finds the server only below the temporary folder it was
  // started with. This stand-in records how it was run and then ends the server.
  const std::filesystem::path serverTemp = temp_.path() / "server-tmp";
  FakeWineServer server(prefixRoot_, FakeWineServer::Elsewhere{serverTemp});
  const std::filesystem::path record = temp_.path() / "record";
  const std::filesystem::path program = temp_.path() / "bin" / "wineserver";
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\necho \"$1 $WINEPREFIX $TMPDIR\" > '" << record.string()
                         << "'\nkill " << server.pid() << "\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  folders_.serverProgram = program;

  EXPECT_TRUE(EndWineServer(prefixRoot_, folders_, std::chrono::seconds(10)).ok());
  EXPECT_TRUE(server.EndsSoon());
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  // The fake keeps its folder below "<temp>/wine-fake", as Debian's Wine does below TMPDIR.
  EXPECT_EQ(text.str(), "-k " + prefixRoot_.string() + " " + serverTemp.string() + "\n");
}

} // namespace
} // namespace corvane::platform
