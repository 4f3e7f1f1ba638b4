#pragma once

// What the crash tests share: the program run against a fixture environment whose
// Thunderbird holds a few megabytes of mail, so that a backup or a restore takes long
// enough to be killed in the middle, and the checks made after a kill.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell/corvane_process.h"
#include "shell/program_fixture.h"

namespace corvane::shell {

class CrashTest : public ProgramTest {
protected:
  using Files = std::map<std::string, std::string>;

  CrashTest();

  // The program's environment variables for the Windows environment at prefixRoot.
  std::map<std::string, std::string> Environment(const std::filesystem::path& prefixRoot) const;

  // The Thunderbird data folder of the environment at prefixRoot, as a host path.
  static std::filesystem::path ThunderbirdHostFolder(const std::filesystem::path& prefixRoot);

  // Writes the fixture's Thunderbird into this test's environment, with mail folders of
  // about `mailBytes` bytes in all, their text made from `variant`, and gives back its
  // files.
  Files WriteMail(size_t mailBytes, int variant);

  // Backs up Thunderbird with the program into a host folder and returns the archive
  // (empty when the backup failed) and how long the program ran.
  std::filesystem::path BackUp(const std::filesystem::path& folder,
                               std::chrono::microseconds* took = nullptr);

  // What a restore test starts from: the fixture's mail written as WriteMail writes it
  // and backed up into the test's "backups" folder. The archive is empty when the backup
  // failed.
  struct BackedUpMail {
    Files files;
    std::filesystem::path archive;
  };
  BackedUpMail BackUpMail(size_t mailBytes, int variant);

  // The command line that restores an archive, with the test's "out" folder as the
  // restore folder (where files go only when a client runs).
  std::vector<std::string> RestoreParameters(const std::filesystem::path& archive) const;

  // Restores an archive with the program into a fresh environment and returns the
  // Thunderbird files it put back.
  Files RestoredFiles(const std::filesystem::path& archive);

  // Names with sizes and a short fingerprint of the contents: what a failed comparison
  // prints instead of megabytes of mail.
  static std::map<std::string, std::string> Summary(const Files& files);

  // True for a name the archiver gives its temporary files: "<name>.part-<32 hex>".
  static bool IsTemporaryName(const std::string& name);

private:
  int freshEnvironments_ = 0;
};

// The restore tests' start: the fixture's Thunderbird with a few megabytes of mail
// (variant 1), backed up. The environment's client files stay as the backup found them.
class RestoreTest : public CrashTest {
protected:
  void SetUp() override;

  BackedUpMail backedUp_;
};

} // namespace corvane::shell
