// The built program's "/t" against archives it wrote and then damaged by hand: a whole
// archive exits 0; a flipped byte in a plain or an encrypted file, or a volume taken away,
// exits 1 and names what is damaged. The option "Verify each backup after writing it"
// checks each archive with the job that wrote it.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "archive/progress.h"
#include "settings/settings_store.h"
#include "shell/backup_job.h"
#include "shell/corvane_process.h"
#include "shell/program_fixture.h"
#include "shell/verify_job.h"
#include "support/archive_damage.h"
#include "support/child_session.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;
using testing::FlipEntryByte;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class VerifyProgramTest : public ProgramTest {
protected:
  VerifyProgramTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  std::map<std::string, std::string> Environment() const {
    return {{"WINEPREFIX", prefixRoot_.string()},
            {"HOME", (temp_.path() / "home").string()},
            {"XDG_CONFIG_HOME", (temp_.path() / "config").string()},
            {"XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()}};
  }

  // Backs up Thunderbird with the program into a host folder; its archive files, volume 1
  // first.
  std::vector<fs::path> BackUp(const fs::path& folder) {
    const CorvaneRun run =
        RunCorvane({"/b", "/c:thunderbird", "/p:" + folder.string()}, Environment());
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    std::vector<fs::path> files;
    for (const std::string& name : NamesIn(folder))
      files.push_back(folder / name);
    return files;
  }

  void StorePassword(const std::string& password) {
    settings::SettingsStore store(
        registry_, platform::SecretProtection(temp_.path() / "config" / "corvane" / "secret.key"),
        settings::SettingsStore::DocumentsFolder(registry_));
    settings::Settings settings;
    (void)store.Load(settings);
    settings.BackupUsePsw = true;
    settings.StoredPassword = password;
    ASSERT_TRUE(store.SaveOptions(settings, settings.BackupMode).ok());
  }
};

TEST_F(VerifyProgramTest, AWholeArchiveExitsZeroAndAFlippedByteIsNamedWithWhatItAffects) {
  const std::vector<fs::path> archives = BackUp(temp_.path() / "backups");
  ASSERT_EQ(archives.size(), 1u);
  const fs::path archive = archives.front();

  const CorvaneRun whole = RunCorvane({"/t", "/f:" + archive.string()}, Environment());
  EXPECT_EQ(whole.exitStatus, 0) << whole.standardError;
  EXPECT_NE(whole.standardError.find("The backup file is whole"), std::string::npos)
      << whole.standardError;

  const struct {
    std::string storedName;
    // What the line of the damaged entry says it affects.
    std::string affects;
  } cases[] = {
      {"Dir3/prefs.js", "affects the folder \"Profiles\\"},
      {"infobak.ini", "so nothing can be restored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedName);
    const fs::path damaged = temp_.path() / "damaged.cvb";
    fs::copy_file(archive, damaged, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(FlipEntryByte(damaged, c.storedName, 2));
    const CorvaneRun run = RunCorvane({"verify", damaged.string()}, Environment());
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    std::string listed = c.storedName;
    std::replace(listed.begin(), listed.end(), '/', '\\');
    const std::size_t line = run.standardError.find("  " + listed);
    ASSERT_NE(line, std::string::npos) << run.standardError;
    const std::string text = run.standardError.substr(line, run.standardError.find('\n', line));
    EXPECT_NE(text.find(c.affects), std::string::npos) << text;
    // Only the damaged file is named.
    EXPECT_EQ(run.standardError.find("Dir5\\INBOX"), std::string::npos) << run.standardError;
  }
}

TEST_F(VerifyProgramTest, AFlippedByteInAnEncryptedFileFailsItsAuthentication) {
  StorePassword("secret");
  const std::vector<fs::path> archives = BackUp(temp_.path() / "backups");
  ASSERT_EQ(archives.size(), 1u);
  // Past the salt and the password verifier, inside the encrypted data.
  ASSERT_TRUE(FlipEntryByte(archives.front(), "Dir3/prefs.js", 20));

  const std::vector<std::string> parameters = {"/t", "/f:" + archives.front().string()};
  const std::map<std::string, std::string> environment = Environment();
  testing::ChildSession session(testing::ChildSession::Terminal::kPseudoTerminal, [&] {
    const CorvaneRun run = RunCorvane(parameters, environment, CorvaneTerminal::kInherited);
    return std::to_string(run.exitStatus) + "\n" + run.standardError;
  });
  ASSERT_TRUE(session.WaitForOutput("Backup password:")) << session.Output();
  session.Type("secret\r");
  const std::optional<std::string> result = session.Result();
  ASSERT_TRUE(result.has_value()) << session.Output();
  const std::string shown = session.Output();
  EXPECT_TRUE(result->starts_with("1\n")) << *result << shown;
  EXPECT_NE(result->find("Dir3\\prefs.js"), std::string::npos) << *result;
  EXPECT_EQ(result->find("Dir3\\abook.sqlite"), std::string::npos) << *result;
  // The password is asked once, for the test and the manifests alike.
  EXPECT_EQ(shown.find("Backup password:"), shown.rfind("Backup password:")) << shown;
}

TEST_F(VerifyProgramTest, AMissingVolumeIsNamedAndTheWholeSetPasses) {
  // Floppy-sized volumes, and data that does not compress, so the archive needs three.
  const platform::RegistryKey corvane =
      registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  ASSERT_TRUE(corvane.SetDword("MultipleVolumes", 1).ok());
  ASSERT_TRUE(corvane.SetDword("Volumes", 0).ok());
  {
    std::ofstream noise(prefix_.HostPath(ThunderbirdFolder()) / "noise.bin", std::ios::binary);
    uint32_t state = 12345;
    for (int i = 0; i < 3 * 1024 * 1024; ++i) {
      state = state * 1664525u + 1013904223u;
      noise.put(static_cast<char>(state >> 24));
    }
  }
  const std::vector<fs::path> volumes = BackUp(temp_.path() / "volumes");
  ASSERT_GE(volumes.size(), 3u);
  const CorvaneRun whole = RunCorvane({"/t", "/f:" + volumes.front().string()}, Environment());
  EXPECT_EQ(whole.exitStatus, 0) << whole.standardError;

  fs::remove(volumes[1]);
  const CorvaneRun run = RunCorvane({"verify", volumes.front().string()}, Environment());
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  EXPECT_NE(run.standardError.find("could not be verified"), std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find(volumes[1].filename().string()), std::string::npos)
      << run.standardError;
}

// Damages what the backup has written so far, as a failing disk would: once a megabyte of
// the incompressible noise file has gone to the writer, the first entry is bound to reach
// the file being written beside the archive (a thread of the writer puts it there while
// the backup waits here), and the writer does not read it again.
class DamageWhileWriting : public archive::ArchiveProgress {
public:
  DamageWhileWriting(fs::path folder, fs::path keep)
      : folder_(std::move(folder)), keep_(std::move(keep)) {}
  void SetProgressFigures(const archive::ProgressFigures& figures) override {
    if (!figures.currentFile.ends_with("noise.bin")) return;
    if (!noiseStart_) noiseStart_ = figures.bytesDone;
    if (figures.bytesDone >= *noiseStart_ + (1 << 20)) megabyteGone_ = true;
  }
  void ProcessPendingMessages() override {
    if (damaged_) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      for (const fs::directory_entry& file : fs::directory_iterator(folder_)) {
        if (file.path() != keep_ && file.path().extension() != ".cvb")
          damaged_ = damaged_ || FlipEntryByte(file.path(), {}, 2);
      }
      if (!damaged_ && megabyteGone_)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!damaged_ && megabyteGone_ && std::chrono::steady_clock::now() < deadline);
  }
  bool Damaged() const { return damaged_; }

private:
  fs::path folder_;
  fs::path keep_;
  std::optional<uint64_t> noiseStart_;
  bool megabyteGone_ = false;
  bool damaged_ = false;
};

TEST_F(VerifyProgramTest, ABackupThatFailsItsVerifyFailsAndPrunesNothing) {
  ProgramContext& context = Context();
  prefix_.MakeFolder("C:\\Backups");
  archive::BackupSelection selection;
  selection.ArchivePath = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";
  selection.ClientCode = 11;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}};
  const fs::path archive = prefix_.HostPath(selection.ArchivePath);
  const fs::path earlier = archive.parent_path() / "ThunderbirdBackup 30-12-2008.cvb";
  // A good backup, checked, becomes the earlier archive.
  context.Settings().VerifyAfterBackup = true;
  const JobOutcome good = RunBackupJob(context, selection, std::nullopt);
  ASSERT_EQ(good.state, OutcomeState::kSucceeded) << good.errorText;
  fs::rename(archive, earlier);
  // Data that does not compress, so that the first entries leave the writer's buffers
  // while the backup still runs.
  {
    std::ofstream noise(prefix_.HostPath(ThunderbirdFolder()) / "noise.bin", std::ios::binary);
    uint32_t state = 12345;
    for (int i = 0; i < 3 * 1024 * 1024; ++i) {
      state = state * 1664525u + 1013904223u;
      noise.put(static_cast<char>(state >> 24));
    }
  }

  DamageWhileWriting damage(archive.parent_path(), earlier);
  context.Session().SetProgress(&damage);
  // Keeping one archive would delete the earlier one after a good backup.
  const JobOutcome outcome = RunBackupJob(context, selection, PruneRule{3, 1});
  context.Session().SetProgress(nullptr);
  ASSERT_TRUE(damage.Damaged());
  EXPECT_EQ(outcome.state, OutcomeState::kFailed);
  EXPECT_NE(outcome.errorText.find(context.Text("MessageBackupFailedVerify")), std::string::npos)
      << outcome.errorText;
  EXPECT_TRUE(fs::exists(earlier));
}

// What a verify shows through the progress interface, as a window or a terminal line would.
class FiguresSeen : public archive::ArchiveProgress {
public:
  void SetProgressFigures(const archive::ProgressFigures& figures) override {
    if (files_.empty() || files_.back() != figures.currentFile)
      files_.push_back(figures.currentFile);
    last_ = figures;
  }
  const std::vector<std::string>& Files() const { return files_; }
  const archive::ProgressFigures& Last() const { return last_; }

private:
  std::vector<std::string> files_;
  archive::ProgressFigures last_;
};

TEST_F(VerifyProgramTest, AVerifyShowsEachFileItChecksAmongHowMany) {
  ProgramContext& context = Context();
  prefix_.MakeFolder("C:\\Backups");
  archive::BackupSelection selection;
  selection.ArchivePath = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";
  selection.ClientCode = 11;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}};
  ASSERT_EQ(RunBackupJob(context, selection, std::nullopt).state, OutcomeState::kSucceeded);
  context.Session().ListArchive(selection.ArchivePath);
  const std::vector<std::string> entries = context.Session().ArchiveListing();

  FiguresSeen seen;
  context.Session().SetProgress(&seen);
  EXPECT_TRUE(VerifyArchive(context, selection.ArchivePath).Whole());
  context.Session().SetProgress(nullptr);
  EXPECT_EQ(seen.Files(), entries);
  EXPECT_EQ(seen.Last().filesTotal, entries.size());
}

TEST_F(VerifyProgramTest, AVerifyInTheProgramNamesDamageAndKeepsTheJobsFlags) {
  ProgramContext& context = Context();
  prefix_.MakeFolder("C:\\Backups");
  context.Settings().VerifyAfterBackup = true;
  archive::BackupSelection selection;
  selection.ArchivePath = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";
  selection.ClientCode = 11;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}};
  const JobOutcome good = RunBackupJob(context, selection, std::nullopt);
  EXPECT_EQ(good.state, OutcomeState::kSucceeded) << good.errorText;

  // The archive is damaged between writing and checking, as a failing disk would.
  const fs::path host = prefix_.HostPath(selection.ArchivePath);
  const std::string written = ReadBytes(host);
  ASSERT_TRUE(FlipEntryByte(host, "Dir3/prefs.js", 2));
  const VerifyOutcome verified = VerifyArchive(context, selection.ArchivePath);
  EXPECT_EQ(verified.state, VerifyState::kDamaged);
  ASSERT_EQ(verified.damaged.size(), 1u);
  EXPECT_TRUE(verified.damaged.front().starts_with("Dir3\\prefs.js")) << verified.damaged.front();
  // A verify leaves the session's flags as it found them.
  EXPECT_FALSE(context.Session().ErrorOccurred());
  WriteBytes(host, written);
  EXPECT_TRUE(VerifyArchive(context, selection.ArchivePath).Whole());
}

} // namespace
} // namespace corvane::shell
