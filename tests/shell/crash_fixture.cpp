/*
 * Drives the program from outside and reads back what it leaves on disk. WriteMail fills the
 * test's own environment with generated mail, BackUp turns that into an archive, and RestoredFiles
 * unpacks an archive into an environment of its own, so one test can restore repeatedly without
 * touching prefixRoot_. Each step returns a map from name to contents or a path, and tests compare
 * the maps through Summary. The mail must be written before BackUp runs, an order that BackUpMail
 * keeps.
 */
#include "shell/crash_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/prefix.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMailFolder = "Profiles/k3x9.default/Mail/Local Folders/";
constexpr int kLargeMailFolders = 4;

// Mail-like text that compresses about as well as real mail: headers and lines of words
// drawn from a small vocabulary, with numbers that differ from message to message.
std::string MailText(size_t bytes, uint64_t seed) {
  static constexpr const char* kWords[] = {
      "invoice", "meeting", "tomorrow", "attached", "please", "regards", "project",
      "the",     "and",     "budget",   "report",   "draft",  "review",  "Monday",
      "thanks",  "office",  "schedule", "call",     "notes",  "team",    "update"};
  // The seed alone decides the text, so a later call with the same arguments rebuilds the same
  // mail and tests can compare contents without storing them elsewhere.
  std::mt19937_64 random(seed);
  std::string text;
  text.reserve(bytes + 200);
  // The size is checked between messages only, so the text ends with a whole message and may run
  // past `bytes` by up to one message; 0 gives an empty text.
  for (uint64_t message = 0; text.size() < bytes; ++message) {
    text += "From - Mon Jan 02 10:00:00 2023\nMessage-ID: <" + std::to_string(random()) +
            "@example.org>\nSubject: " + kWords[random() % std::size(kWords)] + " " +
            std::to_string(message) + "\n\n";
    for (int line = 0; line < 20; ++line) {
      for (int word = 0; word < 10; ++word) {
        text += kWords[random() % std::size(kWords)];
        text += word == 9 ? '\n' : ' ';
      }
    }
    text += "\n";
  }
  return text;
}

} // namespace

CrashTest::CrashTest() = default;

std::map<std::string, std::string> CrashTest::Environment(const fs::path& prefixRoot) const {
  // Only WINEPREFIX follows prefixRoot. The other three folders are shared by the environments of
  // one test and lie in its temporary folder, away from the user's own settings.
  return {{"WINEPREFIX", prefixRoot.string()},
          {"HOME", (temp_.path() / "home").string()},
          {"XDG_CONFIG_HOME", (temp_.path() / "config").string()},
          {"XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()}};
}

fs::path CrashTest::ThunderbirdHostFolder(const fs::path& prefixRoot) {
  return prefixRoot / "drive_c" / "users" / platform::Prefix(prefixRoot).UserName() / "AppData" /
         "Roaming" / "Thunderbird";
}

CrashTest::Files CrashTest::WriteMail(size_t mailBytes, int variant) {
  const testing::PrefixFiles& files = prefix_;
  testing::WriteThunderbird(files, ThunderbirdFolder());
  // Folders of unlike sizes, and a text that differs between variants at every length,
  // so that a file cut short or mixed from two variants is told from both.
  for (int i = 0; i < kLargeMailFolders; ++i) {
    // The sizes grow as 1:2:3:4 and add up to about mailBytes: 6 MiB with variant 0 gives 629145,
    // 1258291, 1887436 and 2516582 bytes. A variant's 4099 extra bytes exceed one message, so
    // rounding up to whole messages cannot make two variants equally long.
    const size_t bytes = mailBytes / kLargeMailFolders * (i + 1) * 2 / (kLargeMailFolders + 1) +
                         static_cast<size_t>(variant) * 4099;
    files.WriteFile(ThunderbirdFolder() + "\\" +
                        std::string(kMailFolder.substr(0, kMailFolder.size() - 1)) + "\\Large" +
                        std::to_string(i),
                    MailText(bytes, static_cast<uint64_t>(variant) * 1000 + i));
  }
  return FilesBelow(ThunderbirdHostFolder(prefixRoot_));
}

fs::path CrashTest::BackUp(const fs::path& folder, std::chrono::microseconds* took) {
  const auto start = std::chrono::steady_clock::now();
  const CorvaneRun run =
      RunCorvane({"/b", "/c:thunderbird", "/p:" + folder.string()}, Environment(prefixRoot_));
  // The time is stored before the exit status is checked, so a failed run is timed too.
  if (took != nullptr) {
    *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                  start);
  }
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // Leftovers named "x.cvb.part-..." do not end in ".cvb" and are passed over.
  for (const std::string& name : NamesIn(folder)) {
    if (name.ends_with(".cvb")) return folder / name;
  }
  ADD_FAILURE() << "no archive in " << folder;
  return {};
}

CrashTest::BackedUpMail CrashTest::BackUpMail(size_t mailBytes, int variant) {
  BackedUpMail backedUp;
  backedUp.files = WriteMail(mailBytes, variant);
  backedUp.archive = BackUp(temp_.path() / "backups");
  return backedUp;
}

void RestoreTest::SetUp() {
  // Variant 1 leaves variant 0 free for a test that needs older, different mail in place.
  backedUp_ = BackUpMail(6 << 20, 1);
  ASSERT_FALSE(backedUp_.archive.empty());
}

std::vector<std::string> CrashTest::RestoreParameters(const fs::path& archive) const {
  return {"/r", "/f:" + archive.string(), "/p:" + (temp_.path() / "out").string()};
}

CrashTest::Files CrashTest::RestoredFiles(const fs::path& archive) {
  // The counter gives each call its own folder, so files from an earlier restore cannot pass for
  // files of this one.
  const fs::path fresh = temp_.path() / ("fresh" + std::to_string(++freshEnvironments_));
  const CorvaneRun run = RunCorvane(
      {"/r", "/f:" + archive.string(), "/p:" + (fresh.string() + "-folder")}, Environment(fresh));
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  Files restored = FilesBelow(ThunderbirdHostFolder(fresh));
  std::error_code ignored;
  fs::remove_all(fresh, ignored);
  return restored;
}

std::map<std::string, std::string> CrashTest::Summary(const Files& files) {
  std::map<std::string, std::string> summary;
  for (const auto& [name, contents] : files) {
    // std::hash is only dependable within one process, so compare summaries made in the same test
    // run.
    summary[name] = std::to_string(contents.size()) + " bytes, hash " +
                    std::to_string(std::hash<std::string>()(contents));
  }
  return summary;
}

bool CrashTest::IsTemporaryName(const std::string& name) {
  const size_t mark = name.rfind(".part-");
  if (mark == std::string::npos) return false;
  // The 6 is the length of ".part-". A token of 31 digits, or one with capital letters, is not a
  // temporary name.
  const std::string token = name.substr(mark + 6);
  return token.size() == 32 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace corvane::shell
