/*
 * Builds the surroundings an archive session needs and reads back what it did. The constructor
 * sets up the environment, MakeSession creates the work folder and hands the session the services
 * bundle, and the session then calls back into the fixture's prompts, progress and free-space map.
 * A test can set those up before or after the session is made, but the fixture has to outlive it.
 */
#include "session_fixture.h"

#include <algorithm>

#include "archive/archive_messages.h"

namespace corvane::archive {

std::vector<std::string> RecordingProgress::Of(std::string_view kind) const {
  // The trailing space makes the kind match as a whole word, and cutting at its length leaves only
  // the figure: "group 25" asked for as "group" gives "25".
  const std::string prefix = std::string(kind) + " ";
  std::vector<std::string> found;
  for (const std::string& event : events) {
    if (event.starts_with(prefix)) found.push_back(event.substr(prefix.size()));
  }
  return found;
}

MapMessageSource TestMessages() {
  std::map<std::string, std::string, std::less<>> texts = {
      {"Message14", "Insert next volume! Disk number"},
      {"Message15", "Disk is full. Replace or select other!"},
      {"Message16", "Access denied!"},
      {"Message17", "Drive is write protected!"},
      {"Message33", "Password ..."},
      {"Message36", "Working: "},
  };
  // emplace leaves a key alone that is already there, so the six texts above win over an engine
  // text of the same key.
  for (const MessageText& text : EngineMessageTexts())
    texts.emplace(std::string(text.key), std::string(text.english));
  return MapMessageSource(std::move(texts));
}

// Members are initialised in the order the class declares them: the temporary folder before the
// prefix in it, and prefixRoot_ before files_, which is built from it.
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
  // Looks the drive up at each call, so a test may change freeBytes_ while the session exists. A
  // drive without an entry gives nullopt, which differs from an entry of 0 bytes.
  services.freeBytes = [this](char drive) -> std::optional<uint64_t> {
    const auto found = freeBytes_.find(drive);
    if (found == freeBytes_.end()) return std::nullopt;
    return found->second;
  };
  return services;
}

std::unique_ptr<ArchiveSession> SessionTest::MakeSession(ArchiverCalls calls,
                                                         std::string workFolder) {
  // This has to come first, because the next line moves workFolder away.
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
  // Directory iteration promises no order, so sorting is what lets a test compare the whole list.
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace corvane::archive
