/*
 * Builds the surroundings the archive tests run a session in: a Windows environment in a temporary
 * folder, message texts, services and a recorder of progress. MakeSession creates the work folder,
 * takes a new bundle from Services and attaches the recorder, whose events a test later picks out
 * by kind. Free space is looked up in the fixture at each call, so a test can still set drive
 * sizes after the session exists.
 */
#include "session_fixture.h"

#include <algorithm>
#include <filesystem>

#include "archive/archive_messages.h"
#include "platform/ini_file.h"

namespace corvane::archive {

std::vector<std::string> RecordingProgress::Of(std::string_view kind) const {
  // The added space ends the kind, so "group" turns "group 25" into "25" but does not match a
  // longer word.
  const std::string prefix = std::string(kind) + " ";
  std::vector<std::string> found;
  for (const std::string& event : events) {
    if (event.starts_with(prefix)) found.push_back(event.substr(prefix.size()));
  }
  return found;
}

MapMessageSource TestMessages() {
  // The engine's keys in the words the shipped English file gives them, so that what the
  // tests expect is what a user reads; the progress prefix is the tests' own, to tell it
  // from the name that follows.
  const platform::IniFile english(std::filesystem::path(CORVANE_LANG_FOLDER) / "English.lng");
  std::map<std::string, std::string, std::less<>> texts;
  for (const std::string_view key : EngineMessageKeys())
    texts.emplace(std::string(key), english.ReadString("Messages", key, "ERROR"));
  // Assignment replaces a text the loop may have stored under this key, where emplace would keep
  // the old one.
  texts["Message36"] = "Working: ";
  return MapMessageSource(std::move(texts));
}

SessionTest::SessionTest()
    : prefix_(temp_.path() / "prefix"), winePrefix_("WINEPREFIX", prefix_.Root().string()),
      prefixRoot_(prefix_.Root()), files_(prefixRoot_) {}

ArchiveSessionServices SessionTest::Services() {
  ArchiveSessionServices services{.files = files_,
                                  .prompts = prompts_,
                                  .messages = messages_,
                                  .volumeSettings = volumes_,
                                  .passwordLabel = "Backup password:",
                                  .freeBytes = {}};
  // The lambda holds this, so the fixture must outlive the session using it.
  services.freeBytes = [this](char drive) -> std::optional<uint64_t> {
    const auto found = freeBytes_.find(drive);
    if (found == freeBytes_.end()) return std::nullopt;
    return found->second;
  };
  return services;
}

std::unique_ptr<ArchiveSession> SessionTest::MakeSession(ArchiverCalls calls,
                                                         std::string workFolder) {
  // Must precede the call below, which moves workFolder away.
  prefix_.MakeFolder(workFolder);
  auto session = std::make_unique<ArchiveSession>(calls, std::move(workFolder), Services());
  session->SetProgress(&progress_);
  return session;
}

std::vector<std::string> SessionTest::FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file()) {
      files.push_back(std::filesystem::relative(it->path(), folder).generic_string());
    }
  }
  // Directory iteration has no fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace corvane::archive
