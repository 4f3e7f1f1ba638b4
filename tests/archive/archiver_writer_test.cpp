// The library's archive writer, which reads and deflates ahead on worker threads: the
// callback must still see each file in list order with its own progress, the archive
// must read back through libarchive (our reader), 7-Zip and unzip, files that do not
// shrink must be stored, and the same input must give the same archive.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

#include "archiver_fixture.h"
#include "platform/file_io.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

struct TreeFile {
  std::string name;
  std::string bytes;
};

// Small and large files, each either compressible or not, an empty one, and a large file
// whose size is not a whole number of chunks.
std::vector<TreeFile> MixedTree() {
  std::vector<TreeFile> files = {
      {"Mail\\Inbox.mbx", MailText(6'500'000, 1)},  {"Mail\\empty.dat", ""},
      {"Mail\\photo.jpg", RandomBytes(120'000, 2)}, {"Mail\\video.bin", RandomBytes(5'300'000, 3)},
      {"Mail\\Sent.mbx", MailText(4'200'000, 4)},
  };
  for (int i = 0; i < 40; ++i) {
    files.push_back({"Messages\\" + std::to_string(i) + ".eml", MailText(200 + 997 * i, 10 + i)});
  }
  return files;
}

class ArchiverWriterTest : public ArchiverTest {
protected:
  // Writes the tree below C:\src and adds it under the files' names.
  int AddTree(const std::string& archive, const std::vector<TreeFile>& files,
              ScriptedCallback& callback, const SqxAddOptions& options) {
    std::vector<std::string> sources;
    ProgramAnswers answers({}, "");
    for (const TreeFile& file : files) {
      const std::string source = "C:\\src\\" + file.name;
      if (!fs::exists(Host(source))) WriteFile(source, file.bytes);
      sources.push_back(source);
      answers.entryNames.push_back(file.name);
    }
    callback.answer = answers;
    return Add(archive, sources, callback, options);
  }

  // Every file of the tree below a host folder with its bytes.
  static void ExpectTreeBelow(const fs::path& folder, const std::vector<TreeFile>& files) {
    for (const TreeFile& file : files) {
      std::string relative = file.name;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const auto bytes = platform::ReadFileBytes(folder / relative);
      ASSERT_TRUE(bytes) << relative;
      EXPECT_TRUE(*bytes == file.bytes) << relative;
    }
  }

  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
};

TEST_F(ArchiverWriterTest, CallsBackInListOrderWithEachFilesOwnProgress) {
  std::vector<TreeFile> files = MixedTree();
  // Names that are no regular file are announced and skipped in their place.
  fs::create_directories(Host("C:\\src\\folder"));
  files.insert(files.begin() + 3, {"folder", ""});
  files.insert(files.begin() + 1, {"gone.txt", ""});
  std::vector<std::string> sources;
  ProgramAnswers answers({});
  for (const TreeFile& file : files) {
    const std::string source = "C:\\src\\" + file.name;
    if (file.name != "folder" && file.name != "gone.txt") WriteFile(source, file.bytes);
    sources.push_back(source);
    answers.entryNames.push_back(file.name);
  }
  ScriptedCallback callback;
  callback.answer = answers;
  ASSERT_EQ(Add("C:\\order.cvb", sources, callback, AddOptions()), SQX_OK);

  // Between two "next file" notices, only the progress of the first file: rising, ending
  // at 100, one step per megabyte or so; none for the names skipped.
  std::vector<std::string> announced;
  std::vector<std::vector<int>> progress;
  for (const Notice& notice : callback.notices) {
    if (notice.notification == SQX_NOTIFY_NEXT_FILE_ADD) {
      announced.push_back(notice.fileName);
      progress.emplace_back();
    } else if (notice.notification == SQX_NOTIFY_PROGRESS) {
      ASSERT_FALSE(progress.empty());
      progress.back().push_back(notice.value);
    }
  }
  EXPECT_EQ(announced, sources);
  ASSERT_EQ(progress.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    if (files[i].name == "folder" || files[i].name == "gone.txt") {
      EXPECT_TRUE(progress[i].empty());
      continue;
    }
    ASSERT_FALSE(progress[i].empty());
    EXPECT_TRUE(std::is_sorted(progress[i].begin(), progress[i].end()));
    EXPECT_EQ(progress[i].back(), 100);
    const size_t megabytes = files[i].bytes.size() >> 20;
    EXPECT_GE(progress[i].size(), std::max<size_t>(megabytes, 1));
    EXPECT_LE(progress[i].size(), megabytes + 2);
  }
}

TEST_F(ArchiverWriterTest, ReadsBackThroughEveryReaderWithAndWithoutPassword) {
  const std::vector<TreeFile> files = MixedTree();
  const bool sevenZip = Run("command -v 7z");
  const bool unzip = Run("command -v unzip");
  for (const std::string password : {"", "geheim öffnen"}) {
    SCOPED_TRACE(password);
    const std::string archive = password.empty() ? "C:\\plain.cvb" : "C:\\secret.cvb";
    ScriptedCallback adding;
    ASSERT_EQ(AddTree(archive, files, adding, AddOptions(password)), SQX_OK);
    const std::string hostArchive = Host(archive).string();

    ScriptedCallback extracting;
    extracting.answer = ProgramAnswers({}, password);
    const std::string out = password.empty() ? "C:\\out-plain" : "C:\\out-secret";
    ASSERT_EQ(Extract(archive, {"*.*"}, extracting, ExtractOptions(out, true)), SQX_OK);
    ExpectTreeBelow(Host(out), files);

    if (sevenZip) {
      const fs::path sevenOut = temp_.path() / ("7z" + std::to_string(password.size()));
      ASSERT_TRUE(
          Run("7z x -y -p'" + password + "' -o'" + sevenOut.string() + "' '" + hostArchive + "'"));
      ExpectTreeBelow(sevenOut, files);
    }
    if (unzip && password.empty()) {
      const fs::path unzipOut = temp_.path() / "unzip";
      ASSERT_TRUE(Run("unzip -q '" + hostArchive + "' -d '" + unzipOut.string() + "'"));
      ExpectTreeBelow(unzipOut, files);
    }
  }
}

TEST_F(ArchiverWriterTest, StoresWhatDoesNotShrinkAndDeflatesTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    bool shrinks;
  };
  const Case cases[] = {
      {"small noise", RandomBytes(70'000, 21), false},
      {"large noise", RandomBytes(5'500'000, 22), false},
      {"small text", MailText(70'000, 23), true},
      {"large text", MailText(5'500'000, 24), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string password : {"", "pw"}) {
      const std::vector<TreeFile> files = {{std::string(c.name) + ".dat", c.bytes}};
      ScriptedCallback adding;
      ASSERT_EQ(AddTree("C:\\one.cvb", files, adding, AddOptions(password)), SQX_OK);
      const uint64_t archiveSize = fs::file_size(Host("C:\\one.cvb"));
      if (c.shrinks) {
        EXPECT_LT(archiveSize, c.bytes.size() / 2);
      } else {
        // Headers, directory and encryption add a few hundred bytes, deflate would add more.
        EXPECT_LE(archiveSize, c.bytes.size() + 300);
      }
      ScriptedCallback extracting;
      extracting.answer = ProgramAnswers({}, password);
      ASSERT_EQ(Extract("C:\\one.cvb", {"*.*"}, extracting, ExtractOptions("C:\\one", true)),
                SQX_OK);
      ExpectTreeBelow(Host("C:\\one"), files);
      fs::remove_all(Host("C:\\one"));
      fs::remove_all(Host("C:\\src"));
    }
  }
}

TEST_F(ArchiverWriterTest, TheSameFilesGiveTheSameArchive) {
  const std::vector<TreeFile> files = MixedTree();
  ScriptedCallback first;
  ASSERT_EQ(AddTree("C:\\first.cvb", files, first, AddOptions()), SQX_OK);
  ScriptedCallback second;
  ASSERT_EQ(AddTree("C:\\second.cvb", files, second, AddOptions()), SQX_OK);
  // The files keep their times, so not even the headers differ.
  EXPECT_TRUE(*platform::ReadFileBytes(Host("C:\\first.cvb")) ==
              *platform::ReadFileBytes(Host("C:\\second.cvb")));
}

} // namespace
} // namespace corvane::archive

namespace corvane::archive {
namespace {

// The library makes no folder for an archive, and writes nothing on a drive that is not
// there: folders made at an unplugged disk's empty mount point would hide under the disk
// once it is mounted again.
TEST_F(ArchiverWriterTest, MakesNoFolderForTheArchiveAndNothingOnAMissingDrive) {
  WriteFile("C:\\src\\a.txt", "mail");
  const std::filesystem::path unplugged = temp_.path() / "media" / "stick";
  std::filesystem::create_directory_symlink(unplugged, prefix_.Root() / "dosdevices" / "f:");
  ScriptedCallback callback;
  callback.answer = ProgramAnswers({"a.txt"}, "");
  EXPECT_EQ(Add("C:\\NotMade\\a.cvb", {"C:\\src\\a.txt"}, callback, AddOptions()),
            SQX_ERROR_FOLDER_MISSING);
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\NotMade")));
  EXPECT_EQ(Add("F:\\Backups\\a.cvb", {"C:\\src\\a.txt"}, callback, AddOptions()),
            SQX_ERROR_DRIVE_MISSING);

  ASSERT_EQ(Add("C:\\a.cvb", {"C:\\src\\a.txt"}, callback, AddOptions()), SQX_OK);
  EXPECT_EQ(Extract("C:\\a.cvb", {}, callback, ExtractOptions("F:\\Restored", true)),
            SQX_ERROR_DRIVE_MISSING);
  EXPECT_FALSE(std::filesystem::exists(unplugged.parent_path()));
}

} // namespace
} // namespace corvane::archive

namespace corvane::archive {
namespace {

// Lowers this process's largest file size for the life of the object, so that writes past
// it fail with EFBIG, as a full disk fails them with ENOSPC; the signal that such a write
// raises is ignored meanwhile.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// The archive's bytes are written on a thread of their own, so a write that fails is met
// after the call that gave them: the backup must fail all the same, with the code of a
// full disk, leave the archive it would have replaced as it was, and leave nothing behind.
TEST_F(ArchiverWriterTest, AWriteThatFailsLateStillFailsTheBackupAndKeepsTheOldArchive) {
  const std::vector<TreeFile> files = {{"Mail\\noise.bin", RandomBytes(6'000'000, 7)},
                                       {"Mail\\after.txt", MailText(20'000, 8)}};
  ScriptedCallback callback;
  ASSERT_EQ(AddTree("C:\\mail.cvb", {{"Mail\\small.txt", "mail"}}, callback, AddOptions()),
            SQX_OK);
  const auto before = platform::ReadFileBytes(Host("C:\\mail.cvb"));
  for (const TreeFile& file : files)
    WriteFile("C:\\src\\" + file.name, file.bytes);
  int code = SQX_OK;
  {
    const FileSizeLimit limit(3 << 20);
    code = AddTree("C:\\mail.cvb", files, callback, AddOptions());
  }
  EXPECT_EQ(code, SQX_ERROR_DISK_FULL);
  EXPECT_TRUE(*platform::ReadFileBytes(Host("C:\\mail.cvb")) == *before);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Host("C:\\")))
    if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"mail.cvb"});
}

} // namespace
} // namespace corvane::archive
