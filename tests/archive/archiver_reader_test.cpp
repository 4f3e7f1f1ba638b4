// The library's own ZIP reader, which inflates entries on worker threads while the
// calling thread talks to the program: archives of every writer at hand read back
// identically, the password is asked for once and at the same moment as before, an abort
// stops at once and leaves no partial file, zip64 records are understood, and archives
// the reader does not take still read through libarchive.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "archive/cvbzip/zip_directory.h"
#include "archiver_fixture.h"
#include "platform/file_io.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

struct TreeFile {
  std::string name; // with "/"
  std::string bytes;
};

// Entries read whole and streamed, deflated and stored, an empty one and many small ones.
const std::vector<TreeFile>& Tree() {
  static const std::vector<TreeFile> files = [] {
    std::vector<TreeFile> tree = {{"Mail/Inbox.mbx", MailText(6'500'000, 1)},
                                  {"Mail/Sent.mbx", MailText(2'500'000, 2)},
                                  {"Mail/photo.jpg", RandomBytes(120'000, 3)},
                                  {"Mail/video.bin", RandomBytes(4'700'000, 4)},
                                  {"Mail/empty.dat", ""}};
    for (int i = 0; i < 60; ++i)
      tree.push_back({"Messages/" + std::to_string(i) + ".eml", MailText(300 + 811 * i, 10 + i)});
    return tree;
  }();
  return files;
}

bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// The directory of the archive that starts base bytes into the file, when the library's
// own reader takes the archive whole.
std::optional<cvbzip::ZipDirectory> DirectoryOf(const fs::path& archive, uint64_t base = 0) {
  std::FILE* file = std::fopen(archive.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  auto directory = cvbzip::ReadZipDirectory(file, base, fs::file_size(archive) - base);
  std::fclose(file);
  if (directory && directory->needsLibarchive) return std::nullopt;
  return directory;
}

// An archive of the tree written by libarchive, deflated, with AES when a password is set.
void WriteWithLibarchive(const fs::path& path, const std::string& password) {
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, password.empty() ? "zip:compression=deflate"
                                                : "zip:compression=deflate,zip:encryption=aes256");
  if (!password.empty()) archive_write_set_passphrase(a, password.c_str());
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const TreeFile& file : Tree()) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, file.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(file.bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, file.bytes.data(), file.bytes.size());
    archive_entry_free(entry);
  }
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

class ArchiverReaderTest : public ArchiverTest {
protected:
  ArchiverReaderTest() {
    for (const TreeFile& file : Tree()) {
      std::string windows = file.name;
      std::replace(windows.begin(), windows.end(), '/', '\\');
      WriteFile("C:\\src\\" + windows, file.bytes);
    }
  }

  // The tree through the library itself, at C:\<name>; a volume size makes it a set of
  // volumes of that size.
  void WriteWithLibrary(const std::string& archive, const std::string& password,
                        int volumeSize = 0) {
    std::vector<std::string> sources;
    ProgramAnswers answers({}, password);
    for (const TreeFile& file : Tree()) {
      std::string windows = file.name;
      std::replace(windows.begin(), windows.end(), '/', '\\');
      sources.push_back("C:\\src\\" + windows);
      answers.entryNames.push_back(windows);
    }
    ScriptedCallback adding;
    adding.answer = answers;
    SqxAddOptions options = AddOptions(password);
    if (volumeSize != 0) {
      options.multipleVolumes = 1;
      options.volumeSize = volumeSize;
    }
    ASSERT_EQ(Add(archive, sources, adding, options), SQX_OK);
  }

  int ExtractAll(const std::string& archive, const std::string& password,
                 ScriptedCallback& callback) {
    if (!callback.answer) callback.answer = ProgramAnswers({}, password);
    return Extract(archive, {"*.*"}, callback, ExtractOptions("C:\\out", true));
  }

  void ExpectTreeRestored() {
    std::vector<std::string> expected;
    for (const TreeFile& file : Tree()) {
      expected.push_back(file.name);
      const auto bytes = platform::ReadFileBytes(Host("C:\\out") / file.name);
      ASSERT_TRUE(bytes) << file.name;
      EXPECT_TRUE(*bytes == file.bytes) << file.name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(Host("C:\\out")), expected);
  }
};

// Each writer's archive: whether the library's own reader takes it (the rest go through
// libarchive), and that it restores the tree exactly either way.
TEST_F(ArchiverReaderTest, ArchivesOfEveryWriterRestoreIdentically) {
  const bool sevenZip = Shell("command -v 7z");
  const bool zip = Shell("command -v zip");
  const fs::path src = Host("C:\\src");
  struct Case {
    const char* writer;
    std::string password;
    std::optional<bool> own; // read by the library's own reader, where the test can tell
    std::function<void(const fs::path&)> write;
    bool available = true;
  };
  const std::vector<Case> cases = {
      {"library", "", true, [&](const fs::path&) { WriteWithLibrary("C:\\a.zip", ""); }},
      {"library AES", "s3cret", true,
       [&](const fs::path&) { WriteWithLibrary("C:\\a.zip", "s3cret"); }},
      // A set of one volume starts with the volume header, which the reader skips.
      {"library, one volume", "s3cret", std::nullopt,
       [&](const fs::path& path) {
         WriteWithLibrary("C:\\a.zip", "s3cret", SQX_VOLUME_CD700);
         ASSERT_EQ(platform::ReadFileBytes(path)->substr(0, 6), "CVBVOL");
         EXPECT_TRUE(DirectoryOf(path, 32));
       }},
      {"libarchive", "", true, [](const fs::path& path) { WriteWithLibarchive(path, ""); }},
      {"libarchive AES", "s3cret", true,
       [](const fs::path& path) { WriteWithLibarchive(path, "s3cret"); }},
      {"7z", "", true,
       [&](const fs::path& path) {
         ASSERT_TRUE(Shell("cd " + Quoted(src) + " && 7z a -tzip -mx=5 " + Quoted(path) + " ."));
       },
       sevenZip},
      {"7z AES", "s3cret", true,
       [&](const fs::path& path) {
         ASSERT_TRUE(Shell("cd " + Quoted(src) + " && 7z a -tzip -mem=AES256 -ps3cret " +
                           Quoted(path) + " ."));
       },
       sevenZip},
      {"7z bzip2", "", false,
       [&](const fs::path& path) {
         ASSERT_TRUE(
             Shell("cd " + Quoted(src) + " && 7z a -tzip -mm=BZip2 " + Quoted(path) + " ."));
       },
       sevenZip},
      {"zip", "", true,
       [&](const fs::path& path) {
         ASSERT_TRUE(Shell("cd " + Quoted(src) + " && zip -q -r -6 " + Quoted(path) + " ."));
       },
       zip},
      {"zip traditional encryption", "s3cret", false,
       [&](const fs::path& path) {
         ASSERT_TRUE(Shell("cd " + Quoted(src) + " && zip -q -r -P s3cret " + Quoted(path) + " ."));
       },
       zip},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.writer);
    if (!test.available) {
      std::fprintf(stderr, "skipped, the tool is not installed: %s\n", test.writer);
      continue;
    }
    const fs::path archive = Host("C:\\a.zip");
    fs::remove(archive);
    fs::remove_all(Host("C:\\out"));
    test.write(archive);
    if (test.own) {
      EXPECT_EQ(DirectoryOf(archive).has_value(), *test.own);
    }
    ScriptedCallback callback;
    EXPECT_EQ(ExtractAll("C:\\a.zip", test.password, callback), SQX_OK);
    ExpectTreeRestored();
  }
}

// The password is asked for once, right after the first file is announced, as before;
// every answer but the right one restores nothing.
TEST_F(ArchiverReaderTest, AsksForThePasswordOnceAndOnlyTheRightOneRestores) {
  WriteWithLibrary("C:\\secret.cvb", "right");
  struct Case {
    std::string answer;
    int reply;
    int code;
  };
  for (const Case& test : {Case{"wrong", SQX_ANSWER_CONTINUE, SQX_ERROR_WRONG_PASSWORD},
                           Case{"", SQX_ANSWER_CONTINUE, SQX_ERROR_PASSWORD_MISSING},
                           Case{"right", SQX_ANSWER_ABORT, SQX_ERROR_ABORTED},
                           Case{"right", SQX_ANSWER_CONTINUE, SQX_OK}}) {
    SCOPED_TRACE(test.answer + " " + std::to_string(test.reply));
    fs::remove_all(Host("C:\\out"));
    ScriptedCallback callback;
    ProgramAnswers answers({}, test.answer);
    callback.answer = [&](SqxCallbackInfo& info) {
      answers(info);
      return info.notification == SQX_NOTIFY_PASSWORD ? test.reply : SQX_ANSWER_CONTINUE;
    };
    EXPECT_EQ(ExtractAll("C:\\secret.cvb", "", callback), test.code);
    ASSERT_GE(callback.notices.size(), 2u);
    EXPECT_EQ(callback.notices[0].notification, SQX_NOTIFY_NEXT_FILE_EXTRACT);
    EXPECT_EQ(callback.notices[1].notification, SQX_NOTIFY_PASSWORD);
    EXPECT_EQ(callback.Of(SQX_NOTIFY_PASSWORD).size(), 1u);
    if (test.code == SQX_OK) {
      ExpectTreeRestored();
    } else if (test.reply == SQX_ANSWER_ABORT) {
      EXPECT_EQ(callback.notices.size(), 2u);
      EXPECT_TRUE(FilesBelow(Host("C:\\out")).empty());
    } else {
      // An empty file has no data to encrypt and is stored as it is.
      EXPECT_EQ(FilesBelow(Host("C:\\out")), std::vector<std::string>{"Mail/empty.dat"});
    }
  }
}

// An abort, whether at a file's announcement or in the middle of a streamed file, is the
// last notice; the files announced before it are whole and nothing else is left.
TEST_F(ArchiverReaderTest, AnAbortStopsAtOnceAndLeavesOnlyWholeFiles) {
  WriteWithLibrary("C:\\a.cvb", "");
  struct Case {
    const char* what;
    int notification;
    int count; // abort at this notice of its kind (from 1)
  };
  for (const Case& test : {Case{"at the 40th file", SQX_NOTIFY_NEXT_FILE_EXTRACT, 40},
                           Case{"within a streamed file", SQX_NOTIFY_PROGRESS, 3},
                           Case{"within a file read whole", SQX_NOTIFY_PROGRESS, 8}}) {
    SCOPED_TRACE(test.what);
    fs::remove_all(Host("C:\\out"));
    ScriptedCallback callback;
    int seen = 0;
    callback.answer = [&](SqxCallbackInfo& info) {
      return info.notification == test.notification && ++seen == test.count ? SQX_ANSWER_ABORT
                                                                            : SQX_ANSWER_CONTINUE;
    };
    EXPECT_EQ(ExtractAll("C:\\a.cvb", "", callback), SQX_ERROR_ABORTED);
    ASSERT_FALSE(callback.notices.empty());
    EXPECT_EQ(callback.notices.back().notification, test.notification);
    EXPECT_EQ(seen, test.count);
    if (test.notification == SQX_NOTIFY_PROGRESS) {
      EXPECT_LT(callback.notices.back().value, 100);
    }

    // Every file on disk is one whose announcement came before the abort, whole.
    std::vector<std::string> announced;
    for (const Notice& notice : callback.Of(SQX_NOTIFY_NEXT_FILE_EXTRACT)) {
      std::string name = notice.fileName;
      std::replace(name.begin(), name.end(), '\\', '/');
      announced.push_back(name);
    }
    announced.pop_back(); // the file being extracted when the abort came
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(FilesBelow(Host("C:\\out")), announced);
    for (const TreeFile& file : Tree()) {
      if (!std::binary_search(announced.begin(), announced.end(), file.name)) continue;
      const auto bytes = platform::ReadFileBytes(Host("C:\\out") / file.name);
      EXPECT_TRUE(bytes && *bytes == file.bytes) << file.name;
    }
  }
}

// A killed extraction leaves its temporary files beside the files it was writing. The
// next extraction into those folders removes them, whichever reader takes the archive,
// and leaves alone the names that only look like them, a folder, and the file of a
// writer still at work.
TEST_F(ArchiverReaderTest, AnExtractionRemovesWhatAKilledOneLeftInItsFolders) {
  const std::string hex = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* reader;
    int volumeSize;
  };
  for (const Case& test :
       {Case{"own reader", 0}, Case{"libarchive, a set of volumes", SQX_VOLUME_FLOPPY_BYTES}}) {
    SCOPED_TRACE(test.reader);
    for (const fs::path& old : {Host("C:\\out"), Host("C:\\backup")})
      fs::remove_all(old);
    fs::create_directories(Host("C:\\backup"));
    WriteWithLibrary("C:\\backup\\a.cvb", "", test.volumeSize);
    EXPECT_EQ(DirectoryOf(Host("C:\\backup\\a.cvb")).has_value(), test.volumeSize == 0);

    const fs::path out = Host("C:\\out");
    fs::create_directories(out / "Mail" / ("Dir.part-" + hex));
    fs::create_directories(out / "Messages");
    const std::vector<std::string> left = {"Mail/Inbox.mbx.part-" + hex, "Mail/other.part-" + hex,
                                           "Messages/7.eml.part-" + hex};
    const std::vector<std::string> kept = {
        "Mail/Held.part-" + hex, "Mail/short.part-" + hex.substr(1),
        "Mail/upper.part-0123456789ABCDEF0123456789abcdef", "Messages/.part-" + hex,
        "Messages/7.eml.part-" + hex + "0"};
    for (const std::string& name : left)
      std::ofstream(out / name) << "left";
    for (const std::string& name : kept)
      std::ofstream(out / name) << "mine";
    const platform::Result<platform::FileInUseMark> held =
        platform::FileInUseMark::Take(out / kept[0]);
    ASSERT_TRUE(held) << held.message();

    ScriptedCallback callback;
    EXPECT_EQ(ExtractAll("C:\\backup\\a.cvb", "", callback), SQX_OK);
    std::vector<std::string> expected = kept;
    for (const TreeFile& file : Tree())
      expected.push_back(file.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(out), expected);
    EXPECT_TRUE(fs::is_directory(out / "Mail" / ("Dir.part-" + hex)));
  }
}

// A small archive rewritten with zip64 records everywhere they may stand: sizes and
// offsets in each directory record's zip64 field, the zip64 end record and its locator.
std::string WithZip64Records(const std::string& archive) {
  const auto get = [&](size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
      value = (value << 8) | static_cast<unsigned char>(archive[at + i]);
    return value;
  };
  const auto put = [](std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out.push_back(static_cast<char>(value >> (8 * i)));
  };
  const size_t end = archive.size() - 22;
  const uint64_t count = get(end + 10, 2);
  const size_t directoryOffset = get(end + 16, 4);
  std::string out = archive.substr(0, directoryOffset);
  for (size_t at = directoryOffset, i = 0; i < count; ++i) {
    const size_t nameLength = get(at + 28, 2);
    const size_t extraLength = get(at + 30, 2);
    std::string record = archive.substr(at, 46);
    for (size_t field : {20, 24, 42})
      record.replace(field, 4, "\xff\xff\xff\xff");
    std::string zip64;
    put(zip64, 0x0001, 2);
    put(zip64, 24, 2);
    put(zip64, get(at + 24, 4), 8);
    put(zip64, get(at + 20, 4), 8);
    put(zip64, get(at + 42, 4), 8);
    record[30] = static_cast<char>(extraLength + zip64.size());
    record[31] = static_cast<char>((extraLength + zip64.size()) >> 8);
    out += record + archive.substr(at + 46, nameLength) + zip64 +
           archive.substr(at + 46 + nameLength, extraLength);
    at += 46 + nameLength + extraLength;
  }
  const uint64_t directorySize = out.size() - directoryOffset;
  const uint64_t zip64End = out.size();
  put(out, 0x06064b50, 4);
  put(out, 44, 8);
  put(out, 45, 2);
  put(out, 45, 2);
  put(out, 0, 8);
  put(out, count, 8);
  put(out, count, 8);
  put(out, directorySize, 8);
  put(out, directoryOffset, 8);
  put(out, 0x07064b50, 4);
  put(out, 0, 4);
  put(out, zip64End, 8);
  put(out, 1, 4);
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, 0xffff, 2);
  put(out, 0xffff, 2);
  put(out, 0xffffffff, 4);
  put(out, 0xffffffff, 4);
  put(out, 0, 2);
  return out;
}

TEST_F(ArchiverReaderTest, ReadsZip64Records) {
  WriteWithLibrary("C:\\small.cvb", "");
  const auto plain = platform::ReadFileBytes(Host("C:\\small.cvb"));
  ASSERT_TRUE(plain);
  ASSERT_TRUE(platform::WriteFileAtomic(Host("C:\\large.cvb"), WithZip64Records(*plain)).ok());
  if (Shell("command -v 7z")) {
    EXPECT_TRUE(Shell("7z t " + Quoted(Host("C:\\large.cvb"))));
  }

  const auto before = DirectoryOf(Host("C:\\small.cvb"));
  const auto after = DirectoryOf(Host("C:\\large.cvb"));
  ASSERT_TRUE(before && after);
  ASSERT_EQ(after->entries.size(), Tree().size());
  for (size_t i = 0; i < Tree().size(); ++i) {
    SCOPED_TRACE(Tree()[i].name);
    EXPECT_EQ(after->entries[i].storedName, Tree()[i].name);
    EXPECT_EQ(after->entries[i].size, Tree()[i].bytes.size());
    EXPECT_EQ(after->entries[i].compressedSize, before->entries[i].compressedSize);
    EXPECT_EQ(after->entries[i].headerOffset, before->entries[i].headerOffset);
  }
  ScriptedCallback callback;
  EXPECT_EQ(ExtractAll("C:\\large.cvb", "", callback), SQX_OK);
  ExpectTreeRestored();
}

} // namespace
} // namespace corvane::archive
