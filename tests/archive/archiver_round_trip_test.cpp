/*
 * Drives the archive library's add, list and extract calls and checks three things: the result
 * code, the notices the callback received, and the files found on the host afterwards. Tests name
 * files by drive paths, and Host turns such a path into the host path where the bytes are read
 * back. A ScriptedCallback keeps its notices for later checks, while its answer function supplies
 * entry names and passwords, changes output paths or aborts. The answer therefore has to be set
 * before the call that needs it. Most tests first build an archive with Add, then list or extract
 * it.
 */
#include <archive.h>
#include <archive_entry.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "archiver_fixture.h"
#include "platform/file_io.h"
#include "support/child_session.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

// An unreadable file becomes a marker text, so a comparison fails with a readable message instead
// of dereferencing an empty result. An empty file still gives "", which keeps it distinct from a
// missing one.
std::string Read(const fs::path& path) {
  auto bytes = platform::ReadFileBytes(path);
  return bytes ? *bytes : "<missing>";
}

// A source tree with awkward names, each row naming its source and its entry name.
struct SourceFile {
  std::string source;
  // Given by the callback rather than derived from the source: C:\src\prefs.js is stored as
  // Mail\prefs.js, while the Greek name is stored without a folder.
  std::string entry;
  std::string bytes;
};

// Built on the first call and then shared. The order of the rows matters: listings are compared
// against it, and tests take row 1 as the large mailbox of 300,004 bytes.
const std::vector<SourceFile>& OddTree() {
  static const std::vector<SourceFile> files = {
      {"C:\\src\\prefs.js", "Mail\\prefs.js", "user_pref(1);\n"},
      {"C:\\src\\with blanks\\Posteingang Ärger.mbx", "Mail\\with blanks\\Posteingang Ärger.mbx",
       std::string(300000, 'x') + "tail"},
      {"C:\\src\\a\\b\\c\\d\\e\\deep.txt", "Mail\\a\\b\\c\\d\\e\\deep.txt", "deep"},
      {"C:\\src\\empty.dat", "Mail\\empty.dat", ""},
      {"C:\\src\\Ελληνικά.txt", "Ελληνικά.txt", "greek"},
  };
  return files;
}

class ArchiverRoundTripTest : public ArchiverTest {
protected:
  // Writes the odd tree and adds it under its entry names; returns the result.
  int AddOddTree(const std::string& archive, ScriptedCallback& callback,
                 const SqxAddOptions& options, const std::string& password = {}) {
    std::vector<std::string> sources;
    // The password here goes to the callback's answers alone. Encryption is requested through the
    // options, so a test can add an encrypted tree and leave this argument empty.
    ProgramAnswers answers({}, password);
    for (const SourceFile& file : OddTree()) {
      WriteFile(file.source, file.bytes);
      sources.push_back(file.source);
      // Filled in step with the sources, so that the nth name belongs to the nth source.
      answers.entryNames.push_back(file.entry);
    }
    callback.answer = answers;
    return Add(archive, sources, callback, options);
  }
};

TEST_F(ArchiverRoundTripTest, AddsListsAndExtractsByName) {
  ScriptedCallback adding;
  ASSERT_EQ(AddOddTree("C:\\backup\\Mail.cvb", adding, AddOptions()), SQX_OK);
  EXPECT_EQ(FilesBelow(Host("C:\\backup")), std::vector<std::string>{"Mail.cvb"});

  int code = -1;
  std::vector<std::string> expected;
  for (const SourceFile& file : OddTree())
    expected.push_back(file.entry);
  EXPECT_EQ(ListNames("C:\\backup\\Mail.cvb", code), expected);
  EXPECT_EQ(code, SQX_OK);

  // Names match without regard to case, non-ASCII letters included; entries come back in
  // archive order, whatever the order of the list.
  ScriptedCallback keeping;
  ASSERT_EQ(Extract("C:\\backup\\Mail.cvb",
                    {"ελληνικά.TXT", "mail\\WITH BLANKS\\posteingang äRGER.mbx"}, keeping,
                    ExtractOptions("C:\\out", true)),
            SQX_OK);
  const auto announced = keeping.Of(SQX_NOTIFY_NEXT_FILE_EXTRACT);
  ASSERT_EQ(announced.size(), 2u);
  // The mailbox is row 1 of the tree and the Greek file row 4, so the mailbox comes first although
  // the request names it second. The path has the stored spelling, not the requested one.
  EXPECT_EQ(announced[0].outputPath, "C:\\out\\Mail\\with blanks\\Posteingang Ärger.mbx");
  EXPECT_EQ(announced[1].outputPath, "C:\\out\\Ελληνικά.txt");
  EXPECT_EQ(Read(Host("C:\\out\\Mail\\with blanks\\Posteingang Ärger.mbx")), OddTree()[1].bytes);
  EXPECT_EQ(Read(Host("C:\\out\\Ελληνικά.txt")), "greek");

  // Without folder names only the file name is proposed; the callback's answer decides.
  ScriptedCallback dropping;
  dropping.answer = [](SqxCallbackInfo& info) {
    // The notification is tested first, so the path is examined just for extract notices.
    // "C:\flat\empty.dat" does not contain "deep" and keeps its proposed path.
    if (info.notification == SQX_NOTIFY_NEXT_FILE_EXTRACT &&
        std::strstr(info.outputPath, "deep") != nullptr) {
      std::strcpy(info.outputPath, "C:\\elsewhere\\renamed.txt");
    }
    return 1;
  };
  ASSERT_EQ(Extract("C:\\backup\\Mail.cvb", {"Mail\\a\\b\\c\\d\\e\\deep.txt", "Mail\\empty.dat"},
                    dropping, ExtractOptions("C:\\flat", false)),
            SQX_OK);
  // The recorded path is still the proposal, although the answer replaced it: the notice is
  // recorded before the answer runs.
  EXPECT_EQ(dropping.Of(SQX_NOTIFY_NEXT_FILE_EXTRACT)[0].outputPath, "C:\\flat\\deep.txt");
  EXPECT_EQ(Read(Host("C:\\elsewhere\\renamed.txt")), "deep");
  EXPECT_EQ(FilesBelow(Host("C:\\flat")), std::vector<std::string>{"empty.dat"});
}

TEST_F(ArchiverRoundTripTest, ExtractionReplacesAnExistingFile) {
  WriteFile("C:\\src\\infobak.ini", "[new]\n");
  ScriptedCallback adding;
  adding.answer = ProgramAnswers{{"infobak.ini"}};
  ASSERT_EQ(Add("C:\\a.cvb", {"C:\\src\\infobak.ini"}, adding, AddOptions()), SQX_OK);
  // This file has 17 bytes and its replacement 6, so writing over it without truncation would
  // leave a tail and fail the comparison.
  WriteFile("C:\\work\\infobak.ini", "[old and longer]\n");
  ScriptedCallback extracting;
  EXPECT_EQ(Extract("C:\\a.cvb", {"INFOBAK.INI"}, extracting, ExtractOptions("C:\\work", false)),
            SQX_OK);
  EXPECT_EQ(Read(Host("C:\\work\\infobak.ini")), "[new]\n");
  EXPECT_EQ(FilesBelow(Host("C:\\work")), std::vector<std::string>{"infobak.ini"});
}

// Names on the drive match without regard to case, as Wine matches them: a file that
// differs from the entry's name only in case is the one replaced, also when new files
// have gone into its folder in the same extraction.
TEST_F(ArchiverRoundTripTest, ExtractionReplacesAFileWhoseNameDiffersInCase) {
  WriteFile("C:\\src\\new.ini", "[new]\n");
  WriteFile("C:\\src\\prefs.ini", "[prefs]\n");
  ScriptedCallback adding;
  adding.answer = ProgramAnswers{{"new.ini", "prefs.ini"}};
  // The order of the entries is part of the test: new.ini goes into the folder first, and the
  // existing PREFS.INI must still be found after that.
  ASSERT_EQ(Add("C:\\a.cvb", {"C:\\src\\new.ini", "C:\\src\\prefs.ini"}, adding, AddOptions()),
            SQX_OK);
  WriteFile("C:\\work\\PREFS.INI", "[old]\n");
  ScriptedCallback extracting;
  EXPECT_EQ(Extract("C:\\a.cvb", {"*.*"}, extracting, ExtractOptions("C:\\work", false)), SQX_OK);
  // The replaced file keeps the case it had on the drive. In byte order capitals sort before small
  // letters, hence PREFS.INI comes first.
  EXPECT_EQ(FilesBelow(Host("C:\\work")), (std::vector<std::string>{"PREFS.INI", "new.ini"}));
  EXPECT_EQ(Read(Host("C:\\work\\PREFS.INI")), "[prefs]\n");
}

TEST_F(ArchiverRoundTripTest, CallsBackOncePerListedFileEvenForMissingOnesAndFolders) {
  WriteFile("C:\\src\\one.txt", "1");
  // Gives the listed folder some content, so the listing at the end also shows that adding a
  // folder does not pull in the files inside it.
  WriteFile("C:\\src\\folder\\inside.txt", "in");
  WriteFile("C:\\src\\two.txt", std::string(3 << 20, 'z'));
  ScriptedCallback callback;
  callback.answer = ProgramAnswers{{"P\\one.txt", "P\\gone.txt", "P\\folder", "P\\two.txt"}};
  ASSERT_EQ(Add("C:\\b.cvb",
                {"C:\\src\\one.txt", "C:\\src\\gone.txt", "C:\\src\\folder", "C:\\src\\two.txt"},
                callback, AddOptions()),
            SQX_OK);

  std::vector<std::string> seen;
  std::vector<int> progressOfTwo;
  for (const Notice& notice : callback.notices) {
    if (notice.notification == SQX_NOTIFY_NEXT_FILE_ADD) seen.push_back(notice.fileName);
    // Progress belongs to the file announced last, so once four names have been seen it is that of
    // two.txt.
    if (notice.notification == SQX_NOTIFY_PROGRESS && seen.size() == 4) {
      progressOfTwo.push_back(notice.value);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\src\\one.txt", "C:\\src\\gone.txt",
                                            "C:\\src\\folder", "C:\\src\\two.txt"}));
  // A 3 MB file reports a few times on its way, rising, and ends at 100.
  ASSERT_GE(progressOfTwo.size(), 3u);
  EXPECT_TRUE(std::is_sorted(progressOfTwo.begin(), progressOfTwo.end()));
  EXPECT_LE(progressOfTwo.size(), 4u);
  EXPECT_EQ(progressOfTwo.back(), 100);

  int code = -1;
  // The missing file and the folder were announced and given names, yet they leave no entry and do
  // not turn the result into an error.
  EXPECT_EQ(ListNames("C:\\b.cvb", code), (std::vector<std::string>{"P\\one.txt", "P\\two.txt"}));
}

TEST_F(ArchiverRoundTripTest, PasswordProtectsTheDataButNotTheNames) {
  ScriptedCallback adding;
  ASSERT_EQ(AddOddTree("C:\\secret.cvb", adding, AddOptions("Sesam öffne dich")), SQX_OK);
  int code = -1;
  EXPECT_EQ(ListNames("C:\\secret.cvb", code).size(), OddTree().size());
  EXPECT_EQ(code, SQX_OK);

  // The right password is asked for once and serves every entry.
  ScriptedCallback right;
  right.answer = ProgramAnswers{{}, "Sesam öffne dich"};
  ASSERT_EQ(Extract("C:\\secret.cvb", {"*.*"}, right, ExtractOptions("C:\\out", true)), SQX_OK);
  EXPECT_EQ(right.Of(SQX_NOTIFY_PASSWORD).size(), 1u);
  EXPECT_EQ(Read(Host("C:\\out\\Mail\\prefs.js")), "user_pref(1);\n");

  struct Case {
    const char* password;
    int expected;
  };
  // An empty password counts as none given and has its own code, different from that of a wrong
  // one.
  for (const Case& wrong :
       {Case{"sesam", SQX_ERROR_WRONG_PASSWORD}, Case{"", SQX_ERROR_PASSWORD_MISSING}}) {
    SCOPED_TRACE(wrong.password);
    ScriptedCallback callback;
    callback.answer = ProgramAnswers{{}, wrong.password};
    EXPECT_EQ(Extract("C:\\secret.cvb", {"*.*"}, callback, ExtractOptions("C:\\wrong", true)),
              wrong.expected);
    // A failed password is not asked for again, neither for a retry nor for the entries that
    // follow.
    EXPECT_EQ(callback.Of(SQX_NOTIFY_PASSWORD).size(), 1u);
    // Nothing with data is written: an empty file has no data to encrypt, so the ZIP
    // writer stores it in the clear, and it is the one file that comes out.
    EXPECT_EQ(FilesBelow(Host("C:\\wrong")), std::vector<std::string>{"Mail/empty.dat"});
    // Without this the second case would find the first one's empty.dat and could pass without
    // writing anything.
    fs::remove_all(Host("C:\\wrong"));
  }

  // Answering the password request with "abort" aborts.
  ScriptedCallback aborting;
  aborting.answer = [](SqxCallbackInfo& info) {
    return info.notification == SQX_NOTIFY_PASSWORD ? 0 : 1;
  };
  EXPECT_EQ(Extract("C:\\secret.cvb", {"*.*"}, aborting, ExtractOptions("C:\\wrong", true)),
            SQX_ERROR_ABORTED);
}

TEST_F(ArchiverRoundTripTest, AnotherZipToolOpensAnEncryptedArchive) {
  if (std::system("command -v 7z >/dev/null 2>&1") != 0) GTEST_SKIP() << "7z is not installed";
  ScriptedCallback adding;
  ASSERT_EQ(AddOddTree("C:\\interop.cvb", adding, AddOptions("pa55 word")), SQX_OK);
  const fs::path out = temp_.path() / "7z-out";
  // The quotes keep the blank in the password and any in the paths from splitting the arguments;
  // -y answers 7z's questions, so it cannot wait for input.
  const std::string command = "7z x -y -p'pa55 word' -o'" + out.string() + "' '" +
                              Host("C:\\interop.cvb").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Read(out / "Mail/with blanks/Posteingang Ärger.mbx"), OddTree()[1].bytes);
  const std::string wrong =
      "7z t -p'nope' '" + Host("C:\\interop.cvb").string() + "' >/dev/null 2>&1";
  // The same archive must fail with another password; otherwise the extraction above would not
  // show that the password matters.
  EXPECT_NE(std::system(wrong.c_str()), 0);
}

TEST_F(ArchiverRoundTripTest, AbortKeepsTheOlderArchiveAndLeavesNothingBehind) {
  WriteFile("C:\\src\\old.txt", "old");
  ScriptedCallback first;
  first.answer = ProgramAnswers{{"old.txt"}};
  ASSERT_EQ(Add("C:\\backup\\Mail.cvb", {"C:\\src\\old.txt"}, first, AddOptions()), SQX_OK);
  const std::string oldArchive = Read(Host("C:\\backup\\Mail.cvb"));

  for (const char* abortAt : {"add", "progress"}) {
    SCOPED_TRACE(abortAt);
    // Three megabytes are enough for progress values between 0 and 100, which the "progress" case
    // needs in order to stop in the middle of the file.
    WriteFile("C:\\src\\big.bin", RandomBytes(3 << 20, 1));
    ScriptedCallback aborting;
    // The counter lives in the lambda, so it starts at 0 for each abort point. "add" stops when
    // the second file is announced, after big.bin has had its turn; "progress" stops inside
    // big.bin.
    aborting.answer = [abortAt, adds = 0](SqxCallbackInfo& info) mutable {
      if (info.notification == SQX_NOTIFY_NEXT_FILE_ADD && ++adds == 2 &&
          std::strcmp(abortAt, "add") == 0) {
        return 0;
      }
      if (info.notification == SQX_NOTIFY_PROGRESS && info.value > 0 && info.value < 100 &&
          std::strcmp(abortAt, "progress") == 0) {
        return 0;
      }
      return 1;
    };
    SqxAddOptions options = AddOptions();
    options.multipleVolumes = 1;
    options.volumeSize = SQX_VOLUME_FLOPPY_BYTES;
    EXPECT_EQ(
        Add("C:\\backup\\Mail.cvb", {"C:\\src\\big.bin", "C:\\src\\old.txt"}, aborting, options),
        SQX_ERROR_ABORTED);
    EXPECT_EQ(Read(Host("C:\\backup\\Mail.cvb")), oldArchive);
    // Any volume or temporary file left by the aborted run would show up here beside the old
    // archive.
    EXPECT_EQ(FilesBelow(Host("C:\\backup")), std::vector<std::string>{"Mail.cvb"});
  }
}

TEST_F(ArchiverRoundTripTest, FailuresAreNeverSuccess) {
  WriteFile("C:\\src\\a.txt", "a");
  ScriptedCallback callback;
  callback.answer = ProgramAnswers{{"..\\escape.txt"}};
  EXPECT_EQ(Add("C:\\bad.cvb", {"C:\\src\\a.txt"}, callback, AddOptions()),
            SQX_ERROR_UNSAFE_ENTRY_NAME);
  EXPECT_FALSE(fs::exists(Host("C:\\bad.cvb")));

  SqxAddOptions badVolumes = AddOptions();
  badVolumes.multipleVolumes = 1;
  badVolumes.volumeSize = 10;
  // The callback still proposes the unsafe name from above, so this code also shows that a bad
  // option takes precedence over a bad name.
  EXPECT_EQ(Add("C:\\bad.cvb", {"C:\\src\\a.txt"}, callback, badVolumes), SQX_ERROR_INVALID_OPTION);

  // Starts as success, so a listing that left the code untouched would fail the check.
  int code = SQX_OK;
  ListNames("C:\\nothing.cvb", code);
  EXPECT_EQ(code, SQX_ERROR_ARCHIVE_NOT_FOUND);
  WriteFile("C:\\garbage.cvb", "this is no zip file at all");
  ListNames("C:\\garbage.cvb", code);
  EXPECT_EQ(code, SQX_ERROR_ARCHIVE_DAMAGED);

  // A truncated archive: its central directory is gone.
  ScriptedCallback adding;
  adding.answer = ProgramAnswers{{"a.txt"}};
  ASSERT_EQ(Add("C:\\cut.cvb", {"C:\\src\\a.txt"}, adding, AddOptions()), SQX_OK);
  // A ZIP end record without a comment takes 22 bytes, so cutting 30 removes it along with the 8
  // bytes before it.
  fs::resize_file(Host("C:\\cut.cvb"), fs::file_size(Host("C:\\cut.cvb")) - 30);
  ScriptedCallback extracting;
  EXPECT_NE(Extract("C:\\cut.cvb", {"a.txt"}, extracting, ExtractOptions("C:\\out", true)), SQX_OK);
  EXPECT_FALSE(fs::exists(Host("C:\\out\\a.txt")));
}

// Extracted files are written on a thread of their own; a full disk met there must still
// be the result, and leave neither the file nor its temporary behind. A file-size limit
// plays the full disk (the tests run as root).
TEST_F(ArchiverRoundTripTest, AFullDiskWhileExtractingIsTheResultAndTheRestIsWritten) {
  // The middle file alone exceeds the limit of 100,000 bytes, with one small file before it and
  // one after, to show that extraction goes on past the failure.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"small.txt", "small"}, {"large.bin", RandomBytes(300'000, 9)}, {"last.txt", "last"}};
  std::vector<std::string> sources, names;
  for (const auto& [name, bytes] : files) {
    WriteFile("C:\\src\\" + name, bytes);
    sources.push_back("C:\\src\\" + name);
    names.push_back(name);
  }
  ScriptedCallback adding;
  adding.answer = ProgramAnswers{names};
  ASSERT_EQ(Add("C:\\a.cvb", sources, adding, AddOptions()), SQX_OK);

  // The limit is set in a child process because it also lowers the hard limit, which a process
  // without privileges cannot raise again. The archive is made beforehand, outside the limit.
  testing::ChildSession child(testing::ChildSession::Terminal::kNone, [&] {
    const rlimit size{100'000, 100'000};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("no limit");
    // By default this signal ends the process. Once it is ignored, the write past the limit fails
    // with an error that the library can report.
    std::signal(SIGXFSZ, SIG_IGN);
    ScriptedCallback extracting;
    return std::to_string(
        Extract("C:\\a.cvb", {"*.*"}, extracting, ExtractOptions("C:\\out", false)));
  });
  EXPECT_EQ(child.Result(), std::to_string(SQX_ERROR_DISK_FULL));
  // The files that fit are written, the one after the failure too; the one that does not
  // fit leaves nothing behind.
  EXPECT_EQ(FilesBelow(Host("C:\\out")), (std::vector<std::string>{"last.txt", "small.txt"}));
}

// An archive written by another tool with names that climb out of any folder.
void WriteHostileArchive(const fs::path& path) {
  // "dir/../../up.txt" goes one folder down and two up, so it ends above its start although it
  // does not begin with "..".
  WriteNamedArchive(path, {"../x.txt", "/tmp/absolute.txt", "C:/windows/drive.txt", "ok/good.txt",
                           "dir/../../up.txt", "last.txt"});
}

TEST_F(ArchiverRoundTripTest, RefusesNamesThatClimbOutAndExtractsTheRest) {
  WriteHostileArchive(Host("C:\\hostile.cvb"));
  int code = -1;
  // Listing still shows all six names, the unsafe ones included; refusal happens on extraction.
  EXPECT_EQ(ListNames("C:\\hostile.cvb", code).size(), 6u);
  // Names are refused in both modes, even where dropping the folders would turn "../x.txt" into a
  // harmless-looking "x.txt".
  for (bool keepFolderNames : {true, false}) {
    SCOPED_TRACE(keepFolderNames);
    // Each turn starts from an empty drive, since the whole drive is compared below; the archive
    // lies on it and has to be written again.
    fs::remove_all(prefix_.DriveC());
    fs::create_directories(prefix_.DriveC());
    WriteHostileArchive(Host("C:\\hostile.cvb"));
    ScriptedCallback callback;
    EXPECT_EQ(Extract("C:\\hostile.cvb", {"*.*"}, callback,
                      ExtractOptions("C:\\deep\\out", keepFolderNames)),
              SQX_ERROR_UNSAFE_ENTRY_NAME);
    const auto announced = callback.Of(SQX_NOTIFY_NEXT_FILE_EXTRACT);
    // The four refused names are not announced at all, so the callback has no chance to give them
    // another path.
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(
        FilesBelow(prefix_.DriveC()),
        keepFolderNames
            ? (std::vector<std::string>{"deep/out/last.txt", "deep/out/ok/good.txt", "hostile.cvb"})
            : (std::vector<std::string>{"deep/out/good.txt", "deep/out/last.txt", "hostile.cvb"}));
  }
}

} // namespace
} // namespace corvane::archive
