#pragma once

// Debian's real Wine as a check on what Corvane writes and reads: one prefix made by
// `wineboot -i` for the whole test program (it takes seconds and hundreds of megabytes,
// so it is made once), cheap copies of it for tests that change it, and a way to run
// Wine's own programs on a prefix with their output in strings.
//
// Wine runs with its home, configuration and temporary folders inside the test's
// temporary folder, with no display, no debug output and no menu or runtime installers.
// Every server a test starts is ended with `wineserver -k` when the prefix is let go, and
// again for every prefix at the end of the program.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace corvane::testing {

struct WineRun {
  // The exit status, or -1 when the command did not end normally (or in time).
  int exitStatus = -1;
  std::string output;
  std::string errors;
};

// The environment every Wine command of the tests runs with, on top of `extra`
// (a value of std::nullopt removes the variable).
using WineEnvironment = std::map<std::string, std::optional<std::string>>;

class RealWine : public ::testing::Environment {
public:
  // The one environment of the test program; made by main().
  static RealWine& Get();

  // Whether Debian's wine, wineboot and wineserver are installed.
  static bool Installed();

  void SetUp() override;
  void TearDown() override;

  // The folder Wine takes as $HOME, $XDG_* and $TMPDIR unless a test says otherwise.
  const std::filesystem::path& Home() const { return home_; }

  // The prefix `wineboot -i` made, with no server running. Tests that change it work on a
  // copy (ClonedPrefix).
  const std::filesystem::path& WinebootPrefix() const { return winebootPrefix_; }

  // Runs a Wine program ("wine", "wineserver", "wineboot") on `prefix`. Output goes
  // through files, since a server Wine leaves running would hold a pipe open.
  WineRun Run(const std::filesystem::path& prefix, const std::vector<std::string>& command,
              const WineEnvironment& extra = {},
              std::chrono::seconds patience = std::chrono::seconds(120));

  // Ends the prefix's server (`wineserver -k`) and waits until it has gone.
  void EndServer(const std::filesystem::path& prefix, const WineEnvironment& extra = {});

private:
  TempFolder temp_;
  std::filesystem::path home_;
  std::filesystem::path winebootPrefix_;
  std::vector<std::filesystem::path> usedPrefixes_;
};

// A copy of the wineboot prefix for one test: the hives and the few files Wine writes
// are copied, the rest (the large system folder) is linked. Its server is ended when the
// object goes away.
class ClonedPrefix {
public:
  explicit ClonedPrefix(const std::filesystem::path& root);
  ClonedPrefix(const ClonedPrefix&) = delete;
  ClonedPrefix& operator=(const ClonedPrefix&) = delete;
  ~ClonedPrefix();

  const std::filesystem::path& Root() const { return root_; }

private:
  std::filesystem::path root_;
};

// Skips the test when Wine is not installed; the CI machine installs it.
#define CORVANE_REQUIRE_WINE()                                                                     \
  do {                                                                                             \
    if (!::corvane::testing::RealWine::Installed()) GTEST_SKIP() << "Wine is not installed";       \
  } while (false)

} // namespace corvane::testing
