/*
 * Drives FileSystem with Windows paths and then looks at the host folders behind them, so that its
 * answers are judged by what is really on disk. The fixture keeps a prefix in a temporary folder;
 * PrefixFiles lays out files there and translates Windows paths to host paths. Many cases spell a
 * path differently from the entry on disk, because a lookup ignores case while the entry keeps its
 * stored spelling. Where a call has to fail, several tests also check that the files are as they
 * were and that no temporary file stayed behind.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/file_io.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// Reads a host path directly, without FileSystem or the Windows path mapping. A file that cannot
// be opened gives an empty string rather than an error, so comparing with a non-empty text also
// proves that the file exists.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Takes in files and folders alike, so comparing the whole list also shows that no temporary file
// was left. A missing folder makes the iterator throw.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator promises no order, and the expected lists are written in byte order, in which
  // capitals come before small letters.
  std::sort(names.begin(), names.end());
  return names;
}

// Replaces the whole mode, which leaves 0444: the owner loses the right to write as well.
void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Runs body in a child whose files cannot grow past limit bytes, so that a write fails
// even for root. Returns the child's exit code.
int RunWithFileSizeLimit(rlim_t limit, const std::function<bool()>& body) {
  // The limit belongs to the process and its hard part cannot be raised again without privilege,
  // so only a child may take it. With SIGXFSZ ignored, a write past the limit returns an error
  // instead of killing the child. _exit skips destructors, which would otherwise delete the
  // temporary folder the parent still uses.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Sets the soft and the hard limit together.
    const rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which differs from both 0 (body held) and 1 (body did not
  // hold).
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileSystemTest : public ::testing::Test {
protected:
  FileSystemTest() : files_(temp_.path() / "prefix"), fileSystem_(Prefix(files_.Root())) {}

  fs::path Host(std::string_view windowsPath) const { return files_.HostPath(windowsPath); }

  // The order of these members matters: files_ is built from temp_'s path and fileSystem_ from
  // files_'s root. Destruction runs backwards, so the folder goes last.
  testing::TempFolder temp_;
  testing::PrefixFiles files_;
  FileSystem fileSystem_;
};

TEST_F(FileSystemTest, TellsFilesFromFolders) {
  files_.WriteFile("C:\\data\\Mail.dbx", "12345");
  struct Case {
    const char* path;
    bool file;
    bool folder;
  };
  // A trailing backslash asks for a folder, so "C:\data\Mail.dbx\" is neither a file nor a folder,
  // while "C:\data\" is the same folder as "C:\data". A missing entry and a drive that is not
  // mapped answer false to both questions.
  const Case cases[] = {
      {"C:\\data\\Mail.dbx", true, false},
      {"c:\\DATA\\mail.DBX", true, false},
      {"C:\\data\\Mail.dbx\\", false, false},
      {"C:\\data", false, true},
      {"C:\\data\\", false, true},
      {"C:\\", false, true},
      {"C:\\data\\none", false, false},
      {"Q:\\data", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileSystem_.FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(fileSystem_.FolderExists(c.path), c.folder) << c.path;
  }
  EXPECT_EQ(fileSystem_.FileSize("C:\\data\\mail.dbx").value(), 5u);
  // Only a file has a size: a folder gives an error just as a missing entry does, not zero.
  EXPECT_FALSE(fileSystem_.FileSize("C:\\data"));
  EXPECT_FALSE(fileSystem_.FileSize("C:\\data\\none"));
  // The name comes back as the disk spells it, not as the caller did. A drive's root has no name
  // of its own.
  EXPECT_EQ(fileSystem_.GetInfo("C:\\DATA\\MAIL.DBX").value().name, "Mail.dbx");
  EXPECT_EQ(fileSystem_.GetInfo("C:\\").value().name, "");
  EXPECT_EQ(fileSystem_.LastWriteTime("C:\\data\\Mail.dbx").value(),
            fileSystem_.GetInfo("C:\\data\\Mail.dbx").value().lastWriteTime);
}

TEST_F(FileSystemTest, CopiesContentsAndLastWriteTime) {
  const fs::path source = files_.WriteFile("C:\\from\\Inbox.dbx", "mail");
  files_.MakeFolder("C:\\to");
  // Two days back, so that a copy stamped with the current time cannot pass by chance.
  const auto written = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(source, written);

  // The last argument set to true means fail if the target exists. It does not exist yet, so the
  // copy goes ahead.
  ASSERT_TRUE(fileSystem_.CopyFile("C:\\FROM\\inbox.dbx", "C:\\to\\Inbox.dbx", true));
  EXPECT_EQ(files_.ReadFile("C:\\to\\Inbox.dbx"), "mail");
  EXPECT_EQ(fs::last_write_time(Host("C:\\to\\Inbox.dbx")), written);
  EXPECT_EQ(FolderNames(Host("C:\\to")), (std::vector<std::string>{"Inbox.dbx"}));
}

// A write or copy killed midway leaves its temporary file beside the target. The first
// write or copy into a folder removes those of every file there, and leaves alone the
// names that only look like them, a folder, and the file of a writer still at work; the
// writes after it do not list the folder again.
TEST_F(FileSystemTest, TheFirstWriteOrCopyIntoAFolderRemovesWhatKilledOnesLeft) {
  files_.WriteFile("C:\\from\\Inbox.dbx", "mail");
  struct Case {
    const char* what;
    std::function<Status(const FileSystem&)> write;
  };
  const Case cases[] = {
      {"write",
       [](const FileSystem& files) { return files.WriteFile("C:\\to\\Inbox.dbx", "new"); }},
      {"copy",
       [](const FileSystem& files) {
         // Replacing has to be allowed, since each case writes the same target twice.
         return files.CopyFile("C:\\from\\Inbox.dbx", "C:\\to\\Inbox.dbx", false);
       }},
  };
  // Names of the swept form: a file name, ".corvane-" and six letters or digits. The second
  // belongs to a file that is not being written, which shows that the sweep covers the folder and
  // not just the target.
  const std::vector<std::string> left = {"Inbox.dbx.corvane-Ab12cd", "prefs.ini.corvane-000000"};
  // The first name has the swept form and survives only because its mark is held below. The others
  // miss the form: five characters, seven, an underscore among the six, and no file name in front.
  const std::vector<std::string> kept = {"Held.dbx.corvane-abcdef", "x.corvane-12345",
                                         "x.corvane-1234567", "x.corvane-ab_def",
                                         ".corvane-abcdef"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_.MakeFolder("C:\\to");
    const fs::path to = Host("C:\\to");
    // Clears what the previous case left, Later.dbx's file among it, so both cases start from the
    // same folder.
    fs::remove_all(to);
    // Its name has the swept form, but it is a folder and has to stay.
    fs::create_directories(to / "Dir.corvane-abcdef");
    for (const std::string& name : left)
      std::ofstream(to / name) << "left";
    for (const std::string& name : kept)
      std::ofstream(to / name) << "mine";
    // Stays in scope until the end of the round, so the file counts as in use during both writes.
    const Result<FileInUseMark> held = FileInUseMark::Take(to / kept[0]);
    ASSERT_TRUE(held) << held.message();

    // Each case needs an object that has not yet written into the folder, because the sweep comes
    // with an object's first write there.
    const FileSystem fileSystem(Prefix(files_.Root()));
    ASSERT_TRUE(c.write(fileSystem));
    // Put down after the sweep, so it is still there after the second write only if that write
    // does not sweep again.
    std::ofstream(to / "Later.dbx.corvane-abcdef") << "left";
    ASSERT_TRUE(c.write(fileSystem));
    std::vector<std::string> expected = kept;
    for (const char* name : {"Dir.corvane-abcdef", "Inbox.dbx", "Later.dbx.corvane-abcdef"})
      expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(to), expected);
  }
}

TEST_F(FileSystemTest, ReplacesATargetOnlyWhenAllowed) {
  files_.WriteFile("C:\\from\\a.txt", "new");
  const fs::path target = files_.WriteFile("C:\\to\\A.TXT", "old");

  // The target differs from A.TXT only in case, yet it counts as existing, so the copy is refused.
  EXPECT_FALSE(fileSystem_.CopyFile("C:\\from\\a.txt", "C:\\to\\a.txt", true));
  EXPECT_EQ(Contents(target), "old");
  ASSERT_TRUE(fileSystem_.CopyFile("C:\\from\\a.txt", "C:\\to\\a.txt", false));
  EXPECT_EQ(Contents(target), "new"); // the existing file, whatever the case
  // A replaced file keeps its own spelling, and no second entry a.txt appears beside it.
  EXPECT_EQ(FolderNames(Host("C:\\to")), (std::vector<std::string>{"A.TXT"}));

  files_.WriteFile("C:\\from\\a.txt", "newer");
  MakeReadOnly(target);
  // Being allowed to replace does not extend to a read-only target.
  EXPECT_FALSE(fileSystem_.CopyFile("C:\\from\\a.txt", "C:\\to\\a.txt", false));
  EXPECT_EQ(Contents(target), "new");
}

TEST_F(FileSystemTest, ReportsCopiesThatCannotBeMade) {
  files_.WriteFile("C:\\from\\a.txt", "x");
  files_.MakeFolder("C:\\to\\sub");
  const char* failing[][2] = {
      {"C:\\from\\missing.txt", "C:\\to\\b.txt"}, // no source
      {"C:\\from", "C:\\to\\b.txt"},              // source is a folder
      {"C:\\from\\a.txt", "C:\\nowhere\\b.txt"},  // target folder missing
      {"C:\\from\\a.txt", "C:\\to\\sub"},         // target is a folder
      {"C:\\from\\a.txt", "C:\\to\\b.txt\\"},     // target names a folder
      {"C:\\from\\a.txt", "C:\\FROM\\A.TXT"},     // the same file
  };
  for (const auto& paths : failing) {
    const Status copied = fileSystem_.CopyFile(paths[0], paths[1], false);
    EXPECT_FALSE(copied) << paths[0] << " -> " << paths[1];
    if (!copied) {
      // The message has to quote the source path as the caller wrote it, so a failed copy can be
      // traced. It is read only after a failure, since a success has none to check.
      EXPECT_NE(copied.message().find(paths[0]), std::string::npos) << copied.message();
    }
  }
  EXPECT_EQ(FolderNames(Host("C:\\to")), (std::vector<std::string>{"sub"}));
  // The last row copies the file onto itself; opening the target for writing first would have
  // emptied the source.
  EXPECT_EQ(files_.ReadFile("C:\\from\\a.txt"), "x");
}

TEST_F(FileSystemTest, LeavesTheTargetWhenACopyOrWriteFails) {
  // 256 KiB against a limit of 64 KiB: the source can be read whole, but writing it stops after a
  // quarter, when a temporary file may already exist.
  const std::string big(256 * 1024, 'm');
  files_.WriteFile("C:\\from\\big.mbx", big);
  const fs::path target = files_.WriteFile("C:\\to\\big.mbx", "old");
  const fs::path written = files_.WriteFile("C:\\to\\notes.txt", "old");

  EXPECT_EQ(RunWithFileSizeLimit(64 * 1024,
                                 [&] {
                                   // The body holds, and the child exits with 0, only if both
                                   // calls fail. The parent then inspects the files, as the two
                                   // processes share the disk but not their memory.
                                   return !fileSystem_.CopyFile("C:\\from\\big.mbx",
                                                                "C:\\to\\big.mbx", false) &&
                                          !fileSystem_.WriteFile("C:\\to\\notes.txt", big);
                                 }),
            0);
  EXPECT_EQ(Contents(target), "old");
  EXPECT_EQ(Contents(written), "old");
  EXPECT_EQ(FolderNames(Host("C:\\to")), (std::vector<std::string>{"big.mbx", "notes.txt"}));
}

TEST_F(FileSystemTest, MovesAndRenames) {
  files_.WriteFile("C:\\a\\file.txt", "1");
  files_.WriteFile("C:\\a\\other.txt", "2");
  files_.WriteFile("C:\\a\\Sub\\inner.txt", "3");
  files_.MakeFolder("C:\\b");

  ASSERT_TRUE(fileSystem_.MoveFile("C:\\a\\file.txt", "C:\\b\\moved.txt"));
  EXPECT_EQ(files_.ReadFile("C:\\b\\moved.txt"), "1");
  EXPECT_FALSE(fs::exists(Host("C:\\a\\file.txt")));

  // A rename that changes only case renames the entry itself.
  ASSERT_TRUE(fileSystem_.MoveFile("C:\\b\\moved.txt", "C:\\B\\MOVED.TXT"));
  EXPECT_EQ(FolderNames(Host("C:\\b")), (std::vector<std::string>{"MOVED.TXT"}));
  // Moving a file onto its exact own name is a success that changes nothing.
  EXPECT_TRUE(fileSystem_.MoveFile("C:\\b\\MOVED.TXT", "C:\\b\\MOVED.TXT"));

  // An existing target stays unless replacing was asked for.
  EXPECT_FALSE(fileSystem_.MoveFile("C:\\a\\other.txt", "C:\\b\\moved.txt"));
  EXPECT_EQ(files_.ReadFile("C:\\b\\MOVED.TXT"), "1");
  ASSERT_TRUE(fileSystem_.MoveFile("C:\\a\\other.txt", "C:\\b\\moved.txt", true));
  // Replacing keeps the spelling of the entry that was there, unlike the rename above that changed
  // only case.
  EXPECT_EQ(FolderNames(Host("C:\\b")), (std::vector<std::string>{"MOVED.TXT"}));
  EXPECT_EQ(files_.ReadFile("C:\\b\\MOVED.TXT"), "2");

  // A folder moves with what it holds, and its source is found although the case differs.
  ASSERT_TRUE(fileSystem_.MoveFile("C:\\a\\sub", "C:\\b\\Folder"));
  EXPECT_EQ(files_.ReadFile("C:\\b\\Folder\\inner.txt"), "3");
  // The replace flag never lets a folder take a file's place, nor a file a folder's.
  EXPECT_FALSE(fileSystem_.MoveFile("C:\\b\\Folder", "C:\\b\\moved.txt", true));
  EXPECT_FALSE(fileSystem_.MoveFile("C:\\b\\moved.txt", "C:\\b\\folder", true));
  EXPECT_FALSE(fileSystem_.MoveFile("C:\\a\\missing", "C:\\b\\x"));
  EXPECT_FALSE(fileSystem_.MoveFile("C:\\b\\moved.txt", "C:\\nowhere\\x"));
}

// A host rename cannot cross file systems, so a file has to be copied and then removed at its
// source. A folder is refused instead.
TEST_F(FileSystemTest, MovesFilesAcrossHostFileSystems) {
  const fs::path shared = "/dev/shm";
  struct stat here {};
  struct stat there {};
  // Different device numbers prove that there are two file systems. Without them a plain rename
  // would do, and the test would prove nothing.
  if (::stat(temp_.path().c_str(), &here) != 0 || ::stat(shared.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev || ::access(shared.c_str(), W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system";
  }
  // mkdtemp writes the real name over the X's, so this has to be a writable array, and from then
  // on it holds the folder's path.
  char pattern[] = "/dev/shm/corvane-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  files_.MapDrive('R', pattern);
  files_.WriteFile("C:\\a\\file.txt", "moved");
  files_.MakeFolder("C:\\a\\folder");
  // The results are gathered before they are checked, so that the folder, which lies outside
  // temp_, is removed first.
  const Status moved = fileSystem_.MoveFile("C:\\a\\file.txt", "R:\\file.txt");
  const Status folderMoved = fileSystem_.MoveFile("C:\\a\\folder", "R:\\folder");
  const std::string contents = files_.ReadFile("R:\\file.txt");
  fs::remove_all(pattern);
  EXPECT_TRUE(moved) << moved.message();
  EXPECT_EQ(contents, "moved");
  EXPECT_FALSE(fs::exists(Host("C:\\a\\file.txt")));
  EXPECT_FALSE(folderMoved);
}

TEST_F(FileSystemTest, DeletesFilesButNotFoldersOrReadOnlyFiles) {
  files_.WriteFile("C:\\a\\file.txt");
  const fs::path locked = files_.WriteFile("C:\\a\\locked.txt");
  MakeReadOnly(locked);

  ASSERT_TRUE(fileSystem_.DeleteFile("C:\\A\\FILE.TXT"));
  EXPECT_FALSE(fs::exists(Host("C:\\a\\file.txt")));
  EXPECT_FALSE(fileSystem_.DeleteFile("C:\\a\\file.txt"));
  EXPECT_FALSE(fileSystem_.DeleteFile("C:\\a"));
  // The host would allow this, since removing an entry depends on the folder's permissions. The
  // refusal has to come from FileSystem honouring the read-only mark.
  EXPECT_FALSE(fileSystem_.DeleteFile("C:\\a\\locked.txt"));
  EXPECT_TRUE(fs::exists(locked));
}

TEST_F(FileSystemTest, CreatesFoldersWithTheirParents) {
  files_.MakeFolder("C:\\users\\bob");
  // The path mixes a different case, a doubled separator and a trailing one. The existing
  // users\bob is used, and only the three levels below it are made.
  ASSERT_TRUE(fileSystem_.CreateFolder("C:\\USERS\\Bob\\AppData\\\\Roaming\\Client\\"));
  EXPECT_TRUE(fs::is_directory(Host("C:\\users\\bob\\AppData\\Roaming\\Client")));
  // A single entry proves that no USERS folder was made beside users.
  EXPECT_EQ(FolderNames(files_.DriveC()), (std::vector<std::string>{"users"}));
  EXPECT_TRUE(fileSystem_.CreateFolder("C:\\users\\bob\\appdata")); // already there
  EXPECT_TRUE(fileSystem_.CreateFolder("C:\\"));

  files_.WriteFile("C:\\users\\bob\\plain.txt");
  // A file in the middle of the path or at its end blocks the call, and so does a drive that is
  // not mapped.
  EXPECT_FALSE(fileSystem_.CreateFolder("C:\\users\\bob\\plain.txt\\sub"));
  EXPECT_FALSE(fileSystem_.CreateFolder("C:\\users\\bob\\plain.txt"));
  EXPECT_FALSE(fileSystem_.CreateFolder("Q:\\x"));
}

TEST_F(FileSystemTest, RemovesOnlyEmptyFolders) {
  files_.MakeFolder("C:\\empty");
  files_.WriteFile("C:\\full\\x.txt");
  ASSERT_TRUE(fileSystem_.RemoveFolder("C:\\EMPTY"));
  EXPECT_FALSE(fs::exists(Host("C:\\empty")));
  EXPECT_FALSE(fileSystem_.RemoveFolder("C:\\empty"));
  // Removal is never recursive: a folder with one file in it is refused, and a file is no folder.
  EXPECT_FALSE(fileSystem_.RemoveFolder("C:\\full"));
  EXPECT_FALSE(fileSystem_.RemoveFolder("C:\\full\\x.txt"));
  EXPECT_TRUE(fs::exists(Host("C:\\full\\x.txt")));
}

TEST_F(FileSystemTest, ReadsAndWritesWholeFiles) {
  files_.MakeFolder("C:\\Data");
  // The explicit length keeps the null byte; without it the string would end after "a".
  ASSERT_TRUE(fileSystem_.WriteFile("C:\\data\\notes.txt", std::string("a\0b", 3)));
  EXPECT_EQ(fileSystem_.ReadFile("C:\\DATA\\NOTES.TXT").value(), std::string("a\0b", 3));
  ASSERT_TRUE(fileSystem_.WriteFile("C:\\data\\Notes.TXT", "replaced"));
  EXPECT_EQ(FolderNames(Host("C:\\Data")), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(files_.ReadFile("C:\\Data\\notes.txt"), "replaced");

  EXPECT_FALSE(fileSystem_.ReadFile("C:\\data\\missing.txt"));
  EXPECT_FALSE(fileSystem_.ReadFile("C:\\data"));
  // A write does not create missing parents, unlike CreateFolder.
  EXPECT_FALSE(fileSystem_.WriteFile("C:\\missing\\notes.txt", "x"));
  EXPECT_FALSE(fileSystem_.WriteFile("C:\\data", "x"));
  MakeReadOnly(Host("C:\\Data\\notes.txt"));
  EXPECT_FALSE(fileSystem_.WriteFile("C:\\data\\notes.txt", "x"));
  EXPECT_EQ(files_.ReadFile("C:\\Data\\notes.txt"), "replaced");
}

TEST_F(FileSystemTest, WritesThroughALinkAndKeepsIt) {
  // The link's target lies outside the prefix. Renaming a finished file over the link would leave
  // a plain file in its place and the target still "old".
  const fs::path real = temp_.path() / "elsewhere.ini";
  std::ofstream(real) << "old";
  files_.MakeFolder("C:\\data");
  fs::create_symlink(real, Host("C:\\data\\linked.ini"));
  ASSERT_TRUE(fileSystem_.WriteFile("C:\\data\\linked.ini", "new"));
  EXPECT_TRUE(fs::is_symlink(Host("C:\\data\\linked.ini")));
  EXPECT_EQ(Contents(real), "new");
}

} // namespace
} // namespace corvane::platform
