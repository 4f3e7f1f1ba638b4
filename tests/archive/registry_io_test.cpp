/*
 * Exercises exporting registry keys to .reg text and importing them again, against a Wine prefix
 * built in a temporary folder. A typical test writes a hive, runs io_ on it, and then compares
 * either the exact text produced or the values read back through registry_. Import tests go the
 * other way, writing hand-made bytes to C:\work and checking what reached the registry. The
 * expected results depend on which rules a file falls under: the escaped form that export marks
 * with a comment line, the registry editor's two forms, or the older unmarked line format. Further
 * tests cover a locked prefix, unreadable input, malformed lines and the number of bytes an import
 * writes.
 */
#include "archive/registry_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "archive/registry_text.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/registry_value.h"
#include "support/hive_builder.h"
#include "support/prefix_files.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::archive {
namespace {

using platform::Hive;
using platform::NamedValue;
using platform::RegistryValue;
using platform::RootKey;
using platform::ValueType;

// Puts the low byte first, so u"abc" becomes 61 00 62 00 63 00. No terminator is added; a test
// that wants one appends it, which lets the tests build strings that lack it.
std::string Utf16(std::u16string_view units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Stands in for a running Wine server of the prefix: a child process holds a POSIX
// lock on the file where the registry looks for one, until the object goes away.
class FakeWineServer {
public:
  // The lock folder is named after the device and inode of the prefix in hexadecimal, so the
  // prefix folder must exist already. A failure leaves locked_ false instead of throwing, which is
  // why a test has to assert locked() before relying on the object.
  FakeWineServer(const std::filesystem::path& wineUserFolder, const std::filesystem::path& prefix) {
    struct stat info {};
    if (::stat(prefix.c_str(), &info) != 0) return;
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    const std::filesystem::path lockFile = wineUserFolder / name / "lock";
    std::filesystem::create_directories(lockFile.parent_path());
    // The pipe tells the parent when the lock is held. Without it the test could run on before the
    // child has got that far.
    int ready[2];
    if (::pipe(ready) != 0) return;
    // A separate process is needed because POSIX record locks belong to a process: a lock taken
    // here would not conflict with the test's own checks. A child does not inherit such locks
    // either, so it takes the lock itself after the fork.
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
      // Zeroed start and length, counted from SEEK_SET, cover the whole file however long it
      // grows.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // F_SETLK fails at once instead of waiting, and the byte is sent only after the lock is
      // held. On failure the child leaves through _exit, so it runs none of the exit handlers or
      // test code copied from the parent.
      if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0 || ::write(ready[1], "x", 1) != 1) {
        ::_exit(1);
      }
      // The lock lasts only as long as the child does, so it sleeps until it is killed. The loop
      // covers pause returning after a handled signal.
      for (;;)
        ::pause();
    }
    ::close(ready[1]);
    // The parent has closed its own write end, so if the child dies without reporting, read sees
    // end of file and returns 0 instead of blocking forever.
    char byte = 0;
    locked_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  // A copy would kill and reap the same process a second time, when its id might already belong to
  // another one.
  FakeWineServer(const FakeWineServer&) = delete;
  FakeWineServer& operator=(const FakeWineServer&) = delete;
  // The check matters because kill with -1 or 0 would signal a whole set of processes instead of
  // one child. Waiting after the kill means the child is gone, and its lock with it, before the
  // destructor returns.
  ~FakeWineServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  bool locked() const { return locked_; }

private:
  // Stays -1 when setup stops before the fork or the fork fails; the destructor then has nothing
  // to end.
  pid_t pid_ = -1;
  bool locked_ = false;
};

// Bytes this process has written so far, or nullopt where the kernel does not say.
std::optional<long long> BytesWrittenByProcess() {
  // The file holds pairs such as "wchar: 1234". A file that cannot be opened, or a pair that does
  // not parse, ends the loop and gives nullopt.
  std::ifstream io("/proc/self/io");
  std::string field;
  long long number = 0;
  while (io >> field >> number) {
    // This counter covers the bytes handed to write calls, even those still in the page cache, so
    // a write shows up without any flush to disk.
    if (field == "wchar:") return number;
  }
  return std::nullopt;
}

// Each test gets a new fixture, and with it a new temporary folder, prefix and registry, so
// nothing carries over between tests. Rounds of a loop inside one test do share them, which is why
// those loops reset keys or hives themselves.
class RegistryIoTest : public ::testing::Test {
protected:
  // Exports and hand-made files go to this folder. Export does not make a missing folder, as the
  // test with "C:\no such folder" shows.
  RegistryIoTest() { files_.MakeFolder("C:\\work"); }

  std::string ReadFile(std::string_view path) { return files_.ReadFile(path); }
  void WriteFile(std::string_view path, std::string_view bytes) { files_.WriteFile(path, bytes); }

  // A failed read marks the test as failed but returns an empty list, so callers check the size
  // with ASSERT before they index into it.
  std::vector<NamedValue> ValuesOf(RootKey root, std::string_view path) {
    auto values = registry_.Key(root, path).Values();
    EXPECT_TRUE(values.ok()) << values.message();
    return values.ok() ? *values : std::vector<NamedValue>{};
  }

  // A missing key or value gives nullopt without failing the test, and the callers that expect a
  // value to be absent rely on this. A read error also gives nullopt, but records a failure with
  // its message.
  std::optional<RegistryValue> ValueOf(RootKey root, std::string_view path, std::string_view name) {
    auto value = registry_.Key(root, path).ReadValue(name);
    EXPECT_TRUE(value.ok()) << value.message();
    return value.ok() ? *value : std::nullopt;
  }

  // An error while looking the key up counts as false.
  bool KeyExists(RootKey root, std::string_view path) {
    return registry_.Key(root, path).Exists().value_or(false);
  }

  // The order of these members matters: each is built from ones above it, and destruction runs in
  // reverse, so io_ goes before the registry, file system and prompts it was given.
  testing::TempFolder temp_;
  testing::PrefixFiles files_{temp_.path() / "prefix"};
  platform::Prefix prefix_{files_.Root()};
  // Keeps the registry's surroundings inside the temporary folder. The wineServer.userFolder in
  // here is also where FakeWineServer puts its lock file, so both sides look in the same place.
  platform::RegistryOptions options_ = testing::IsolatedRegistryOptions(temp_.path());
  platform::Registry registry_{prefix_, options_};
  platform::FileSystem fileSystem_{prefix_};
  testing::ScriptedPrompts prompts_;
  // Holds state between calls: the chosen source and destination, the RegistryData lines and the
  // last error text.
  TIORegistry io_{registry_, fileSystem_, prompts_};
};

// Pins the order of the blocks. K is followed by both its direct subkeys A and B, and only then by
// A\A1, A\A1\A1x and B\B1. The hive names just the deepest paths, so the blocks for A, A1 and B
// also show that keys in between are exported.
TEST_F(RegistryIoTest, ExportWritesEachKeyBeforeDescendingIntoItsSubkeys) {
  testing::WriteHive(prefix_, Hive::kUser,
                     {{"Software\\K",
                       {{"", RegistryValue::String("default")},
                        {"Bytes", RegistryValue::Binary("\x01\xFF")},
                        {"Number", RegistryValue::Dword(10)},
                        {"Text", RegistryValue::String("plain")}}},
                      {"Software\\K\\A\\A1\\A1x", {}},
                      {"Software\\K\\B\\B1", {{"Empty", RegistryValue::Binary("")}}},
                      {"Software\\Other", {{"x", RegistryValue::Dword(1)}}}});
  // The leading backslash of the path does not reach the key line in the file.
  ASSERT_TRUE(io_.ExportKey("HKEY_CURRENT_USER", "\\Software\\K", true, "C:\\work\\k.reg"))
      << io_.LastErrorText();
  // A blank line stands before each key block and none after the last. Numbers are eight
  // upper-case hexadecimal digits, so 10 becomes 0000000A, and Software\Other is left out because
  // it lies beside K.
  EXPECT_EQ(ReadFile("C:\\work\\k.reg"), "REGEDIT4\r\n"
                                         "; Corvane escaped strings\r\n"
                                         "\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\K]\r\n"
                                         "\"\"=\"default\"\r\n"
                                         "\"Bytes\"=hex:01,FF\r\n"
                                         "\"Number\"=dword:0000000A\r\n"
                                         "\"Text\"=\"plain\"\r\n"
                                         "\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\K\\A]\r\n"
                                         "\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\K\\B]\r\n"
                                         "\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\K\\A\\A1]\r\n"
                                         "\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\K\\A\\A1\\A1x]\r\n"
                                         "\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\K\\B\\B1]\r\n"
                                         "\"Empty\"=hex:\r\n");

  // Without subkeys the key is written alone; an empty root name is the current user.
  ASSERT_TRUE(io_.ExportKey("", "Software\\K", false, "C:\\work\\alone.reg"));
  EXPECT_EQ(ReadFile("C:\\work\\alone.reg"),
            "REGEDIT4\r\n; Corvane escaped strings\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n"
            "\"\"=\"default\"\r\n\"Bytes\"=hex:01,FF\r\n\"Number\"=dword:0000000A\r\n"
            "\"Text\"=\"plain\"\r\n");
}

// Covers values that need escapes or a typed byte list. The expected text also lists the values by
// name, although "Path" comes first in the hive below.
TEST_F(RegistryIoTest, ExportWritesEscapesAndTypesAsTheRegistryEditorReadsThem) {
  // The last four are raw values that the normal constructors would not produce: a string without
  // its terminator, three bytes that cannot be whole UTF-16 units, a dword of one byte, and a type
  // number outside the usual range.
  testing::WriteHive(
      prefix_, Hive::kMachine,
      {{"Software\\Esc",
        {{"Path \"quoted\"", RegistryValue::String("C:\\dir\\ \"x\"")},
         {"Expand", RegistryValue::ExpandString("%A%")},
         {"List", RegistryValue::MultiString({"a", "b"})},
         {"Long", RegistryValue::Qword(1)},
         {"NoEnd", RegistryValue::Raw(ValueType::kString, std::string("a\0", 2))},
         {"Odd", RegistryValue::Raw(ValueType::kExpandString, std::string("a\0b", 3))},
         {"Short", RegistryValue::Raw(ValueType::kDword, "\x01")},
         {"Wine", RegistryValue::Raw(static_cast<ValueType>(0xffff0007), "\x05")}}}});
  // Text shrinks to one byte per character here: "%A%" becomes 25,41,25,00. NoEnd holds the units
  // for "a" alone, so it is written as 61 with no closing 00, which keeps the missing terminator
  // visible. Odd has half a unit left over, so its three bytes are written unchanged under raw(2).
  ASSERT_TRUE(io_.ExportKey("HKEY_LOCAL_MACHINE", "Software\\Esc", false, "C:\\work\\e.reg"));
  // The text types are 8-bit text, as the registry editor reads them from a REGEDIT4
  // file; only bytes that are no whole text keep a form of their own.
  EXPECT_EQ(ReadFile("C:\\work\\e.reg"), "REGEDIT4\r\n; Corvane escaped strings\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Esc]\r\n"
                                         "\"Expand\"=hex(2):25,41,25,00\r\n"
                                         "\"List\"=hex(7):61,00,62,00,00\r\n"
                                         "\"Long\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                         "\"NoEnd\"=hex(1):61\r\n"
                                         "\"Odd\"=raw(2):61,00,62\r\n"
                                         "\"Path \\\"quoted\\\"\"=\"C:\\\\dir\\\\ \\\"x\\\"\"\r\n"
                                         "\"Short\"=hex(4):01\r\n"
                                         "\"Wine\"=hex(ffff0007):05\r\n");
}

// The full round trip: export, delete the key, import, and compare names, types and bytes with
// what was there before.
TEST_F(RegistryIoTest, EveryTypeAndByteComesBack) {
  // Many of these would be misread if the quoting were lost: the string "dword:0000000A" must not
  // turn into a number, the name "@" must not become the default value, and line breaks in a name
  // or value must not split the line.
  const std::vector<std::pair<std::string, RegistryValue>> values = {
      {"", RegistryValue::String("the default")},
      {"plain", RegistryValue::String("some text")},
      {"empty", RegistryValue::String("")},
      {"quotes", RegistryValue::String("say \"hi\" \"")},
      {"backslashes", RegistryValue::String("C:\\Program Files\\x\\")},
      {"trailing escape", RegistryValue::String("ends with \\\"")},
      {"looks like number", RegistryValue::String("dword:0000000A")},
      {"looks like bytes", RegistryValue::String("hex:01,02")},
      {"looks like typed", RegistryValue::String("hex(2):00")},
      {"non-ascii", RegistryValue::String("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xA7")},
      {"line breaks", RegistryValue::String("one\r\ntwo\n")},
      {"odd length", RegistryValue::Raw(ValueType::kString, std::string("a\0b", 3))},
      {"odd expand", RegistryValue::Raw(ValueType::kExpandString, "\x01")},
      {"odd multi", RegistryValue::Raw(ValueType::kMultiString, std::string("a\0\0\0\0", 5))},
      {"non-ascii expand", RegistryValue::ExpandString("%APPDATA%\\\xC3\xA9\xE6\x97\xA5")},
      {"no terminator", RegistryValue::Raw(ValueType::kString, Utf16(u"abc"))},
      {"inner nul", RegistryValue::Raw(ValueType::kString, Utf16(std::u16string(u"a\0b\0", 4)))},
      {"lone surrogate", RegistryValue::Raw(ValueType::kString, Utf16(u"\xD800x") + '\0' + '\0')},
      {"no bytes", RegistryValue::Raw(ValueType::kString, "")},
      {"expand", RegistryValue::ExpandString("%APPDATA%\\Mail")},
      {"multi", RegistryValue::MultiString({"first", "", "th\"ird\\"})},
      {"multi empty", RegistryValue::MultiString({})},
      {"multi nothing", RegistryValue::Raw(ValueType::kMultiString, "")},
      {"dword", RegistryValue::Dword(10)},
      {"dword max", RegistryValue::Dword(0xFFFFFFFF)},
      {"dword short", RegistryValue::Raw(ValueType::kDword, "\x01\x02")},
      {"dword big endian", RegistryValue::Raw(ValueType::kDwordBigEndian, "\x00\x00\x00\x01")},
      {"qword", RegistryValue::Qword(0x0123456789ABCDEFull)},
      {"binary", RegistryValue::Binary(std::string("\x01\xFF\x00\x7F", 4))},
      {"binary empty", RegistryValue::Binary("")},
      {"none", RegistryValue::Raw(ValueType::kNone, "\x01")},
      {"odd type", RegistryValue::Raw(static_cast<ValueType>(0xffff0007), "\x05\x06")},
      {"name \"with\" quotes\\and=equals", RegistryValue::Dword(1)},
      {"\xC3\xA9t\xC3\xA9", RegistryValue::Dword(2)},
      {"name\r\nbroken", RegistryValue::Dword(3)},
      {"@", RegistryValue::Dword(4)},
  };
  // Quotes and Cyrillic letters test the key line itself. The subkey [Sub] adds brackets of its
  // own, so a reader that stopped at the first closing bracket would lose the end of the name.
  const std::string keyName = "Software\\Round \"Trip\"\\\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87";
  testing::WriteHive(prefix_, Hive::kUser,
                     {{keyName, values}, {"Software\\Round \"Trip\"\\[Sub]", {}}});
  // The comparison starts from what the registry returns, not from the list above, so it does not
  // depend on the order in which values are listed.
  const std::vector<NamedValue> before = ValuesOf(RootKey::kCurrentUser, keyName);
  ASSERT_EQ(before.size(), values.size());

  // Through a file and through RegistryData alike.
  for (const bool throughFile : {true, false}) {
    SCOPED_TRACE(throughFile ? "file" : "RegistryData");
    // Export appends to these lines, so leftovers would end up in front of the new text.
    io_.RegistryData().clear();
    // Destination and source must be switched together. With eiProperty the text passes through
    // RegistryData although the calls still name a file.
    io_.SetExportDestination(throughFile ? TExpImpSource::eiFile : TExpImpSource::eiProperty);
    io_.SetImportSource(throughFile ? TExpImpSource::eiFile : TExpImpSource::eiProperty);
    ASSERT_TRUE(
        io_.ExportKey("HKEY_CURRENT_USER", "Software\\Round \"Trip\"", true, "C:\\work\\round.reg"))
        << io_.LastErrorText();
    // Without this the import could pass by finding the old values still in place. The
    // dereferenced result must be true as well, which is stricter than the ok() checks elsewhere
    // that allow the key to be missing.
    ASSERT_TRUE(*registry_.Key(RootKey::kCurrentUser, "Software\\Round \"Trip\"").Delete());

    ASSERT_TRUE(io_.ImportFile("C:\\work\\round.reg")) << io_.LastErrorText();
    const std::vector<NamedValue> after = ValuesOf(RootKey::kCurrentUser, keyName);
    // Sizes are checked first because the loop indexes both lists.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].name, before[i].name);
      EXPECT_EQ(after[i].value, before[i].value) << before[i].name;
    }
    EXPECT_TRUE(KeyExists(RootKey::kCurrentUser, "Software\\Round \"Trip\"\\[Sub]"));
  }
}

// Exporting has a side effect here: the key that was not there exists afterwards. The next test
// shows that this does not happen while Wine holds the prefix.
TEST_F(RegistryIoTest, ExportOfAMissingKeyCreatesItAndWritesItsEmptyBlock) {
  ASSERT_TRUE(io_.ExportKey("HKEY_CURRENT_USER", "\\Software\\Missing", true, "C:\\work\\m.reg"));
  EXPECT_EQ(
      ReadFile("C:\\work\\m.reg"),
      "REGEDIT4\r\n; Corvane escaped strings\r\n\r\n[HKEY_CURRENT_USER\\Software\\Missing]\r\n");
  EXPECT_TRUE(KeyExists(RootKey::kCurrentUser, "Software\\Missing"));
}

TEST_F(RegistryIoTest, WhileWineRunsExportsWithoutCreatingAndImportsNothing) {
  testing::WriteHive(prefix_, Hive::kUser, {{"Software\\Here", {{"v", RegistryValue::Dword(1)}}}});
  WriteFile("C:\\work\\in.reg",
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\New]\r\n\"v\"=\"x\"\r\n");
  // Started only after the hive and the input file are in place, and kept until the test ends, so
  // the checks below all run under the lock.
  FakeWineServer wine(options_.wineServer.userFolder, prefix_.Root());
  ASSERT_TRUE(wine.locked());

  // The text equals that of an unlocked export of a missing key; only the creation of the key is
  // left out, as the check further down confirms.
  EXPECT_TRUE(io_.ExportKey("HKEY_CURRENT_USER", "Software\\Missing", false, "C:\\work\\m.reg"))
      << io_.LastErrorText();
  EXPECT_EQ(
      ReadFile("C:\\work\\m.reg"),
      "REGEDIT4\r\n; Corvane escaped strings\r\n\r\n[HKEY_CURRENT_USER\\Software\\Missing]\r\n");
  // Reading is allowed while Wine runs.
  EXPECT_TRUE(io_.ExportKey("HKEY_CURRENT_USER", "Software\\Here", false, "C:\\work\\h.reg"));
  EXPECT_NE(ReadFile("C:\\work\\h.reg").find("\"v\"=dword:00000001"), std::string::npos);

  // Refused as a whole, with an error text that mentions Wine, and the key named in the file is
  // not created.
  EXPECT_FALSE(io_.ImportFile("C:\\work\\in.reg"));
  EXPECT_NE(io_.LastErrorText().find("Wine"), std::string::npos) << io_.LastErrorText();
  EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\Missing"));
  EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\New"));
}

// The export fails part-way, yet the file holds the header only. Not even the block of Looped
// itself appears, although that key can be read.
TEST_F(RegistryIoTest, AnExportThatCannotReadItsKeysLeavesTheHeaderAlone) {
  // A link that leads back to its own parent makes the tree endless.
  testing::WriteHive(
      prefix_, Hive::kUser,
      {{"Software\\Looped", {{"v", RegistryValue::Dword(1)}}},
       {"Software\\Looped\\Again", {}, "\\Registry\\User\\S-1-5-21-0-0-0-1000\\Software\\Looped"}});
  // Subkeys are requested, so the walk enters Again, which links back to Looped. The later call
  // asks for the key alone, so there only the missing folder can make it fail.
  EXPECT_FALSE(io_.ExportKey("HKEY_CURRENT_USER", "Software\\Looped", true, "C:\\work\\l.reg"));
  EXPECT_FALSE(io_.LastErrorText().empty());
  EXPECT_EQ(ReadFile("C:\\work\\l.reg"), "REGEDIT4\r\n; Corvane escaped strings\r\n");

  // A file that cannot be written.
  EXPECT_FALSE(
      io_.ExportKey("HKEY_CURRENT_USER", "Software\\Looped", false, "C:\\no such folder\\l.reg"));
  EXPECT_FALSE(io_.LastErrorText().empty());
}

// Each entry is one line without its line break, and the blank line before a key is an empty
// entry. Lines already present stay in front, so a caller that wants only the new export clears
// the list first.
TEST_F(RegistryIoTest, ExportWithoutAFileNameAppendsToRegistryData) {
  testing::WriteHive(prefix_, Hive::kUser, {{"Software\\P", {{"v", RegistryValue::Dword(2)}}}});
  io_.RegistryData() = {"kept"};
  ASSERT_TRUE(io_.ExportKey("HKEY_CURRENT_USER", "Software\\P", true, ""));
  EXPECT_EQ(io_.RegistryData(),
            (std::vector<std::string>{"kept", "REGEDIT4", "; Corvane escaped strings", "",
                                      "[HKEY_CURRENT_USER\\Software\\P]", "\"v\"=dword:00000002"}));
  EXPECT_FALSE(fileSystem_.FileExists("C:\\work\\p.reg"));
}

// Files without the mark, as earlier versions wrote them, are read line by line by the
// rules they were always read by, whatever that does to the data.
TEST_F(RegistryIoTest, ImportsEarlierFilesByTheirLineRules) {
  // One line to import, the name to look up afterwards, and what should be found there.
  struct Case {
    std::string line;
    std::string name;
    std::optional<RegistryValue> value; // nullopt: the line sets nothing
  };
  // The results follow from dropping the quotes and splitting at the first equals sign: "a=b"="c"
  // sets a to b=c. The prefix still counts inside quotes, so "dword:00000002" in quotes becomes
  // the number 2. Backslashes stay as they are, and half a byte at the end is dropped, so hex:01,F
  // gives only 01.
  const Case cases[] = {
      {"\"Name\"=\"Value\"", "Name", RegistryValue::String("Value")},
      {"   \"Indented\"=\"x\"", "Indented", RegistryValue::String("x")},
      {"\"\"=\"default\"", "", RegistryValue::String("default")},
      {"\"Q\"=\"say \"hi\"\"", "Q", RegistryValue::String("say hi")},
      {"\"C:\\dir\\file\"=\"C:\\dir\\\"", "C:\\dir\\file", RegistryValue::String("C:\\dir\\")},
      {"\"a=b\"=\"c\"", "a", RegistryValue::String("b=c")},
      {"\"Empty\"=", "Empty", RegistryValue::String("")},
      {"\"Number\"=dword:0000000A", "Number", RegistryValue::Dword(10)},
      {"\"Short\"=dword:1F", "Short", RegistryValue::Dword(31)},
      {"\"Bytes\"=hex:01,FF", "Bytes", RegistryValue::Binary("\x01\xFF")},
      {"\"Odd\"=hex:01,F", "Odd", RegistryValue::Binary("\x01")},
      {"\"NoBytes\"=hex:", "NoBytes", RegistryValue::Binary("")},
      {"\"S\"=\"dword:00000002\"", "S", RegistryValue::Dword(2)},
      {"\"H\"=\"hex:AB\"", "H", RegistryValue::Binary("\xAB")},
      {"; \"Comment\"=\"x\"", "Comment", std::nullopt},
      {"REGEDIT4", "REGEDIT4", std::nullopt},
      {"Other=\"x\"", "Other", std::nullopt},
      {"\"NoEquals\"", "NoEquals", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears the previous round's values. Only ok() is asked for, because in the first round there
    // is no key to delete.
    ASSERT_TRUE(registry_.Key(RootKey::kCurrentUser, "Software\\Old").Delete().ok());
    WriteFile("C:\\work\\old.reg",
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Old]\r\n" + c.line + "\r\n");
    ASSERT_TRUE(io_.ImportFile("C:\\work\\old.reg")) << io_.LastErrorText();
    EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Old", c.name), c.value);
    // Looking up one name would miss a line stored under a different name, so the key must hold no
    // values at all.
    if (!c.value) {
      EXPECT_TRUE(ValuesOf(RootKey::kCurrentUser, "Software\\Old").empty());
    }
  }
}

// A file as the registry editor exports it, in each of the forms it reads: the version-5
// form in UTF-16LE (as the editor writes it) and in UTF-8, and REGEDIT4, whose text
// types are 8-bit text.
std::string EditorExport(bool version5) {
  // The two versions differ in the width of text: "%APPDATA%\Mail" with its terminator is 15
  // characters, so 30 bytes in version 5 and 15 in REGEDIT4. The longer list is split by a
  // backslash at the line end, which tests continuation too.
  const std::string expand =
      version5 ? "hex(2):25,00,41,00,50,00,50,00,44,00,41,00,54,00,41,00,25,00,\\\r\n"
                 "  5c,00,4d,00,61,00,69,00,6c,00,00,00"
               : "hex(2):25,41,50,50,44,41,54,41,25,5c,4d,61,69,6c,00";
  // Both spell the list "a", "b c". Each string ends with a zero character and one more closes the
  // list, which makes 7 characters in 14 or 7 bytes.
  const std::string multi =
      version5 ? "hex(7):61,00,00,00,62,00,20,00,63,00,00,00,00,00" : "hex(7):61,00,62,20,63,00,00";
  const std::string single = version5 ? "hex(1):41,00,00,00" : "hex(1):41,00";
  // Besides setting values, the text deletes a key with [-...] and a value with =-. Both must
  // exist before the import for the test to show anything, so the caller creates them.
  return std::string(version5 ? "Windows Registry Editor Version 5.00" : "REGEDIT4") +
         "\r\n\r\n"
         "; exported by hand\r\n"
         "[-HKEY_CURRENT_USER\\Software\\Std\\Stale]\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\Software\\Std]\r\n"
         "@=\"the default\"\r\n"
         "\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
         "  17,18,19,1a,1b,1c,1d,1e,1f,20\r\n"
         "\"Exp\"=" +
         expand +
         "\r\n"
         "\"Multi\"=" +
         multi +
         "\r\n"
         "\"Single\"=" +
         single +
         "\r\n"
         "\"Num\"=dword:1234abcd\r\n"
         "\"Quoted\"=\"say \\\"hi\\\" C:\\\\dir\\\\ end\"\r\n"
         "\"Caf\xC3\xA9\"=\"\xE2\x82\xAC 5\"\r\n"
         "\"Gone\"=-\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\Software\\Std\\Sub]\r\n"
         "\"Q\"=hex(b):88,77,66,55,44,33,22,11\r\n"
         "\"Empty\"=hex:\r\n";
}

// FF FE is the little-endian byte-order mark, which import needs in order to accept UTF-16.
std::string Utf16File(std::string_view utf8) {
  return "\xFF\xFE" + platform::TextToUtf16Bytes(utf8);
}

// Windows-1252 for the two characters outside ASCII that EditorExport holds.
std::string Ansi(std::string text) {
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\xC3\xA9", "\xE9"}, {"\xE2\x82\xAC", "\x80"}}) {
    // Searching on from the replaced place ends, since neither replacement byte can begin the
    // sequence being searched for.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, from.size(), to);
  }
  return text;
}

TEST_F(RegistryIoTest, ReadsTheRegistryEditorsFilesValueByValue) {
  struct Case {
    const char* form;
    std::string bytes;
  };
  // The same content in six encodings has to give the same values. Text in UTF-8 without a mark
  // and in Windows-1252 share the header REGEDIT4, so there only the bytes themselves can tell
  // them apart.
  const Case cases[] = {
      {"version 5 in UTF-16LE", Utf16File(EditorExport(true))},
      {"version 5 in UTF-8", EditorExport(true)},
      {"version 5 in UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + EditorExport(true)},
      {"REGEDIT4 in UTF-16LE", Utf16File(EditorExport(false))},
      {"REGEDIT4 in UTF-8", EditorExport(false)},
      {"REGEDIT4 in Windows-1252", Ansi(EditorExport(false))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // Gone and Stale\Deep are put back each round, since the previous import deleted them.
    testing::WriteHive(prefix_, Hive::kUser,
                       {{"Software\\Std", {{"Gone", RegistryValue::Dword(1)}}},
                        {"Software\\Std\\Stale\\Deep", {{"v", RegistryValue::Dword(2)}}}});
    WriteFile("C:\\work\\std.reg", c.bytes);
    ASSERT_TRUE(io_.ImportFile("C:\\work\\std.reg")) << io_.LastErrorText();

    // The 33 bytes 00 to 20 match the Bin value, which spans two lines in the file.
    std::string bytes(32 + 1, '\0');
    for (int i = 0; i <= 32; ++i)
      bytes[i] = static_cast<char>(i);
    // Listed in the order the registry returns them, because the loop below compares by position.
    // Gone is left out, so the size check fails if it survives.
    const std::vector<std::pair<std::string, RegistryValue>> expected = {
        {"", RegistryValue::String("the default")},
        {"Bin", RegistryValue::Binary(bytes)},
        {"Caf\xC3\xA9", RegistryValue::String("\xE2\x82\xAC 5")},
        {"Exp", RegistryValue::ExpandString("%APPDATA%\\Mail")},
        {"Multi", RegistryValue::MultiString({"a", "b c"})},
        {"Num", RegistryValue::Dword(0x1234abcd)},
        {"Quoted", RegistryValue::String("say \"hi\" C:\\dir\\ end")},
        {"Single", RegistryValue::String("A")},
    };
    const std::vector<NamedValue> values = ValuesOf(RootKey::kCurrentUser, "Software\\Std");
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(values[i].name, expected[i].first);
      EXPECT_EQ(values[i].value, expected[i].second) << expected[i].first;
    }
    // The file lists the bytes lowest first: 88,77,66,55,44,33,22,11 reads as 0x1122334455667788.
    EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Std\\Sub", "Q"),
              RegistryValue::Qword(0x1122334455667788ull));
    EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Std\\Sub", "Empty"),
              RegistryValue::Binary(""));
    EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\Std\\Stale"));
  }
}

// A file that is no registry file, or one the registry editor would refuse a line of, is
// an error that says what is wrong.
TEST_F(RegistryIoTest, AFileThatCannotBeReadIsAnErrorAndChangesNothing) {
  // The file's bytes and a phrase the error must contain, so that a case cannot pass by failing
  // for some other reason.
  struct Case {
    const char* what;
    std::string bytes;
    std::string said; // a part of the error text
  };
  // Valid apart from its surroundings: if import wrote before it had checked the whole file, the
  // key Unread would appear. It begins with a line break so that a header can be put directly in
  // front.
  const std::string body = "\r\n[HKEY_CURRENT_USER\\Software\\Unread]\r\n\"v\"=dword:00000001\r\n";
  // Dropping the first two characters of the body removes that line break, so the key line stands
  // where the header belongs. A lone E9 is not valid UTF-8; an unmarked REGEDIT4 file may fall
  // back to Windows-1252, but a byte-order mark or the version 5 header rules that out.
  const Case cases[] = {
      {"empty", "", "is empty"},
      {"blank", "\r\n  \r\n", "is empty"},
      {"another header", "REGEDIT5" + body, "but with \"REGEDIT5\""},
      {"no header", body.substr(2), "but with \"[HKEY_CURRENT_USER"},
      {"a hive", "WINE REGISTRY Version 2" + body, "but with \"WINE REGISTRY"},
      {"UTF-16 cut short", Utf16File("REGEDIT4" + body) + "\x01", "odd number of bytes"},
      {"UTF-16 without its mark", platform::TextToUtf16Bytes("REGEDIT4" + body), "does not start"},
      {"marked UTF-8 that is not", "\xEF\xBB\xBFREGEDIT4" + body + "\"x\"=\"\xE9\"\r\n",
       "not valid UTF-8"},
      {"version 5 that is not UTF-8",
       "Windows Registry Editor Version 5.00" + body + "\"x\"=\"\xE9\"\r\n", "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("C:\\work\\unread.reg", c.bytes);
    EXPECT_FALSE(io_.ImportFile("C:\\work\\unread.reg"));
    // The message has to name the file as well as the reason.
    EXPECT_NE(io_.LastErrorText().find("C:\\work\\unread.reg"), std::string::npos)
        << io_.LastErrorText();
    EXPECT_NE(io_.LastErrorText().find(c.said), std::string::npos) << io_.LastErrorText();
    EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\Unread"));
  }
}

// A line that only the registry editor writes makes an unmarked file the registry
// editor's, and the whole file is then read by its rules.
TEST_F(RegistryIoTest, LinesOnlyTheRegistryEditorWritesAreReadByItsRules) {
  struct Case {
    std::string lines;
    std::string name;
    std::optional<RegistryValue> value; // nullopt: the value is gone
  };
  // In the case with hex(0), the line after "a=b"="c" switches the whole file, so the name is a=b,
  // where the older rules would give a. The list 41,00,00,00 is four 8-bit characters and becomes
  // four UTF-16 units, not two. Spaces after a continuation backslash do not matter.
  const Case cases[] = {
      {"\"T\"=hex(2):41,00", "T", RegistryValue::ExpandString("A")},
      {"\"T\"=hex(2):e9,00", "T", RegistryValue::ExpandString("\xC3\xA9")},
      {"\"T\"=hex(2):41,00,00,00", "T",
       RegistryValue::Raw(ValueType::kExpandString, Utf16(std::u16string(u"A\0\0\0", 4)))},
      {"@=\"x\"", "", RegistryValue::String("x")},
      {"@ = \"x\"", "", RegistryValue::String("x")},
      {"\"Q\"=\"say \\\"hi\\\" \\\\server\"", "Q", RegistryValue::String("say \"hi\" \\server")},
      {"\"B\"=hex:01,02,\\\r\n  03,04", "B", RegistryValue::Binary("\x01\x02\x03\x04")},
      {"\"B\"=hex:01,\\\r\n  02,\\  \r\n\t03", "B", RegistryValue::Binary("\x01\x02\x03")},
      {"\"a=b\"=\"c\"\r\n\"x\"=hex(0):", "a=b", RegistryValue::String("c")},
      {"\"Existing\"=-", "Existing", std::nullopt},
      {"[-HKEY_CURRENT_USER\\Software\\Ed]\r\n\"After\"=\"x\"", "Existing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // Restores the value and subkey that a case may remove. The checks after the loop see what the
    // last round left, so the case that deletes the key has to stay last.
    testing::WriteHive(prefix_, Hive::kUser,
                       {{"Software\\Ed", {{"Existing", RegistryValue::Dword(1)}}},
                        {"Software\\Ed\\Sub", {{"v", RegistryValue::Dword(2)}}}});
    WriteFile("C:\\work\\ed.reg",
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Ed]\r\n" + c.lines + "\r\n");
    ASSERT_TRUE(io_.ImportFile("C:\\work\\ed.reg")) << io_.LastErrorText();
    EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Ed", c.name), c.value);
  }
  // The deleted key went with its subkeys, and the values after it had no key to go to.
  EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\Ed\\Sub"));
  EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\Ed"));
}

TEST_F(RegistryIoTest, KeyLinesChooseTheRootByName) {
  // A key line, the root its value should land in, and the path below that root.
  struct Case {
    std::string keyLine;
    std::optional<RootKey> root; // nullopt: the values go nowhere
    std::string path;
  };
  // A first part that is no known root name is dropped and the current user is used, so HKLM leads
  // there and not to the local machine. HKEY_DYN_DATA is recognised but its values go nowhere.
  // Letter case, leading spaces and extra backslashes make no difference. The paths differ because
  // the registry is not cleared between rounds.
  const Case cases[] = {
      {"[HKEY_CURRENT_USER\\Software\\R1]", RootKey::kCurrentUser, "Software\\R1"},
      {"  [HKEY_LOCAL_MACHINE\\Software\\R2]", RootKey::kLocalMachine, "Software\\R2"},
      {"[hkey_classes_root\\R3]", RootKey::kClassesRoot, "R3"},
      {"[HKEY_LOCAL_MACHINE\\\\Software\\R4\\]", RootKey::kLocalMachine, "Software\\R4"},
      {"[HKLM\\Software\\R5]", RootKey::kCurrentUser, "Software\\R5"},
      {"[Nonsense\\Software\\R6]", RootKey::kCurrentUser, "Software\\R6"},
      {"[HKEY_DYN_DATA\\PerfStats\\R7]", std::nullopt, "PerfStats\\R7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyLine);
    WriteFile("C:\\work\\root.reg",
              "REGEDIT4\r\n\r\n" + c.keyLine + "\r\n\"v\"=dword:00000007\r\n");
    ASSERT_TRUE(io_.ImportFile("C:\\work\\root.reg")) << io_.LastErrorText();
    for (RootKey root : {RootKey::kCurrentUser, RootKey::kLocalMachine, RootKey::kClassesRoot}) {
      // With no root expected this is false in each round, so the value must be missing from all
      // three roots.
      const bool expected = c.root == root;
      EXPECT_EQ(ValueOf(root, c.path, "v"),
                expected ? std::optional(RegistryValue::Dword(7)) : std::nullopt);
    }
  }
  // A value before any key line names no key.
  WriteFile("C:\\work\\early.reg", "REGEDIT4\r\n\"early\"=\"x\"\r\n");
  EXPECT_TRUE(io_.ImportFile("C:\\work\\early.reg"));
  EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "", "early"), std::nullopt);
}

// Unlike a file that cannot be read at all, a bad line does not undo the work: import returns
// false, but the values before the line are saved and those after it are not read.
TEST_F(RegistryIoTest, AMalformedLineEndsTheImportAndKeepsWhatCameBefore) {
  struct Case {
    std::string header;
    std::string badLine;
  };
  // The header decides what counts as malformed. A marked file refuses hex:0, while the older
  // rules drop half a byte. An unknown root ends a version 5 import but falls back to the current
  // user in an unmarked file. The raw(...) form belongs to marked files, and 100000000 needs more
  // than 32 bits. Deleting a whole root is refused.
  const Case cases[] = {
      {"REGEDIT4", "\"bad\"=dword:XYZ"},
      {"REGEDIT4", "\"bad\"=dword:100000000"},
      {"REGEDIT4", "\"bad\"=hex:0G"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\"=hex:0G"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\"=hex:0"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\"=dword:123456789"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\"=hex(x):00"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\"=raw(1:00"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\"=\"unterminated"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\"=unquoted"},
      {"REGEDIT4\r\n; Corvane escaped strings", "\"bad\""},
      {"REGEDIT4\r\n; Corvane escaped strings", "garbage"},
      {"REGEDIT4", "\"bad\"=hex(2):0"},
      {"Windows Registry Editor Version 5.00", "garbage"},
      {"Windows Registry Editor Version 5.00", "\"bad\"=raw(1):00"},
      {"Windows Registry Editor Version 5.00", "[HKEY_NOWHERE\\Software\\Bad]"},
      {"Windows Registry Editor Version 5.00", "[HKEY_CURRENT_USER\\Software\\Bad"},
      {"Windows Registry Editor Version 5.00", "[-HKEY_CURRENT_USER]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " / " + c.badLine);
    // Makes sure that "before" was written by this round and not by the last one.
    ASSERT_TRUE(registry_.Key(RootKey::kCurrentUser, "Software\\Bad").Delete().ok());
    WriteFile("C:\\work\\bad.reg", c.header +
                                       "\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bad]\r\n"
                                       "\"before\"=dword:00000001\r\n" +
                                       c.badLine + "\r\n\"after\"=dword:00000002\r\n");
    EXPECT_FALSE(io_.ImportFile("C:\\work\\bad.reg"));
    // The error quotes the offending line, so the user can find it in the file.
    EXPECT_NE(io_.LastErrorText().find(c.badLine), std::string::npos) << io_.LastErrorText();
    EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Bad", "before"), RegistryValue::Dword(1));
    EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Bad", "after"), std::nullopt);
  }
}

TEST_F(RegistryIoTest, AMissingFileIsReportedAndChangesNothing) {
  // The answer is queued before the import, which asks for it while it runs.
  prompts_.AnswerMessage(platform::MessageAnswer::kOk);
  EXPECT_FALSE(io_.ImportFile("C:\\work\\none.reg"));
  // Exactly one message must have been shown; the next line then reads it, and std::get throws if
  // it was some other kind of request.
  ASSERT_EQ(prompts_.Asked().size(), 1u);
  const auto& message = std::get<platform::MessageRequest>(prompts_.Asked()[0]);
  EXPECT_EQ(message.text, "File \"C:\\work\\none.reg\" not found.");
  EXPECT_EQ(message.buttons, platform::MessageButtons::kOk);
  // The fixture writes no hive of its own, so a hive file here would mean that the import had
  // saved something.
  EXPECT_FALSE(std::filesystem::exists(prefix_.HivePath(Hive::kUser)));
}

TEST_F(RegistryIoTest, ReadsEarlierWindowsFilesInTheirCodePage) {
  // "Identité" and "Café €" as Windows-1252 bytes.
  WriteFile("C:\\work\\ansi.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Identit\xE9]\r\n"
                                  "\"Caf\xE9\"=\"\x80 5\"\r\n");
  // E9 followed by a bracket or quote is not valid UTF-8, so the file is taken as Windows-1252,
  // where E9 is é and 80 is the euro sign. Key names, value names and data are all converted.
  ASSERT_TRUE(io_.ImportFile("C:\\work\\ansi.reg")) << io_.LastErrorText();
  EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Identit\xC3\xA9", "Caf\xC3\xA9"),
            RegistryValue::String("\xE2\x82\xAC 5"));

  // An earlier file that is valid UTF-8 is read as it stands.
  WriteFile("C:\\work\\utf8.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\U]\r\n"
                                  "\"\xC3\xA9\"=\"\xC3\xA9\"\r\n");
  // Read as Windows-1252, the bytes C3 A9 would be two characters; being valid UTF-8, they stay
  // one é.
  ASSERT_TRUE(io_.ImportFile("C:\\work\\utf8.reg"));
  EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\U", "\xC3\xA9"),
            RegistryValue::String("\xC3\xA9"));
}

// Counts the bytes written during the import to show that its five keys are saved together and not
// one at a time.
TEST_F(RegistryIoTest, ImportWritesEachHiveOnce) {
  // A large hive makes one write stand out from two.
  std::vector<std::pair<std::string, RegistryValue>> filler;
  // At least 180,000 characters of value text, far more than the fifty small values imported
  // below.
  for (int i = 0; i < 3000; ++i) {
    filler.emplace_back("filler" + std::to_string(i), RegistryValue::String(std::string(60, 'x')));
  }
  testing::WriteHive(prefix_, Hive::kUser, {{"Software\\Filler", filler}});
  // Size before the import, used as the unit for the limits at the end.
  const auto hiveSize =
      static_cast<long long>(std::filesystem::file_size(prefix_.HivePath(Hive::kUser)));
  std::string text = "REGEDIT4\r\n";
  for (int key = 0; key < 5; ++key) {
    text += "\r\n[HKEY_CURRENT_USER\\Software\\Imported\\K" + std::to_string(key) + "]\r\n";
    for (int value = 0; value < 10; ++value) {
      // Seven zeros and one digit make the eight digits of a dword, which holds only while value
      // stays below 10.
      text += "\"v" + std::to_string(value) + "\"=dword:0000000" + std::to_string(value) + "\r\n";
    }
  }
  WriteFile("C:\\work\\many.reg", text);

  // Taken after the hive and the input file are written, so that the setup does not count.
  const std::optional<long long> before = BytesWrittenByProcess();
  if (!before) GTEST_SKIP() << "/proc/self/io is not readable here";
  ASSERT_TRUE(io_.ImportFile("C:\\work\\many.reg")) << io_.LastErrorText();
  const long long written = *BytesWrittenByProcess() - *before;
  // The new hive still contains the filler, so one save writes at least the old size. The
  // additions are small, so a second save would push the total past twice that size.
  EXPECT_GE(written, hiveSize);
  EXPECT_LT(written, 2 * hiveSize);
  EXPECT_EQ(ValueOf(RootKey::kCurrentUser, "Software\\Imported\\K4", "v9"),
            RegistryValue::Dword(9));
}

} // namespace
} // namespace corvane::archive
