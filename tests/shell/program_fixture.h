#pragma once

// A main-program context as the program makes it, over a fresh Windows environment in a
// temporary folder: the real archiver library and language files of the program folder,
// scripted prompts, and windows that the test lists for the running-client guard.
// $WINEPREFIX, $XDG_CONFIG_HOME and $XDG_RUNTIME_DIR point into the temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefix.h"
#include "platform/registry.h"
#include "platform/top_level_windows.h"
#include "shell/program_context.h"
#include "support/hive_builder.h"
#include "support/host_files.h"
#include "support/prefix_files.h"
#include "support/scoped_environment.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::shell {

inline const std::filesystem::path kProgramFolder = CORVANE_PROGRAM_FOLDER;

// Makes a minimal Windows environment at `root`, as the program does on a fresh machine.
void MakeEnvironment(const std::filesystem::path& root, const std::filesystem::path& serverFolder);

// The same, with the fixture writers' view of its files.
testing::PrefixFiles EnvironmentFiles(const std::filesystem::path& root,
                                      const std::filesystem::path& serverFolder);

using testing::FilesBelow;
using testing::NamesIn;

class ProgramTest : public ::testing::Test {
protected:
  ProgramTest();

  // What the program is started with: this fixture's folders, prompts and lists.
  ProgramEnvironment Environment();
  // Makes the context (the creation steps run) with the environment as it is now.
  ProgramContext& Context();
  // The user's application data, "C:\users\<user>\AppData\Roaming".
  std::string AppData() const;
  std::string ThunderbirdFolder() const { return AppData() + "\\Thunderbird"; }
  // Writes a value below HKEY_CURRENT_USER through the registry of the environment.
  platform::Registry& Registry() { return registry_; }

  testing::TempFolder temp_;
  std::filesystem::path prefixRoot_;
  testing::ScopedEnvironment winePrefix_;
  testing::ScopedEnvironment configHome_;
  testing::ScopedEnvironment runtimeFolder_;
  platform::RegistryOptions registryOptions_;
  testing::PrefixFiles prefix_;
  platform::Registry registry_;
  testing::ScriptedPrompts* prompts_ = nullptr;
  std::unique_ptr<testing::ScriptedPrompts> ownPrompts_;
  std::vector<platform::TopLevelWindow> windows_;
  std::vector<platform::ProcessEntry> processes_;
  std::vector<platform::ProcessId> terminated_;
  bool terminateFails_ = false;
  std::filesystem::path programFolder_ = kProgramFolder;
  // Set apart from the program folder, as in an installed layout; empty: the program folder.
  std::filesystem::path dataFolder_;
  std::filesystem::path libraryFolder_;
  std::ostringstream diagnostics_;
  std::string dateText_ = "31-12-2008";
  std::unique_ptr<ProgramContext> context_;
};

} // namespace corvane::shell
