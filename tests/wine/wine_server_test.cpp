// A real Wine server started with a temporary folder other than Corvane's: Corvane must
// still see it, refuse to write the registry and to restore underneath it, note it on a
// backup, and end it the way "wineserver -k" does, with the hives written.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "corvane_process.h"
#include "platform/prefix.h"
#include "platform/registry.h"
#include "platform/wine_server.h"
#include "support/prefix_files.h"
#include "support/thunderbird_fixture.h"
#include "wine/real_wine.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

std::string HiveText(const fs::path& prefixRoot) {
  std::ifstream in(prefixRoot / "user.reg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ends the server with the temporary folder it was started with, whatever the test did.
struct ServerEnder {
  fs::path prefix;
  WineEnvironment environment;
  ~ServerEnder() { RealWine::Get().EndServer(prefix, environment); }
};

TEST(WineServer, ServerOfAnotherTemporaryFolderStopsWritesAndRestoresAndIsEnded) {
  CORVANE_REQUIRE_WINE();
  TempFolder temp;
  ClonedPrefix prefix(temp.path() / "prefix");
  // The fixture writer makes the drive links itself; the copy has Wine's, which are the same.
  fs::remove(prefix.Root() / "dosdevices" / "c:");
  fs::remove(prefix.Root() / "dosdevices" / "z:");
  const PrefixFiles files(prefix.Root());
  WriteThunderbird(files, "C:\\users\\" + platform::Prefix(prefix.Root()).UserName() +
                              "\\AppData\\Roaming\\Thunderbird");
  fs::create_directories(temp.path() / "corvane-tmp");
  fs::create_directories(temp.path() / "wine-tmp");
  const std::map<std::string, std::string> corvane = {
      {"WINEPREFIX", prefix.Root().string()},
      {"HOME", (temp.path() / "home").string()},
      {"XDG_CONFIG_HOME", (temp.path() / "config").string()},
      {"XDG_RUNTIME_DIR", (temp.path() / "runtime").string()},
      {"TMPDIR", (temp.path() / "corvane-tmp").string()},
      {"CORVANE_WINE_WAIT_MS", "500"}};
  const shell::CorvaneRun first = shell::RunCorvane(
      {"/b", "/c:thunderbird", "/p:" + (temp.path() / "backups").string()}, corvane);
  ASSERT_EQ(first.exitStatus, 0) << first.standardError;
  fs::path archive;
  for (const auto& entry : fs::directory_iterator(temp.path() / "backups"))
    archive = entry.path();

  const WineEnvironment wine = {{"TMPDIR", (temp.path() / "wine-tmp").string()}};
  const ServerEnder ender{prefix.Root(), wine};
  ASSERT_EQ(RealWine::Get().Run(prefix.Root(), {"wineserver", "-p"}, wine).exitStatus, 0);
  const WineRun added = RealWine::Get().Run(
      prefix.Root(),
      {"wine", "reg", "add", "HKCU\\Software\\Oracle", "/v", "Live", "/d", "held", "/f"}, wine);
  ASSERT_EQ(added.exitStatus, 0) << added.errors;
  const std::string before = HiveText(prefix.Root());
  ASSERT_EQ(before.find("\"Live\"=\"held\""), std::string::npos) << "saved too early";

  platform::Registry registry{platform::Prefix(prefix.Root())};
  EXPECT_TRUE(registry.WineRunning());
  const platform::RegistryKey key =
      registry.Key(platform::RootKey::kCurrentUser, "Software\\Corvane Oracle");
  EXPECT_FALSE(key.SetDword("Refused", 1).ok());

  const shell::CorvaneRun restore = shell::RunCorvane(
      {"/r", "/f:" + archive.string(), "/p:" + (temp.path() / "out").string()}, corvane);
  EXPECT_EQ(restore.exitStatus, 1) << restore.standardError;
  EXPECT_NE(restore.standardError.find("Wine is running"), std::string::npos)
      << restore.standardError;
  const shell::CorvaneRun backup = shell::RunCorvane(
      {"/b", "/c:thunderbird", "/p:" + (temp.path() / "while-wine").string()}, corvane);
  EXPECT_EQ(backup.exitStatus, 0) << backup.standardError;
  EXPECT_NE(backup.standardError.find("may be missing"), std::string::npos) << backup.standardError;
  EXPECT_EQ(HiveText(prefix.Root()), before);

  // Ended as "Close all" ends it, from Corvane's own temporary folder: the server writes
  // what it held, and then the registry takes writes again.
  EXPECT_TRUE(platform::EndWineServer(prefix.Root(), platform::WineServerFolders::Default(),
                                      std::chrono::seconds(30))
                  .ok());
  EXPECT_FALSE(registry.WineRunning());
  EXPECT_NE(HiveText(prefix.Root()).find("\"Live\"=\"held\""), std::string::npos);
  EXPECT_TRUE(key.SetDword("Accepted", 1).ok());
}

} // namespace
} // namespace corvane::testing
