/*
 * Takes process snapshots and checks the name, path and parent id reported for each process looked
 * up, first from a made-up folder and then from the running system. For the made-up one, a test
 * describes processes as structs, AddProcess turns them into the small files the kernel would
 * show, and TakeProcessSnapshot reads that folder. The later tests start real children and take a
 * snapshot without an argument. In both, entries are looked up by process id, so the checks do not
 * depend on what else is running.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "support/temp_folder.h"
#include "support/test_processes.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// The result points into the vector passed in, so the snapshot must outlive it. An id that is not
// listed gives null, which the tests rule out before they read the entry.
const ProcessEntry* Find(const std::vector<ProcessEntry>& entries, ProcessId id) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [id](const ProcessEntry& entry) { return entry.id == id; });
  return found == entries.end() ? nullptr : &*found;
}

// One process in a folder laid out like /proc.
struct FakeProcess {
  ProcessId id;
  // Goes unescaped between the parentheses of the stat line, so it may itself hold blanks and
  // parentheses.
  std::string comm;
  std::string commandLine; // elements separated by '\0'
  // When unset, no exe link is made, and the reader has to manage without an executable path.
  std::optional<std::string> executable;
  char state = 'S';
  unsigned long flags = 0x400000;
  ProcessId parentId = 1;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The unnamed stream is closed at the end of the statement, so the bytes are on file before the
  // next step. Writing a std::string keeps its zero bytes, which the command lines need.
  std::ofstream(path, std::ios::binary) << bytes;
}

void AddProcess(const fs::path& proc, const FakeProcess& process) {
  const fs::path folder = proc / std::to_string(process.id);
  fs::create_directories(folder);
  // Process 900 below becomes "900 (sleep) S 42 1 1 0 -1 4194304 ...": the parent is the fourth
  // field and the flags, in decimal, are the ninth.
  WriteFile(folder / "stat", std::to_string(process.id) + " (" + process.comm + ") " +
                                 process.state + " " + std::to_string(process.parentId) +
                                 " 1 1 0 -1 " + std::to_string(process.flags) +
                                 " 0 0 0 0 0 0 0 0 20 0 1 0 4242 1000 10\n");
  WriteFile(folder / "cmdline", process.commandLine);
  // The link target need not exist here. It is plain text to the reader, which lets a case end it
  // in " (deleted)" as the kernel does.
  if (process.executable) fs::create_symlink(*process.executable, folder / "exe");
}

using namespace std::string_literals;

TEST(ProcessSnapshotTest, NamesProcessesTheWayWindowsListsShowThem) {
  testing::TempFolder proc;
  // The s suffix on the command lines keeps the zero bytes between arguments; a plain literal
  // would end at the first one.
  const struct {
    FakeProcess process;
    const char* name;
    const char* path;
  } cases[] = {
      {{100, "bash", "bash\0-c\0true\0"s, "/usr/bin/bash"}, "bash", "/usr/bin/bash"},
      // Wine shows the Windows command line; the loader is the executable.
      {{101, "msimn.exe", "C:\\Program Files\\Outlook Express\\msimn.exe\0"s,
        "/usr/lib/wine/wine64-preloader"},
       "msimn.exe",
       "C:\\Program Files\\Outlook Express\\msimn.exe"},
      {{102, "winedevice.exe", "c:/windows/system32/winedevice.exe\0"s,
        "/usr/lib/wine/wine64-preloader"},
       "winedevice.exe",
       "c:/windows/system32/winedevice.exe"},
      // Just started through the loader, before the program renamed itself.
      {{103, "wine64", "wine64\0notepad.exe\0"s, "/usr/bin/wine64"}, "notepad.exe", "notepad.exe"},
      {{104, "thebat.exe", "\"C:\\Program Files\\The Bat!\\thebat.exe\"\0/nologo\0"s,
        "/usr/bin/wine"},
       "thebat.exe",
       "C:\\Program Files\\The Bat!\\thebat.exe"},
      // Our own programs, also after their file was replaced by a rebuild.
      {{105, "wendle", "/opt/corvane/wendle\0"s, "/opt/corvane/wendle"},
       "Wendle.exe",
       "/opt/corvane/wendle"},
      {{106, "corvane", "./corvane\0/auto\0"s, "/opt/corvane/corvane (deleted)"},
       "Corvane.exe",
       "/opt/corvane/corvane"},
      // Another user's process: the executable cannot be read, the kernel's name can.
      {{107, "cron", "/usr/sbin/cron\0-f\0"s, std::nullopt}, "cron", ""},
      {{108, "weird) (name", "x\0"s, "/usr/bin/weird"}, "weird", "/usr/bin/weird"},
  };
  for (const auto& c : cases)
    AddProcess(proc.path(), c.process);

  auto snapshot = TakeProcessSnapshot(proc.path());
  ASSERT_TRUE(snapshot.ok()) << snapshot.message();
  for (const auto& c : cases) {
    const ProcessEntry* entry = Find(*snapshot, c.process.id);
    ASSERT_NE(entry, nullptr) << c.process.id;
    EXPECT_EQ(entry->name, c.name) << c.process.id;
    EXPECT_EQ(entry->path, c.path) << c.process.id;
    // For 108 the line reads "108 (weird) (name) S 1 ...". Counting fields from the first closing
    // parenthesis would put "S" where the parent belongs, so the name has to end at the last one.
    EXPECT_EQ(entry->parentId, 1) << c.process.id;
  }
}

TEST(ProcessSnapshotTest, LeavesOutWhatRunsNoProgramAndKeepsIdOrder) {
  testing::TempFolder proc;
  // Added out of order on purpose: 900 comes before 8, yet 8 must be first in the result. Parent
  // 42 differs from the default 1, so a value that was really read can be told from a fixed one.
  AddProcess(proc.path(), {900, "sleep", "sleep\0"s, "/usr/bin/sleep", 'S', 0x400000, 42});
  // Unlike cron in the test above, this process and the next have an empty command line as well as
  // no executable, and both must be left out.
  AddProcess(proc.path(), {12, "kworker/0:1", "", std::nullopt, 'I', 0x04208060, 2});
  AddProcess(proc.path(), {13, "defunct", "", std::nullopt, 'Z'});
  AddProcess(proc.path(), {8, "init", "/sbin/init\0"s, "/usr/lib/systemd/systemd"});
  fs::create_directories(proc.path() / "77"); // ended while the list was taken
  fs::create_directories(proc.path() / "self");
  WriteFile(proc.path() / "uptime", "1.0 1.0\n");

  auto snapshot = TakeProcessSnapshot(proc.path());
  ASSERT_TRUE(snapshot.ok()) << snapshot.message();
  ASSERT_EQ(snapshot->size(), 2u);
  EXPECT_EQ((*snapshot)[0].id, 8);
  // The executable's file name wins over the kernel's name "init".
  EXPECT_EQ((*snapshot)[0].name, "systemd");
  EXPECT_EQ((*snapshot)[1].id, 900);
  EXPECT_EQ((*snapshot)[1].parentId, 42);
}

TEST(ProcessSnapshotTest, MissingProcFolderIsAnError) {
  testing::TempFolder folder;
  EXPECT_FALSE(TakeProcessSnapshot(folder.path() / "missing").ok());
}

TEST(ProcessSnapshotTest, FindsARealChildByName) {
  testing::ChildProcess sleeper("/bin/sleep", {"sleep", "300"});
  auto snapshot = TakeProcessSnapshot();
  ASSERT_TRUE(snapshot.ok()) << snapshot.message();
  const ProcessEntry* entry = Find(*snapshot, sleeper.id());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "sleep");
  EXPECT_EQ(entry->parentId, ::getpid());
  // Just the file name is compared, because /bin may be a link to /usr/bin and the reported folder
  // then differs from the one started.
  EXPECT_EQ(fs::path(entry->path).filename(), "sleep");
  EXPECT_NE(Find(*snapshot, ::getpid()), nullptr);
}

TEST(ProcessSnapshotTest, NamesAProcessWithAWindowsCommandLineByItsWindowsName) {
  // The first list element becomes the program's own name for itself, so sleep runs with a Windows
  // path at the start of its command line. No Wine loader is involved; the command line alone must
  // decide the name.
  testing::ChildProcess fakeWine("/bin/sleep", {"C:\\windows\\system32\\notepad.exe", "300"});
  auto snapshot = TakeProcessSnapshot();
  ASSERT_TRUE(snapshot.ok()) << snapshot.message();
  const ProcessEntry* entry = Find(*snapshot, fakeWine.id());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "notepad.exe");
  EXPECT_EQ(entry->path, "C:\\windows\\system32\\notepad.exe");
}

TEST(ProcessSnapshotTest, NamesOurAgentByItsWindowsNameEvenAfterItsFileIsGone) {
  testing::TempFolder programFolder;
  const fs::path agent = programFolder.path() / "wendle";
  // A copy is needed because the exe link names the real file: a symbolic link to sleep would show
  // up as sleep.
  fs::copy_file("/bin/sleep", agent);
  testing::ChildProcess running(agent.string(), {"wendle", "300"});

  // The same process is looked at twice, before and after its file is removed. It keeps running
  // without the file, and the reported path must stay the same although the kernel then marks the
  // link as deleted.
  for (bool removed : {false, true}) {
    if (removed) fs::remove(agent);
    auto snapshot = TakeProcessSnapshot();
    ASSERT_TRUE(snapshot.ok()) << snapshot.message();
    const ProcessEntry* entry = Find(*snapshot, running.id());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "Wendle.exe") << "removed: " << removed;
    EXPECT_EQ(entry->path, agent.string()) << "removed: " << removed;
  }
}

} // namespace
} // namespace corvane::platform
