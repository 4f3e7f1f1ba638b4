/*
 * Runs the registry against hive files in a temporary prefix. A test usually lays down hives with
 * WriteHive or through a key, works through registry_, and then checks the outcome either through
 * keys again or in the file itself. Reading back from disk is what shows that a change was stored
 * and that untouched or damaged content stayed as it was. The tests cover how root keys and links
 * choose a hive, how values keep their types, and what is an error as opposed to simply absent.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/registry_hive.h"
#include "support/hive_builder.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::kFixtureTime;
using testing::WriteHive;

// Gives each test a prefix of its own without any hive file, so a test that writes none starts
// from an empty registry.
class RegistryTest : public ::testing::Test {
protected:
  // Members are initialised before this body runs, so the registry is built while the prefix
  // folder does not exist yet.
  RegistryTest() { std::filesystem::create_directory(root_); }

  // A hive file that cannot be read gives an empty string, so a search for text in it finds
  // nothing.
  std::string HiveText(Hive hive) { return ReadFileBytes(prefix_.HivePath(hive)).value_or(""); }

  // Parses the file anew instead of asking registry_, so a test sees what was stored and not what
  // the registry holds in memory. A parse failure is recorded and gives an empty hive.
  HiveFile HiveOnDisk(Hive hive) {
    Result<HiveFile> file = ParseHive(HiveText(hive), "disk");
    EXPECT_TRUE(file.ok());
    return file.ok() ? std::move(file).value() : HiveFile();
  }

  // The order matters: the prefix path comes from temp_, prefix_ from that path, and registry_
  // from prefix_.
  testing::TempFolder temp_;
  std::filesystem::path root_ = temp_.path() / "prefix";
  Prefix prefix_{root_};
  Registry registry_{prefix_, testing::IsolatedRegistryOptions(temp_.path())};
};

// Unwraps a result that should have succeeded. On failure it records the message and returns T{},
// for instance an empty optional, so the test goes on; T therefore has to be default
// constructible.
template <class T> T Must(Result<T> result) {
  EXPECT_TRUE(result.ok()) << result.message();
  return result.ok() ? std::move(result).value() : T{};
}

TEST_F(RegistryTest, RootKeysReachTheirHives) {
  // The same key and value name go into three hives with different data, so the text that comes
  // back tells which hive was reached.
  WriteHive(prefix_, Hive::kUser, {{"Software\\Vendor", {{"Who", RegistryValue::String("user")}}}});
  WriteHive(prefix_, Hive::kDefaultUser,
            {{"Software\\Vendor", {{"Who", RegistryValue::String("default user")}}}});
  WriteHive(prefix_, Hive::kMachine,
            {{"Software\\Vendor", {{"Who", RegistryValue::String("machine")}}},
             {"Software\\Classes\\.txt", {{"", RegistryValue::String("txtfile")}}},
             {"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
              {{"LogPixels", RegistryValue::Dword(96)}}}});

  // An absent key or value gives "(missing)", while a read that fails is also recorded by Must.
  // That keeps "not there" apart from "broken".
  auto who = [&](RootKey root, std::string_view path) {
    return Must(registry_.Key(root, path).ReadString("Who")).value_or("(missing)");
  };
  EXPECT_EQ(who(RootKey::kCurrentUser, "Software\\Vendor"), "user");
  EXPECT_EQ(who(RootKey::kLocalMachine, "Software\\Vendor"), "machine");
  EXPECT_EQ(who(RootKey::kUsers, ".Default\\Software\\Vendor"), "default user");
  // This user ID is the current user's own, so it leads to the same hive as HKEY_CURRENT_USER. The
  // next one belongs to nobody here and reads as absent.
  EXPECT_EQ(who(RootKey::kUsers, "S-1-5-21-0-0-0-1000\\Software\\Vendor"), "user");
  EXPECT_EQ(who(RootKey::kUsers, "S-1-5-21-1-2-3-500\\Software\\Vendor"), "(missing)");
  EXPECT_EQ(Must(registry_.Key(RootKey::kClassesRoot, ".txt").ReadString("")), "txtfile");
  // The current configuration is a view into the machine's hive: Software\Fonts is looked up below
  // System\CurrentControlSet\Hardware Profiles\Current.
  EXPECT_EQ(Must(registry_.Key(RootKey::kCurrentConfig, "Software\\Fonts").ReadDword("LogPixels")),
            96u);
  EXPECT_EQ(Must(registry_.Key(RootKey::kUsers, "").SubkeyNames()),
            (std::vector<std::string>{".Default", "S-1-5-21-0-0-0-1000"}));

  // Classes live in the machine's hive.
  ASSERT_TRUE(registry_.Key(RootKey::kClassesRoot, ".cvb").SetString("", "Corvane.Backup").ok());
  // Key names in the file have their backslashes doubled, and the C++ literal doubles them once
  // more.
  EXPECT_NE(HiveText(Hive::kMachine).find("[Software\\\\Classes\\\\.cvb]"), std::string::npos);
  // HKEY_USERS itself is no hive, so it has nowhere to keep a value. Nor can a key be made for a
  // user without a hive, although reading there was no error.
  EXPECT_FALSE(registry_.Key(RootKey::kUsers, "").SetString("x", "y").ok());
  EXPECT_FALSE(registry_.Key(RootKey::kUsers, "S-1-5-21-1-2-3-500").Create().ok());
}

TEST_F(RegistryTest, PathsIgnoreLeadingAndRepeatedBackslashesAndCase) {
  // The value is written as "X" and read as "x" below, so the names of values ignore case as well
  // as the paths.
  ASSERT_TRUE(registry_.Key(RootKey::kCurrentUser, "\\Software\\Corvane").SetDword("X", 394).ok());
  for (const char* path : {"Software\\Corvane", "\\\\SOFTWARE\\\\corvane\\", "software\\Corvane"}) {
    EXPECT_EQ(Must(registry_.Key(RootKey::kCurrentUser, path).ReadDword("x")), 394u) << path;
  }
  // The stored path is already cleaned: outer backslashes go and doubled ones become one, while
  // the case stays as given.
  EXPECT_EQ(registry_.Key(RootKey::kCurrentUser, "\\a\\\\b\\").path(), "a\\b");
  EXPECT_EQ(registry_.Key(RootKey::kCurrentUser, "a").Subkey("\\b\\c").FullName(),
            "HKEY_CURRENT_USER\\a\\b\\c");
}

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile) {
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");
  // The length is given because the data starts with NUL bytes; without it the string would end at
  // the first and be empty.
  const std::string date("\x00\x00\x00\x00\x40\x1d\xe6\x40", 8); // an 8-byte date-time
  ASSERT_TRUE(key.SetString("Language", "Français").ok());
  ASSERT_TRUE(key.SetExpandString("Path", "%APPDATA%\\Corvane").ok());
  ASSERT_TRUE(key.SetDword("Volumes", 4).ok());
  // 1 << 40 needs more than 32 bits; cut down to a DWORD it would come back as 0.
  ASSERT_TRUE(key.SetQword("Big", 1ull << 40).ok());
  ASSERT_TRUE(key.SetBinary("BackupTime", date).ok());
  ASSERT_TRUE(key.SetMultiString("List", {"a", "b c"}).ok());
  // One byte is not even a whole UTF-16 character. The file must still keep it exactly, without
  // padding or dropping it.
  ASSERT_TRUE(key.SetValue("Odd", RegistryValue::Raw(ValueType::kString, "a")).ok());

  // A second registry reads what the first wrote, from the file.
  Registry other(prefix_, testing::IsolatedRegistryOptions(temp_.path()));
  const RegistryKey again = other.Key(RootKey::kCurrentUser, "Software\\Corvane");
  EXPECT_EQ(Must(again.ReadString("Language")), "Français");
  EXPECT_EQ(Must(again.ReadString("Path")), "%APPDATA%\\Corvane"); // not expanded
  EXPECT_EQ(Must(again.ReadDword("Volumes")), 4u);
  EXPECT_EQ(Must(again.ReadQword("Big")), 1ull << 40);
  EXPECT_EQ(Must(again.ReadBinary("BackupTime")), date);
  EXPECT_EQ(Must(again.ReadMultiString("List")), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(Must(again.ReadValue("Odd")), RegistryValue::Raw(ValueType::kString, "a"));
  // ReadString takes both kinds of string, so the type has to be checked separately to show that
  // it survived.
  EXPECT_EQ(Must(again.TypeOf("Path")), ValueType::kExpandString);
}

TEST_F(RegistryTest, MissingReadsAsEmptyAndWrongTypeIsAnError) {
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");
  // Nothing exists yet: not even the hive file.
  EXPECT_FALSE(Must(key.ReadDword("Volumes")).has_value());
  // Asking about a key must work without a hive and must not be an error. The first SetString
  // below then brings the key into being.
  EXPECT_FALSE(Must(key.Exists()));
  EXPECT_TRUE(Must(key.SubkeyNames()).empty());
  ASSERT_TRUE(key.SetString("Volumes", "4").ok());
  EXPECT_FALSE(Must(key.ReadDword("Other")).has_value());

  struct WrongType {
    const char* reader;
    Status outcome;
  };
  // The readers return results of different types. Reducing each to a Status lets them share one
  // table.
  auto failed = [](auto result) { return result.ok() ? Status::Ok() : Status(result.error()); };
  const WrongType cases[] = {
      {"dword", failed(key.ReadDword("Volumes"))},
      {"qword", failed(key.ReadQword("Volumes"))},
      {"binary", failed(key.ReadBinary("Volumes"))},
      {"multi-string", failed(key.ReadMultiString("Volumes"))},
  };
  for (const WrongType& c : cases) {
    ASSERT_FALSE(c.outcome.ok()) << c.reader;
    // The message has to tell which value was wrong, which type it really has and which key holds
    // it.
    EXPECT_NE(c.outcome.message().find("\"Volumes\""), std::string::npos) << c.outcome.message();
    EXPECT_NE(c.outcome.message().find("is REG_SZ"), std::string::npos) << c.outcome.message();
    EXPECT_NE(c.outcome.message().find("HKEY_CURRENT_USER\\Software\\Corvane"), std::string::npos);
  }
  ASSERT_TRUE(key.SetDword("Number", 1).ok());
  // Types are not converted in this direction either: a number is not turned into text.
  EXPECT_FALSE(key.ReadString("Number").ok());
  // A DWORD of the wrong length is not a number either.
  ASSERT_TRUE(key.SetValue("Short", RegistryValue::Raw(ValueType::kDword, "ab")).ok());
  EXPECT_FALSE(key.ReadDword("Short").ok());
  // OpenKey insists that the key exists, whereas Key gives a handle for a path that may still be
  // absent.
  EXPECT_FALSE(registry_.OpenKey(RootKey::kCurrentUser, "Software\\Missing").ok());
  EXPECT_TRUE(registry_.OpenKey(RootKey::kCurrentUser, "Software\\Corvane").ok());
}

TEST_F(RegistryTest, StringsAreReadUpToTheirFirstNul) {
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");
  ASSERT_TRUE(key.SetValue("Two", RegistryValue::MultiString({"first", "second"})).ok());
  // Stores the bytes of the list again under the string type. They hold "first", a NUL and then
  // "second", so reading them as one string has to stop after "first".
  ASSERT_TRUE(
      key.SetValue("Two", RegistryValue::Raw(ValueType::kString, Must(key.ReadValue("Two"))->data))
          .ok());
  EXPECT_EQ(Must(key.ReadString("Two")), "first");
}

TEST_F(RegistryTest, EnumerationFollowsTheHiveOrderAndKeepsFirstSpelling) {
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");
  {
    // The inner scope ends the batch before the reads below, and the names are added out of order
    // so that the sorting shows.
    auto batch = registry_.BeginBatch();
    ASSERT_TRUE(batch.ok()) << batch.message();
    // "Alpha" and "ALPHA" are one name. The later one finds the key and the value already there,
    // so the spelling of the first remains and four names are left out of five.
    for (const char* name : {"beta", "Alpha", "alpha_", "ALPHA", "alpha2"}) {
      ASSERT_TRUE(key.Subkey(name).Create().ok());
      ASSERT_TRUE(key.SetDword(name, 1).ok());
    }
    ASSERT_TRUE(key.SetDword("", 7).ok());
    ASSERT_TRUE(batch->Commit().ok());
  }
  // Case is ignored in sorting, a shorter name comes before its extensions, and the digit 2 comes
  // before the underscore.
  EXPECT_EQ(Must(key.SubkeyNames()),
            (std::vector<std::string>{"Alpha", "alpha2", "alpha_", "beta"}));
  // The unnamed value is listed too, and its empty name puts it first.
  EXPECT_EQ(Must(key.ValueNames()),
            (std::vector<std::string>{"", "Alpha", "alpha2", "alpha_", "beta"}));
  const std::vector<NamedValue> values = Must(key.Values());
  ASSERT_EQ(values.size(), 5u);
  // The 7 sets the unnamed value apart from the others, which all hold 1.
  EXPECT_EQ(values[0].value, RegistryValue::Dword(7));
}

TEST_F(RegistryTest, DeletingAKeyRemovesItsWholeTree) {
  const RegistryKey root = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane\\LastClient");
  // Setting a value makes the keys on the way to it, so Identity and Deep both come into being
  // here.
  ASSERT_TRUE(root.Subkey("Identity\\Deep").SetDword("Main Identity", 1).ok());
  ASSERT_TRUE(root.Subkey("Identity").SetDword("Other", 1).ok());
  ASSERT_TRUE(root.Subkey("Items").SetDword("Mail", 1).ok());

  // Found in another case, and Deep goes along with it. The result tells whether anything was
  // deleted: true here, and false for the second attempt below.
  EXPECT_TRUE(Must(root.Subkey("IDENTITY").Delete()));
  EXPECT_EQ(Must(root.SubkeyNames()), std::vector<std::string>{"Items"});
  EXPECT_FALSE(Must(root.Subkey("Identity\\Deep").Exists()));
  EXPECT_EQ(HiveText(Hive::kUser).find("Identity"), std::string::npos);
  EXPECT_FALSE(Must(root.Subkey("Identity").Delete())); // already gone
  // The root of a hive cannot be deleted. That is an error and not the "false" of a key that is
  // already gone.
  EXPECT_FALSE(registry_.Key(RootKey::kCurrentUser, "").Delete().ok());

  EXPECT_TRUE(Must(root.Subkey("Items").DeleteValue("mail")));
  EXPECT_FALSE(Must(root.Subkey("Items").DeleteValue("mail")));
  EXPECT_TRUE(Must(root.Subkey("Items").Exists())); // an empty key stays
}

TEST_F(RegistryTest, LinksAreFollowedAndDeletedThemselves) {
  // The third part of an entry, where present, makes the key a link to that full path. The set
  // holds links within the hive, one behind another, one to itself, one to no hive at all and one
  // into the user's hive.
  WriteHive(
      prefix_, Hive::kMachine,
      {{"Software\\Wow6432Node\\Classes",
        {},
        "\\Registry\\Machine\\Software\\Classes\\Wow6432Node"},
       {"Software\\Classes\\Wow6432Node\\CLSID\\{1}", {{"", RegistryValue::String("32-bit")}}},
       {"System\\CurrentControlSet", {}, "\\REGISTRY\\MACHINE\\System\\ControlSet001"},
       {"System\\ControlSet001\\Hardware Profiles\\Current",
        {},
        "\\Registry\\Machine\\System\\ControlSet001\\Hardware Profiles\\0001"},
       {"System\\ControlSet001\\Hardware Profiles\\0001\\Software",
        {{"Profile", RegistryValue::Dword(1)}}},
       {"Software\\Loop", {}, "\\Registry\\Machine\\Software\\Loop"},
       {"Software\\Outside", {}, "\\Registry\\Elsewhere"},
       {"Software\\ToUser", {}, "\\Registry\\User\\S-1-5-21-0-0-0-1000\\Software"}});
  WriteHive(prefix_, Hive::kUser, {{"Software\\Vendor", {{"Who", RegistryValue::String("user")}}}});

  const RegistryKey viaLink =
      registry_.Key(RootKey::kLocalMachine, "Software\\Wow6432Node\\Classes\\CLSID\\{1}");
  EXPECT_EQ(Must(viaLink.ReadString("")), "32-bit");
  // Two links are crossed on the way: CurrentControlSet leads to ControlSet001, and Current below
  // it leads to 0001, where Profile is kept.
  EXPECT_EQ(Must(registry_.Key(RootKey::kCurrentConfig, "Software").ReadDword("Profile")), 1u);
  // The link stands in the machine's hive, but the lookup has to go on in the user's.
  EXPECT_EQ(
      Must(registry_.Key(RootKey::kLocalMachine, "Software\\ToUser\\Vendor").ReadString("Who")),
      "user");

  // Writing through a link lands in its target.
  ASSERT_TRUE(registry_.Key(RootKey::kLocalMachine, "Software\\Wow6432Node\\Classes\\New")
                  .SetDword("v", 1)
                  .ok());
  EXPECT_TRUE(Must(registry_.Key(RootKey::kClassesRoot, "Wow6432Node\\New").Exists()));

  // A link to itself has to end in an error instead of being followed for ever. Unlike the link to
  // no hive below, it does not count as merely absent.
  EXPECT_FALSE(registry_.Key(RootKey::kLocalMachine, "Software\\Loop\\x").Exists().ok());
  // A link out of every hive leads nowhere: reading finds nothing, making a key fails.
  EXPECT_FALSE(Must(registry_.Key(RootKey::kLocalMachine, "Software\\Outside").Exists()));
  EXPECT_FALSE(registry_.Key(RootKey::kLocalMachine, "Software\\Outside\\x").Create().ok());

  // Deleting the link removes the link, not what it points to.
  EXPECT_TRUE(
      Must(registry_.Key(RootKey::kLocalMachine, "Software\\Wow6432Node\\Classes").Delete()));
  EXPECT_FALSE(
      Must(registry_.Key(RootKey::kLocalMachine, "Software\\Wow6432Node\\Classes").Exists()));
  EXPECT_TRUE(Must(registry_.Key(RootKey::kClassesRoot, "Wow6432Node\\CLSID\\{1}").Exists()));
}

TEST_F(RegistryTest, OnlyChangedKeysGetAFreshTime) {
  WriteHive(prefix_, Hive::kUser,
            {{"Software\\Changed", {{"v", RegistryValue::Dword(1)}}},
             {"Software\\Same", {{"v", RegistryValue::Dword(1)}}},
             {"Software\\Untouched", {{"v", RegistryValue::Dword(1)}}}});
  // The record as it stands in the file. Both numbers tell the same moment: the first in seconds
  // since 1970, #time in hexadecimal steps of 100 nanoseconds since 1601.
  const std::string untouchedRecord =
      "[Software\\\\Untouched] 1686960899\n#time=1d9a0b0c0d0e0f0\n\"v\"=dword:00000001\n";
  // Makes sure that the text is there before anything is changed; otherwise the last check could
  // not show that the record stayed the same.
  ASSERT_NE(HiveText(Hive::kUser).find(untouchedRecord), std::string::npos);

  // Taken before the write, so the new stamp can be equal or later but not earlier.
  const uint64_t before = FileTimeNow();
  ASSERT_TRUE(registry_.Key(RootKey::kCurrentUser, "Software\\Changed").SetDword("v", 2).ok());
  // Writing the value a key already holds changes nothing, as in Wine.
  ASSERT_TRUE(registry_.Key(RootKey::kCurrentUser, "Software\\Same").SetDword("v", 1).ok());

  const HiveFile hive = HiveOnDisk(Hive::kUser);
  const HiveKey* software = hive.root().FindSubkey("Software");
  // A key without a time counts as 0 and fails the comparison.
  EXPECT_GE(software->FindSubkey("Changed")->modified().value_or(0), before);
  EXPECT_EQ(software->FindSubkey("Same")->modified(), kFixtureTime);
  EXPECT_EQ(software->FindSubkey("Untouched")->modified(), kFixtureTime);
  EXPECT_NE(HiveText(Hive::kUser).find(untouchedRecord), std::string::npos);
}

TEST_F(RegistryTest, MalformedHiveIsReportedAndNeverRewritten) {
  const std::string broken = "WINE REGISTRY Version 2\n\n[Software\\\\Vendor]\n\"v\"=dword:zz\n";
  ASSERT_TRUE(WriteFileAtomic(prefix_.HivePath(Hive::kUser), broken).ok());
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Vendor");

  Result<std::optional<uint32_t>> read = key.ReadDword("v");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.message().find(prefix_.HivePath(Hive::kUser).string()), std::string::npos);
  EXPECT_NE(read.message().find("line 4"), std::string::npos) << read.message();
  // Neither a change nor a deletion may go through while the hive cannot be parsed, since writing
  // it out again would lose what was not understood. The file is then compared byte for byte.
  EXPECT_FALSE(key.SetDword("v", 1).ok());
  EXPECT_FALSE(key.Delete().ok());
  EXPECT_EQ(HiveText(Hive::kUser), broken);

  // The other hives go on working.
  EXPECT_TRUE(registry_.Key(RootKey::kLocalMachine, "Software\\Vendor").SetDword("v", 1).ok());
  // Once the file is mended, it is read again.
  WriteHive(prefix_, Hive::kUser, {{"Software\\Vendor", {{"v", RegistryValue::Dword(5)}}}});
  // The same key handle is used as before, so the earlier failure must not stick once the file has
  // changed.
  EXPECT_EQ(Must(key.ReadDword("v")), 5u);
}

TEST_F(RegistryTest, FirstWriteCreatesTheHiveWithTheOtherHivesArchitecture) {
  // The machine's hive is marked win32 and the user's does not exist, so the new file has to take
  // its mark from the neighbour.
  WriteHive(prefix_.HivePath(Hive::kMachine), {{"Software", {}}}, Hive::kMachine, "win32");
  ASSERT_TRUE(registry_.Key(RootKey::kCurrentUser, "Software\\Corvane")
                  .SetString("Language", "English")
                  .ok());
  const std::string text = HiveText(Hive::kUser);
  // Compares everything before the first key. The search stops at the line break in front of "[",
  // and an empty line precedes the key, so the line break after the mark still belongs to the
  // expected text.
  EXPECT_EQ(
      text.substr(0, text.find("\n[")),
      "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
      "#arch=win32\n");

  // A second prefix without any hive, where no mark can be copied: the new file gets win64.
  testing::TempFolder lone;
  Prefix fresh(lone.path());
  Registry alone(fresh, testing::IsolatedRegistryOptions(lone.path()));
  ASSERT_TRUE(alone.Key(RootKey::kLocalMachine, "Software").Create().ok());
  EXPECT_NE(ReadFileBytes(fresh.HivePath(Hive::kMachine)).value_or("").find("#arch=win64\n"),
            std::string::npos);
}

} // namespace
} // namespace corvane::platform
