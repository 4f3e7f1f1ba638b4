// The binary hives of an installation on disk: what is read is what hivex and a second
// reader (hivexget) see, a write replaces the hive only when complete and keeps the
// original beside it, and hives that must not be written are left untouched.

#include "platform/binary_hive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/binary_hive_builder.h"
#include "support/host_files.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::BinaryHiveKey;

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What hivexget, a reader the program does not use, prints for a value.
std::string HivexGet(const std::filesystem::path& file, const std::string& key,
                     const std::string& value) {
  const std::string command = "hivexget '" + file.string() + "' '" + key + "' '" + value + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
      output += buffer;
    ::pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n')
    output.pop_back();
  return output;
}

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
  const HiveKey* key = hive->tree.root().FindSubkey("SOFTWARE");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->FindSubkey("empty"), nullptr);
  key = key->FindSubkey("vendor") ? key->FindSubkey("vendor")->FindSubkey("MAIL") : nullptr;
  ASSERT_NE(key, nullptr);
  for (const auto& [name, value] : kEveryType) {
    const HiveValue* read = key->FindValue(name);
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(read->value, value) << name;
  }
  EXPECT_EQ(HivexGet(file, "\\Software\\Vendor\\Mail", "Text"), "Grüße €");
}

TEST(BinaryHiveTest, WriteReplacesTheHiveAndKeepsTheOriginalBesideIt) {
  testing::TempFolder temp;
  const auto file = temp.path() / "NTUSER.DAT";
  testing::WriteBinaryHive(file, {{"Software\\Old", {{"Keep", RegistryValue::Dword(7)}}},
                                  {"Software\\Gone", {{"X", RegistryValue::Dword(1)}}}});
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
  EXPECT_EQ(testing::NamesIn(temp.path()),
            (std::vector<std::string>{"NTUSER.DAT", "NTUSER.DAT.corvane-2027-01-04"}));
  EXPECT_EQ(testing::ReadBinaryHiveValue(file, "Software\\Vendor\\Accounts", "Server"),
            RegistryValue::String("mail.example.org"));
  EXPECT_EQ(HivexGet(file, "\\Software\\Vendor\\Accounts", "Port"), "110");
  EXPECT_EQ(HivexGet(file, "\\Software\\Old", "Keep"), "7");
  EXPECT_FALSE(testing::ReadBinaryHiveValue(file, "Software\\Gone", "X"));

  // A second write the same day keeps the copy of the state before the day's changes.
  added.SetValue("Port", RegistryValue::Dword(995));
  ASSERT_TRUE(WriteBinaryHive(file, hive->tree, "2027-01-04").ok());
  EXPECT_EQ(FileBytes(temp.path() / "NTUSER.DAT.corvane-2027-01-04"), original);
  EXPECT_EQ(HivexGet(file, "\\Software\\Vendor\\Accounts", "Port"), "995");
}

TEST(BinaryHiveTest, HiveNotCleanlyWrittenReadsWithAWarningAndIsNeverWritten) {
  testing::TempFolder temp;
  const auto file = temp.path() / "SOFTWARE";
  testing::WriteBinaryHive(file, {{"Microsoft", {{"V", RegistryValue::Dword(1)}}}});
  testing::MarkBinaryHiveNotClean(file);
  const std::string before = FileBytes(file);

  Result<BinaryHive> hive = ReadBinaryHive(file);
  ASSERT_TRUE(hive.ok()) << hive.message();
  ASSERT_TRUE(hive->notCleanWarning);
  EXPECT_NE(hive->notCleanWarning->find(file.string()), std::string::npos);
  ASSERT_NE(hive->tree.root().FindSubkey("Microsoft"), nullptr);

  hive->tree.root().AddSubkey("New");
  Status written = WriteBinaryHive(file, hive->tree, "2027-01-04");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.message().find("fast startup"), std::string::npos) << written.message();
  EXPECT_NE(written.message().find("shut it down fully"), std::string::npos);
  EXPECT_EQ(FileBytes(file), before);
  EXPECT_EQ(testing::NamesIn(temp.path()), (std::vector<std::string>{"SOFTWARE"}));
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
    HiveFile tree;
    EXPECT_FALSE(WriteBinaryHive(file, tree, "2027-01-04").ok()) << c.name;
    EXPECT_EQ(FileBytes(file), c.content) << c.name;
  }
}

} // namespace
} // namespace corvane::platform
