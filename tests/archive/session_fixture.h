#pragma once

// A session as the program makes it, in a fresh Windows environment in a temporary folder
// ($WINEPREFIX points at it, for the archiver library): scripted prompts, a map of texts,
// volume settings the test sets, drives of a size the test chooses, and progress that
// records every figure and caption it is given.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_session.h"
#include "fake_archiver.h"
#include "platform/file_system.h"
#include "platform/prefix.h"
#include "support/prefix_files.h"
#include "support/scoped_environment.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::archive {

class RecordingProgress : public ArchiveProgress {
public:
  // Events as "backup 50", "overall 50", "group 25", "restore 10", "caption <text>".
  std::vector<std::string> events;
  int pumps = 0;
  // Runs on every request to process pending messages, as a click would.
  std::function<void()> onPump;

  void SetBackupBar(int percent) override { Record("backup", percent); }
  void SetWizardOverallBar(int percent) override { Record("overall", percent); }
  void SetWizardGroupBar(int percent) override { Record("group", percent); }
  void SetRestoreBar(int percent) override { Record("restore", percent); }
  void SetWizardGroupCaption(const std::string& caption) override {
    events.push_back("caption " + caption);
  }
  void ProcessPendingMessages() override {
    ++pumps;
    if (onPump) onPump();
  }

  // The events of one kind ("group"), without the kind.
  std::vector<std::string> Of(std::string_view kind) const;

private:
  void Record(const char* kind, int percent) {
    events.push_back(std::string(kind) + " " + std::to_string(percent));
  }
};

// The texts the tests expect: the built-in English ones, the engine's added keys with
// their English wording, and "Working: " for the progress prefix.
MapMessageSource TestMessages();

class SessionTest : public ::testing::Test {
protected:
  SessionTest();

  // A session over the given library calls, with the fixture's services and progress.
  std::unique_ptr<ArchiveSession> MakeSession(ArchiverCalls calls,
                                              std::string workFolder = "C:\\work");
  ArchiveSessionServices Services();

  std::filesystem::path Host(std::string_view windowsPath) const {
    return prefix_.HostPath(windowsPath);
  }
  void WriteFile(std::string_view windowsPath, std::string_view bytes) const {
    prefix_.WriteFile(windowsPath, bytes);
  }
  std::string ReadFile(std::string_view windowsPath) const { return prefix_.ReadFile(windowsPath); }

  // Files below a host folder (relative names with "/", sorted).
  static std::vector<std::string> FilesBelow(const std::filesystem::path& folder);

  testing::TempFolder temp_;
  testing::PrefixFiles prefix_;
  testing::ScopedEnvironment winePrefix_;
  platform::Prefix prefixRoot_;
  platform::FileSystem files_;
  testing::ScriptedPrompts prompts_;
  MapMessageSource messages_ = TestMessages();
  FixedVolumeSettings volumes_;
  RecordingProgress progress_;
  // Free bytes of drives by letter; a drive not named here has an unknown size.
  std::map<char, uint64_t> freeBytes_;
};

// A session over the scripted stand-in for the library.
class ArchiveSessionTest : public SessionTest {
protected:
  ArchiveSessionTest() : session_(MakeSession(fake_.Calls())) {}

  // Commits the rows named so far with one add notification per row, each followed by
  // the progress steps given for it.
  void CommitWithProgress(const std::vector<std::vector<int>>& percentsPerRow) {
    for (std::size_t row = 0; row < session_->FileList().size(); ++row) {
      fake_.steps.push_back(AddStep(session_->FileList()[row].name));
      if (row < percentsPerRow.size()) {
        for (int percent : percentsPerRow[row])
          fake_.steps.push_back(ProgressStep(percent));
      }
    }
    session_->CommitAdd("C:\\backup\\Mail.cvb");
  }

  FakeArchiver fake_;
  std::unique_ptr<ArchiveSession> session_;
};

} // namespace corvane::archive
