// The binary hives of an installation on disk: what is read is what hivex and the readers
// the program does not use (hivexget, hivexregedit) see, a write replaces the hive only
// when complete and keeps the original beside it, and hives that must not be written are
// left untouched.

#include "platform/binary_hive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "support/binary_hive_builder.h"
#include "support/host_files.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::BinaryHiveKey;

// A file that cannot be opened gives an empty string and no failure of its own, so the tests call
// this on files they know to exist and compare the result whole.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What hivexget, a reader the program does not use, prints for a value.
std::string HivexGet(const std::filesystem::path& file, const std::string& key,
                     const std::string& value) {
  // The single quotes keep the shell from taking the backslashes in the key for escapes. Error
  // output is merged into the result, so a missing tool or value shows its message in the failed
  // comparison.
  const std::string command = "hivexget '" + file.string() + "' '" + key + "' '" + value + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
      output += buffer;
    ::pclose(pipe);
  }
  // The tool ends its output with a newline; without this step a comparison with plain text such
  // as "110" would fail.
  while (!output.empty() && output.back() == '\n')
    output.pop_back();
  return output;
}

// The entry with the empty name is the key's default value. "Bytes" passes its length because its
// data starts with a null, where a plain literal would end.
const std::vector<std::pair<std::string, RegistryValue>> kEveryType = {
    {"", RegistryValue::String("default text")},
    {"Text", RegistryValue::String("Grüße €")},
    {"Expand", RegistryValue::ExpandString("%USERPROFILE%\\Mail")},
    {"Bytes", RegistryValue::Binary(std::string("\x00\x01\xff", 3))},
    {"Number", RegistryValue::Dword(0xdeadbeef)},
    {"Big", RegistryValue::Qword(0x0123456789abcdefull)},
    {"List", RegistryValue::MultiString({"one", "two"})},
    {"Odd", RegistryValue::Raw(static_cast<ValueType>(0x10), "raw")},
    {"Large", RegistryValue::Binary(std::string(40000, 'x'))},
};

TEST(BinaryHiveTest, ReadsEveryValueTypeAndTheSecondReaderAgrees) {
  testing::TempFolder temp;
  const auto file = temp.path() / "NTUSER.DAT";
  testing::WriteBinaryHive(file, {{"Software\\Vendor\\Mail", kEveryType}, {"Software\\Empty"}});

  Result<BinaryHive> hive = ReadBinaryHive(file);
  ASSERT_TRUE(hive.ok()) << hive.message();
  EXPECT_FALSE(hive->notCleanWarning);
  // The lookups use another case than the names were written in, so they also hold the reader to
  // matching key names without regard to case.
  const HiveKey* key = hive->tree.root().FindSubkey("SOFTWARE");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->FindSubkey("empty"), nullptr);
  // A missing "vendor" gives null here, so the test stops at the assertion below instead of
  // following a null pointer.
  key = key->FindSubkey("vendor") ? key->FindSubkey("vendor")->FindSubkey("MAIL") : nullptr;
  ASSERT_NE(key, nullptr);
  for (const auto& [name, value] : kEveryType) {
    const HiveValue* read = key->FindValue(name);
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(read->value, value) << name;
  }
  EXPECT_EQ(HivexGet(file, "\\Software\\Vendor\\Mail", "Text"), "Grüße €");
}

// The values of one key as hivexregedit, a third reader, exports them: every type as
// "hex(N):" bytes, except REG_DWORD as "dword:". Empty when the tool is missing.
std::map<std::string, RegistryValue> HivexregeditValues(const std::filesystem::path& file,
                                                        const std::string& key) {
  std::map<std::string, RegistryValue> values;
  // The shell receives a single backslash, the root, so the whole hive is exported and the wanted
  // key is picked out of the text below. Errors are dropped here, as they would otherwise mix with
  // the export.
  const std::string command = "hivexregedit --export '" + file.string() + "' '\\' 2>/dev/null";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      text.append(buffer, n);
    ::pclose(pipe);
  }
  std::istringstream lines(text);
  std::string line;
  bool inKey = false;
  while (std::getline(lines, line)) {
    // A long value goes on over lines that end with a backslash.
    while (!line.empty() && line.back() == '\\') {
      // For example, "hex(3):00,01," with a trailing backslash, followed by "  ff", becomes
      // "hex(3):00,01,ff". The loop repeats because the joined line may itself end with a
      // backslash.
      std::string next;
      if (!std::getline(lines, next)) break;
      line.pop_back();
      line += next.substr(next.find_first_not_of(' '));
    }
    if (line.rfind("[", 0) == 0) {
      // Each header sets the flag anew, so values of other keys, subkeys of the wanted one
      // included, are left out. The export writes paths from the root, hence the leading
      // backslash.
      inKey = line == "[\\" + key + "]";
      continue;
    }
    // A name ends at the first quote that an equals sign follows. In "Text"=hex(1):… with its
    // quotes, that quote is at index 5, so the name is the 4 characters from index 1 and the data
    // starts at index 7.
    const size_t equals = line.find("\"=");
    // Blank lines are skipped here too: index 0 of an empty string reads as a null character,
    // which is not a quote.
    if (!inKey || (line.rfind("@=", 0) != 0 && (line[0] != '"' || equals == std::string::npos)))
      continue;
    const std::string name = line[0] == '@' ? "" : line.substr(1, equals - 1);
    const std::string data = line.substr(line[0] == '@' ? 2 : equals + 2);
    if (data.rfind("dword:", 0) == 0) {
      values[name] = RegistryValue::Dword(uint32_t(std::stoul(data.substr(6), nullptr, 16)));
      continue;
    }
    // The type number is hexadecimal: "hex(10):" has its closing bracket at index 6, so "10" is
    // read and gives 0x10, the type of "Odd" in the table.
    const size_t colon = data.find("):");
    const uint32_t type = uint32_t(std::stoul(data.substr(4, colon - 4), nullptr, 16));
    std::string bytes;
    // Each byte takes two digits and a comma, hence steps of three. The bound lets the last byte
    // stand without a comma, and empty data gives no bytes.
    for (size_t at = colon + 2; at + 2 <= data.size(); at += 3)
      bytes.push_back(char(std::stoul(data.substr(at, 2), nullptr, 16)));
    // The test compares these raw values with ones made by String, Qword and the like, so equality
    // has to rest on the type and the stored bytes, not on how a value was built.
    values[name] = RegistryValue::Raw(static_cast<ValueType>(type), bytes);
  }
  return values;
}

TEST(BinaryHiveTest, WrittenValuesOfEveryTypeReadBackThroughHivexregedit) {
  // Without this check a missing tool would give an empty map and look like a write that lost
  // every value.
  if (std::system("command -v hivexregedit >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "hivexregedit (package libwin-hivex-perl) is not installed";
  testing::TempFolder temp;
  const auto file = temp.path() / "NTUSER.DAT";
  testing::WriteBinaryHive(file,
                           {{"Software\\Vendor\\Mail", {{"Stale", RegistryValue::Dword(1)}}}});
  Result<BinaryHive> hive = ReadBinaryHive(file);
  ASSERT_TRUE(hive.ok()) << hive.message();
  // This refers into the tree held by hive, so the edits below change what is written.
  HiveKey& mail =
      *hive->tree.root().FindSubkey("Software")->FindSubkey("Vendor")->FindSubkey("Mail");
  ASSERT_TRUE(mail.RemoveValue("Stale"));
  for (const auto& [name, value] : kEveryType)
    mail.SetValue(name, value);
  ASSERT_TRUE(WriteBinaryHive(file, hive->tree, "2027-01-04").ok());

  const std::map<std::string, RegistryValue> exported =
      HivexregeditValues(file, "Software\\Vendor\\Mail");
  // The count catches a value too many, such as "Stale" surviving the write; the loop below
  // catches missing or altered ones.
  EXPECT_EQ(exported.size(), kEveryType.size());
  for (const auto& [name, value] : kEveryType) {
    const auto found = exported.find(name);
    ASSERT_NE(found, exported.end()) << "\"" << name << "\"";
    EXPECT_EQ(found->second, value) << "\"" << name << "\"";
  }
}

TEST(BinaryHiveTest, WriteReplacesTheHiveAndKeepsTheOriginalBesideIt) {
  testing::TempFolder temp;
  const auto file = temp.path() / "NTUSER.DAT";
  testing::WriteBinaryHive(file, {{"Software\\Old", {{"Keep", RegistryValue::Dword(7)}}},
                                  {"Software\\Gone", {{"X", RegistryValue::Dword(1)}}}});
  // Taken before the write, as this is what the copy beside the hive must equal byte for byte.
  const std::string original = FileBytes(file);

  Result<BinaryHive> hive = ReadBinaryHive(file);
  ASSERT_TRUE(hive.ok()) << hive.message();
  HiveKey& software = *hive->tree.root().FindSubkey("Software");
  ASSERT_TRUE(software.RemoveSubkey("gone"));
  HiveKey& added = software.AddSubkey("Vendor").AddSubkey("Accounts");
  added.SetValue("Server", RegistryValue::String("mail.example.org"));
  added.SetValue("Port", RegistryValue::Dword(110));
  ASSERT_TRUE(WriteBinaryHive(file, hive->tree, "2027-01-04").ok());

  EXPECT_EQ(FileBytes(temp.path() / "NTUSER.DAT.corvane-2027-01-04"), original);
  // The exact list of names also shows that the write leaves no temporary file behind.
  EXPECT_EQ(testing::NamesIn(temp.path()),
            (std::vector<std::string>{"NTUSER.DAT", "NTUSER.DAT.corvane-2027-01-04"}));
  EXPECT_EQ(testing::ReadBinaryHiveValue(file, "Software\\Vendor\\Accounts", "Server"),
            RegistryValue::String("mail.example.org"));
  EXPECT_EQ(HivexGet(file, "\\Software\\Vendor\\Accounts", "Port"), "110");
  EXPECT_EQ(HivexGet(file, "\\Software\\Old", "Keep"), "7");
  EXPECT_FALSE(testing::ReadBinaryHiveValue(file, "Software\\Gone", "X"));

  // A second write the same day keeps the copy of the state before the day's changes.
  added.SetValue("Port", RegistryValue::Dword(995));
  // The same date gives the same copy name. Were the copy renewed, it would hold the hive with
  // port 110 and the original would be lost.
  ASSERT_TRUE(WriteBinaryHive(file, hive->tree, "2027-01-04").ok());
  EXPECT_EQ(FileBytes(temp.path() / "NTUSER.DAT.corvane-2027-01-04"), original);
  EXPECT_EQ(HivexGet(file, "\\Software\\Vendor\\Accounts", "Port"), "995");
}

TEST(BinaryHiveTest, HiveNotCleanlyWrittenReadsWithAWarningAndIsNeverWritten) {
  testing::TempFolder temp;
  const auto file = temp.path() / "SOFTWARE";
  testing::WriteBinaryHive(file, {{"Microsoft", {{"V", RegistryValue::Dword(1)}}}});
  testing::MarkBinaryHiveNotClean(file);
  // Read after the marking, so the comparison at the end covers the marked state.
  const std::string before = FileBytes(file);

  Result<BinaryHive> hive = ReadBinaryHive(file);
  ASSERT_TRUE(hive.ok()) << hive.message();
  ASSERT_TRUE(hive->notCleanWarning);
  EXPECT_NE(hive->notCleanWarning->find(file.string()), std::string::npos);
  ASSERT_NE(hive->tree.root().FindSubkey("Microsoft"), nullptr);

  hive->tree.root().AddSubkey("New");
  // Only the tree is passed, not the warning beside it, so the write has to find the state of the
  // hive in the file itself.
  Status written = WriteBinaryHive(file, hive->tree, "2027-01-04");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.message().find("fast startup"), std::string::npos) << written.message();
  EXPECT_NE(written.message().find("shut it down fully"), std::string::npos);
  EXPECT_EQ(FileBytes(file), before);
  // A refused write must not leave a copy either.
  EXPECT_EQ(testing::NamesIn(temp.path()), (std::vector<std::string>{"SOFTWARE"}));
}

// A value whose data is lost is never skipped: a backup would lack it without a word,
// and a write would delete it from the hive.
TEST(BinaryHiveTest, ValueThatCannotBeReadIsAnErrorNamingItAndIsNeverWrittenOver) {
  testing::TempFolder temp;
  const auto file = temp.path() / "NTUSER.DAT";
  testing::WriteBinaryHive(file, {{"Software\\Vendor", kEveryType}});
  // Read before the damage, this tree is complete, so the refusal further down can only come from
  // the file on disk.
  Result<BinaryHive> intact = ReadBinaryHive(file);
  ASSERT_TRUE(intact.ok()) << intact.message();
  testing::DamageBinaryHiveValue(file, "Software\\Vendor", "Text");
  const std::string damaged = FileBytes(file);

  Result<BinaryHive> hive = ReadBinaryHive(file);
  ASSERT_FALSE(hive.ok());
  EXPECT_NE(hive.message().find(file.string()), std::string::npos) << hive.message();
  EXPECT_NE(hive.message().find("\"Text\""), std::string::npos) << hive.message();
  Result<std::optional<RegistryValue>> one = ReadBinaryHiveValue(file, "Software\\Vendor", "Text");
  ASSERT_FALSE(one.ok());
  EXPECT_NE(one.message().find("\"Text\""), std::string::npos) << one.message();
  // The other values of the key still read one by one.
  Result<std::optional<RegistryValue>> other =
      ReadBinaryHiveValue(file, "Software\\Vendor", "Number");
  ASSERT_TRUE(other.ok()) << other.message();
  EXPECT_EQ(*other, RegistryValue::Dword(0xdeadbeef));

  // Even a full tree must not replace the damaged hive, and the checks after it show that neither
  // the file nor the folder changed.
  EXPECT_FALSE(WriteBinaryHive(file, intact->tree, "2027-01-04").ok());
  EXPECT_EQ(FileBytes(file), damaged);
  EXPECT_EQ(testing::NamesIn(temp.path()), (std::vector<std::string>{"NTUSER.DAT"}));
}

// hivex cannot show a key's flags; a link key is known by its REG_LINK target, and a
// write leaves it a link.
TEST(BinaryHiveTest, LinkKeyReadsAsALinkBeforeAndAfterAWrite) {
  testing::TempFolder temp;
  const auto file = temp.path() / "SYSTEM";
  testing::WriteBinaryHive(file,
                           {{"CurrentControlSet", {}, "\\Registry\\Machine\\System\\ControlSet001"},
                            {"ControlSet001\\Control", {{"V", RegistryValue::Dword(1)}}}});
  // The second pass reads what the first one wrote, so its checks show that the link survived. It
  // also adds "Select" again where it already exists.
  for (int pass = 0; pass < 2; ++pass) {
    Result<BinaryHive> hive = ReadBinaryHive(file);
    ASSERT_TRUE(hive.ok()) << hive.message();
    const HiveKey* link = hive->tree.root().FindSubkey("CurrentControlSet");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isLink()) << pass;
    EXPECT_EQ(link->LinkTarget(), "\\Registry\\Machine\\System\\ControlSet001") << pass;
    // An ordinary key beside the link must not be taken for one.
    EXPECT_FALSE(hive->tree.root().FindSubkey("ControlSet001")->isLink());
    hive->tree.root().AddSubkey("Select").SetValue("Current", RegistryValue::Dword(1));
    ASSERT_TRUE(WriteBinaryHive(file, hive->tree, "2027-01-04").ok());
  }
}

TEST(BinaryHiveTest, DamagedOrTruncatedHiveIsAnErrorNamingTheFile) {
  testing::TempFolder temp;
  const auto good = temp.path() / "good";
  testing::WriteBinaryHive(good, {{"Software\\Vendor", {{"V", RegistryValue::Dword(1)}}}});
  const std::string bytes = FileBytes(good);
  struct Case {
    const char* name;
    std::string content;
  };
  std::string noSignature = bytes;
  noSignature[0] = 'X';
  // The cases run from no bytes at all, over cuts within the header and near the end, to a
  // full-length hive with only its first byte changed and a file of another format.
  const Case cases[] = {
      {"empty", ""},
      {"header only part", bytes.substr(0, 1000)},
      {"bins cut short", bytes.substr(0, bytes.size() - 100)},
      {"no signature", noSignature},
      {"text", "REGEDIT4\r\n"},
  };
  for (const Case& c : cases) {
    const auto file = temp.path() / c.name;
    std::ofstream(file, std::ios::binary) << c.content;
    Result<BinaryHive> hive = ReadBinaryHive(file);
    ASSERT_FALSE(hive.ok()) << c.name;
    EXPECT_NE(hive.message().find(file.string()), std::string::npos) << hive.message();
    // An empty tree is enough, as the write must be refused for the file it would replace. The
    // content check then shows that the damaged file is kept as it was.
    HiveFile tree;
    EXPECT_FALSE(WriteBinaryHive(file, tree, "2027-01-04").ok()) << c.name;
    EXPECT_EQ(FileBytes(file), c.content) << c.name;
  }
}

} // namespace
} // namespace corvane::platform
