// Registry files between Corvane and Wine's own registry editor, in both directions: what
// the editor exports Corvane imports value for value, and what Corvane exports the editor
// imports as it was.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/registry_io.h"
#include "platform/file_system.h"
#include "platform/prefix.h"
#include "platform/registry.h"
#include "platform/registry_value.h"
#include "support/scripted_prompts.h"
#include "wine/real_wine.h"

namespace corvane::testing {
namespace {

using platform::NamedValue;
using platform::RegistryValue;
using platform::RootKey;

// Each call builds a new Registry on the prefix, so nothing is carried over from an object the
// test used before. A failed read is recorded as a test failure and yields an empty list, which
// lets the caller go on to its size check instead of dereferencing an error.
std::vector<NamedValue> ValuesOf(const std::filesystem::path& prefix, std::string_view key) {
  platform::Registry registry{platform::Prefix(prefix)};
  platform::Result<std::vector<NamedValue>> values =
      registry.Key(RootKey::kCurrentUser, key).Values();
  EXPECT_TRUE(values.ok()) << values.message();
  return values.ok() ? *values : std::vector<NamedValue>{};
}

// Compares by position, so both lists must come in the same order; two lists read through ValuesOf
// or Key().Values() do. The fatal size check leaves only this helper, not the calling test, and
// keeps actual[i] within bounds.
void ExpectSameValues(const std::vector<NamedValue>& actual,
                      const std::vector<NamedValue>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].value, expected[i].value) << expected[i].name;
  }
}

// The values travel from Wine's reg through regedit's file into a second prefix, then both
// prefixes are read with the same code and compared. Source and target are separate clones, so the
// target can get these values only from the imported file.
TEST(RegFiles, TheRegistryEditorsExportImportsIntoCorvaneValueForValue) {
  CORVANE_REQUIRE_WINE();
  TempFolder temp;
  ClonedPrefix source(temp.path() / "source");
  const std::string key = "HKCU\\Software\\Corvane Oracle\\Edited";
  RealWine& wine = RealWine::Get();
  // The binary value is long enough for the editor to continue it over lines.
  const std::vector<std::vector<std::string>> additions = {
      {"/v", "Quoted", "/t", "REG_SZ", "/d", "say \"hi\" C:\\dir\\ end"},
      {"/v", "Expand", "/t", "REG_EXPAND_SZ", "/d", "%APPDATA%\\Mail"},
      {"/v", "Multi", "/t", "REG_MULTI_SZ", "/d", "a\\0b c"},
      {"/v", "Bytes", "/t", "REG_BINARY", "/d",
       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a"},
      {"/v", "Number", "/t", "REG_DWORD", "/d", "0x1234abcd"},
      {"/ve", "/d", "the default"},
  };
  for (const std::vector<std::string>& addition : additions) {
    std::vector<std::string> command = {"wine", "reg", "add", key};
    command.insert(command.end(), addition.begin(), addition.end());
    // With /f, reg overwrites without asking, so the command can't wait for an answer.
    command.push_back("/f");
    const WineRun added = wine.Run(source.Root(), command);
    ASSERT_EQ(added.exitStatus, 0) << added.errors;
  }
  const WineRun exported =
      wine.Run(source.Root(), {"wine", "regedit", "/E", "C:\\edited.reg",
                               "HKEY_CURRENT_USER\\Software\\Corvane Oracle\\Edited"});
  ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
  // The Wine server keeps registry changes in memory and writes them to the hives when it ends, so
  // it must be gone before ValuesOf reads the source prefix below.
  wine.EndServer(source.Root());
  // A file that can't be read becomes an empty text, which then fails the byte order mark check.
  const std::string text =
      platform::FileSystem(platform::Prefix(source.Root())).ReadFile("C:\\edited.reg").value_or("");
  // The editor writes its version-5 form in UTF-16LE, continuing the binary value.
  ASSERT_TRUE(text.starts_with("\xFF\xFE"
                               "W\0i\0n\0d\0o\0w\0s\0"))
      << text.substr(0, 40);
  // Looks for a comma, a backslash, a line break and two spaces in UTF-16. Without such a
  // continuation in the text, the import below would pass without ever joining lines.
  EXPECT_NE(text.find(platform::TextToUtf16Bytes(",\\\r\n  ")), std::string::npos);

  ClonedPrefix target(temp.path() / "target");
  {
    // The scope closes this registry before ValuesOf opens the same prefix again.
    platform::Registry registry{platform::Prefix(target.Root())};
    platform::FileSystem files{platform::Prefix(target.Root())};
    ASSERT_TRUE(files.WriteFile("C:\\edited.reg", text).ok());
    ScriptedPrompts prompts;
    archive::TIORegistry importer(registry, files, prompts);
    ASSERT_TRUE(importer.ImportFile("C:\\edited.reg")) << importer.LastErrorText();
  }
  const std::string path = "Software\\Corvane Oracle\\Edited";
  const std::vector<NamedValue> wines = ValuesOf(source.Root(), path);
  ExpectSameValues(ValuesOf(target.Root(), path), wines);
  // Also guards the fixed indexes below. They follow the order Values() returns, not that of the
  // additions: the default value first, then Bytes, Expand, Multi, Number and Quoted.
  ASSERT_EQ(wines.size(), additions.size());
  EXPECT_EQ(wines[0].value, RegistryValue::String("the default"));
  // The hex digits run from 00 to 2a, which is 0x2b or 43 bytes; a lost or doubled byte at a line
  // continuation would change the count.
  EXPECT_EQ(wines[1].value.data.size(), 43u);
  EXPECT_EQ(wines[2].value, RegistryValue::ExpandString("%APPDATA%\\Mail"));
  // The \0 typed in the reg argument separates strings, so "a\0b c" is stored as two entries.
  EXPECT_EQ(wines[3].value, RegistryValue::MultiString({"a", "b c"}));
  EXPECT_EQ(wines[5].value, RegistryValue::String("say \"hi\" C:\\dir\\ end"));
}

TEST(RegFiles, CorvanesExportImportsIntoTheRegistryEditorAsItWas) {
  CORVANE_REQUIRE_WINE();
  TempFolder temp;
  ClonedPrefix prefix(temp.path() / "prefix");
  const std::string path = "Software\\Corvane Oracle\\Exported";
  std::vector<NamedValue> written;
  {
    platform::Registry registry{platform::Prefix(prefix.Root())};
    platform::FileSystem files{platform::Prefix(prefix.Root())};
    // Covers the cases that need care in a file: an unnamed default value, quotes in a name,
    // backslashes in data, an empty last string and a 64-bit number.
    const std::vector<std::pair<std::string, RegistryValue>> values = {
        {"", RegistryValue::String("the default")},
        {"Quoted \"name\"", RegistryValue::String("say \"hi\" C:\\dir\\ end")},
        {"Expand", RegistryValue::ExpandString("%APPDATA%\\Mail")},
        {"Multi", RegistryValue::MultiString({"a", "b c", ""})},
        {"Bytes", RegistryValue::Binary(std::string(200, '\x5a'))},
        {"Number", RegistryValue::Dword(0x1234abcd)},
        {"Long", RegistryValue::Qword(0x1122334455667788ull)},
    };
    const platform::RegistryKey key = registry.Key(RootKey::kCurrentUser, path);
    for (const auto& value : values)
      ASSERT_TRUE(key.SetValue(value.first, value.second).ok());
    // Taken from the registry rather than from the list above, so it has the order that the final
    // comparison by position will meet.
    written = *key.Values();
    ScriptedPrompts prompts;
    archive::TIORegistry exporter(registry, files, prompts);
    ASSERT_TRUE(exporter.ExportKey("HKEY_CURRENT_USER", path, true, "C:\\exported.reg"))
        << exporter.LastErrorText();
    // With the key gone, whatever is found after the import must have come from the exported file.
    ASSERT_TRUE(key.Delete().ok());
  }
  RealWine& wine = RealWine::Get();
  // /S keeps regedit from showing a confirmation dialog, which nobody would answer here.
  const WineRun imported = wine.Run(prefix.Root(), {"wine", "regedit", "/S", "C:\\exported.reg"});
  ASSERT_EQ(imported.exitStatus, 0) << imported.errors;
  // This asks the running server, so it shows what Wine itself understood before anything is read
  // back from the hives.
  const WineRun query =
      wine.Run(prefix.Root(), {"wine", "reg", "query", "HKCU\\Software\\Corvane Oracle\\Exported"});
  ASSERT_EQ(query.exitStatus, 0) << query.errors;
  EXPECT_NE(query.output.find("say \"hi\" C:\\dir\\ end"), std::string::npos) << query.output;
  EXPECT_NE(query.output.find("%APPDATA%\\Mail"), std::string::npos) << query.output;
  // Ending the server makes it write its hives, which the comparison below reads.
  wine.EndServer(prefix.Root());
  // What Wine saved is what Corvane wrote, value for value.
  ExpectSameValues(ValuesOf(prefix.Root(), path), written);
}

} // namespace
} // namespace corvane::testing
