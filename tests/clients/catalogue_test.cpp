// The catalogue: what the environment says is installed, the versions found, the lists
// a restore offers from an archive, and the dispatchers' matrix.

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/detection.h"
#include "clients/dispatch.h"
#include "support/pe_writer.h"

namespace corvane::clients {
namespace {

using platform::RegistryValue;

// In the machine hive the unnamed value of this key tells the default client, and its subkeys tell
// which clients are installed.
constexpr char kMailClients[] = "Software\\Clients\\Mail";

class CatalogueTest : public ClientTest {};

// The fallback for an environment whose registry states no version: the functions that
// kernel32.dll exports decide.
TEST_F(CatalogueTest, WithoutAStatedVersionItComesFromTheSystemLibrarysExports) {
  // "No" is the answer while there is neither a stated version nor a library to look at. It
  // differs from "OsUnknown", which a library without a known function gives.
  EXPECT_EQ(WindowsVersionName(registry_, files_), "No");

  // The newest function found wins over the older ones beside it: GetLocaleInfoEx gives Vista
  // although GetNativeSystemInfo, enough for XP by itself, is exported too. Beep alone gives the
  // oldest name in the table.
  const struct {
    std::vector<std::string> exports;
    std::string version;
  } kCases[] = {
      // A Wine 8 library exports all of them; the newest decides.
      {{"Beep", "GetLocaleInfoEx", "GetNativeSystemInfo", "ReplaceFile"}, "OsWinVista"},
      {{"Beep", "GetNativeSystemInfo", "IsDebuggerPresent"}, "OsWinXP"},
      {{"Beep"}, "OsWin95"},
      // Names compare exactly, as a lookup by name does.
      {{"getlocaleinfoex"}, "OsUnknown"},
      {{}, "OsUnknown"},
  };
  for (const auto& testCase : kCases) {
    // Each pass writes the library anew at the same path, so the version has to be worked out
    // again at every call.
    testing::WritePe(Host("C:\\windows\\system32\\kernel32.dll"),
                     {.pe32Plus = false, .exports = testCase.exports, .version = std::nullopt});
    EXPECT_EQ(WindowsVersionName(registry_, files_), testCase.version) << testCase.exports.size();
  }
}

// Wine's system library exports Vista's functions whatever version the prefix plays; the
// version the registry states is the one its programs see.
TEST_F(CatalogueTest, TheVersionTheRegistryStatesWinsOverTheLibrarysExports) {
  // By its exports this library would count as Vista, so each case below that expects another name
  // shows that the registry was asked first.
  testing::WritePe(Host("C:\\windows\\system32\\kernel32.dll"),
                   {.pe32Plus = true,
                    .exports = {"Beep", "GetLocaleInfoEx", "GetNativeSystemInfo"},
                    .version = std::nullopt});
  constexpr char kNtKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
  constexpr char kProductOptions[] = "System\\CurrentControlSet\\Control\\ProductOptions";
  // Describes a machine of the NT line: the version number under one key and the product type,
  // which tells a server from a workstation, under another.
  auto nt = [&](const char* version, const char* productType) {
    return std::vector<testing::HiveKeyFixture>{
        {kNtKey, {{"CurrentVersion", RegistryValue::String(version)}}},
        {kProductOptions, {{"ProductType", RegistryValue::String(productType)}}}};
  };
  // Describes a machine of the Windows 9x line, which states its version under a different key and
  // value and has no product type.
  auto nine = [](const char* number) {
    return std::vector<testing::HiveKeyFixture>{
        {"Software\\Microsoft\\Windows\\CurrentVersion",
         {{"VersionNumber", RegistryValue::String(number)}}}};
  };
  // The product type matters at 5.2, where ServerNT gives 2003 and WinNT gives XP. From 6.0
  // upwards, 10.0 included, the answer is OsWinVista, the newest name there is. Within 4.0 of the
  // 9x line the build decides: 950 is Windows 95 and 1111 is OSR2. A version the user set for Wine
  // overrides the machine's in both directions, and "win31" does so too, although it leads to
  // OsUnknown.
  const struct {
    std::vector<testing::HiveKeyFixture> machine;
    std::string wineVersion; // HKCU\Software\Wine "Version", none when empty
    std::string expected;
  } kCases[] = {
      {nt("10.0", "WinNT"), "", "OsWinVista"},
      {nt("6.1", "WinNT"), "", "OsWinVista"},
      {nt("6.0", "ServerNT"), "", "OsWinVista"},
      {nt("5.2", "ServerNT"), "", "OsWin2003"},
      {nt("5.2", "WinNT"), "", "OsWinXP"},
      {nt("5.1", "WinNT"), "", "OsWinXP"},
      {nt("5.0", "WinNT"), "", "OsWin2000"},
      {nt("4.0", "WinNT"), "", "OsWinNT4"},
      {nt("3.51", "WinNT"), "", "OsWinNT3"},
      {nine("4.90.3000"), "", "OsWinME"},
      {nine("4.10.2222"), "", "OsWin98"},
      {nine("4.0.1111"), "", "OsWin95OSR2"},
      {nine("4.0.950"), "", "OsWin95"},
      {nt("6.1", "WinNT"), "winxp", "OsWinXP"},
      {nt("5.1", "WinNT"), "win10", "OsWinVista"},
      {nt("6.1", "WinNT"), "win31", "OsUnknown"},
      // A name Wine does not know leaves the machine's version in force.
      {nt("5.1", "WinNT"), "windows", "OsWinXP"},
  };
  for (const auto& testCase : kCases) {
    // Both hives are written for every case, so that neither an NT value nor a Wine setting is
    // left over for the next one.
    WriteMachineHive(testCase.machine);
    std::vector<testing::HiveKeyFixture> user;
    // Without a Wine version the user hive is written with no keys, which differs from a Wine key
    // holding an empty version.
    if (!testCase.wineVersion.empty())
      user.push_back(
          {"Software\\Wine", {{"Version", RegistryValue::String(testCase.wineVersion)}}});
    WriteUserHive(user);
    EXPECT_EQ(WindowsVersionName(registry_, files_), testCase.expected)
        << testCase.wineVersion << " " << testCase.expected;
  }
}

// Two questions are put to the registry: which client is the default, and whether a given client
// is there. They use different parts of it, so one can succeed where the other fails.
TEST_F(CatalogueTest, InstalledClientsAndTheDefaultOne) {
  // The default's text is "The BAT!" while the subkey is "The Bat!", so the lookup below passes
  // only if letter case is ignored.
  WriteMachineHive({{kMailClients, {{"", RegistryValue::String("The BAT!")}}},
                    {std::string(kMailClients) + "\\The Bat!", {}},
                    {std::string(kMailClients) + "\\Windows Mail", {}},
                    {"Software\\Mozilla\\Mozilla Thunderbird", {}}});
  WriteUserHive({{"Software\\Opera Software", {}}});

  EXPECT_EQ(DefaultMailClient(registry_), kTheBat);
  EXPECT_TRUE(IsClientInstalled(registry_, kTheBat, "OsWinXP"));
  // Family 1 is looked for as Windows Mail on Vista and later only.
  EXPECT_TRUE(IsClientInstalled(registry_, kOutlookExpress, kWindowsVista));
  // The same hive gives the opposite answer on XP: the Windows Mail subkey does not count there,
  // and no other key speaks for the family.
  EXPECT_FALSE(IsClientInstalled(registry_, kOutlookExpress, "OsWinXP"));
  // Fallback keys.
  EXPECT_TRUE(IsClientInstalled(registry_, kThunderbird, "OsWinXP"));
  // Opera is found through the user hive and Thunderbird through the machine hive, although
  // neither has a subkey under Clients\Mail.
  EXPECT_TRUE(IsClientInstalled(registry_, kOpera, "OsWinXP"));
  EXPECT_FALSE(IsClientInstalled(registry_, kPocoMail, "OsWinXP"));
  // Internet Explorer counts as installed without a key of its own, even when the Windows version
  // is "No".
  EXPECT_TRUE(IsClientInstalled(registry_, kInternetExplorer, "No"));
  EXPECT_FALSE(IsClientInstalled(registry_, kPocoMail3, "OsWinXP"));
  // Code 0 is also what DefaultMailClient returns for "none", so passing that result on must give
  // false.
  EXPECT_FALSE(IsClientInstalled(registry_, 0, "OsWinXP"));

  // Without the exclamation mark the default text names no family, while the subkey
  // still says the client is installed.
  WriteMachineHive({{kMailClients, {{"", RegistryValue::String("the bat")}}},
                    {std::string(kMailClients) + "\\The Bat!", {}}});
  // "the bat" differs from the family's text by more than letter case, so the answer is 0 and not
  // the nearest match.
  EXPECT_EQ(DefaultMailClient(registry_), 0);
  EXPECT_TRUE(IsClientInstalled(registry_, kTheBat, "OsWinXP"));
  // Thunderbird is never the default, whatever the value says.
  WriteMachineHive({{kMailClients, {{"", RegistryValue::String("Thunderbird")}}}});
  EXPECT_EQ(DefaultMailClient(registry_), 0);
}

// Versions are read from the subkeys of the vendor's key, and a single entry is returned even when
// several versions are present.
TEST_F(CatalogueTest, PocoMailVersions) {
  // The highest subkey wins: with 4 and 3 present only "4.x" is reported. Its code is kPocoMail3,
  // the same as for "3.x", so the label and the code need not agree.
  const struct {
    std::vector<std::string> subkeys;
    std::vector<VersionEntry> found;
  } kCases[] = {
      {{"PocoMail 4", "PocoMail 3"}, {{"4.x", kPocoMail3}}},
      {{"PocoMail 3", "PocoMail 2"}, {{"3.x", kPocoMail3}}},
      {{"PocoMail 2"}, {{"2.x", kPocoMail2}}},
      // The vendor key alone: one entry that stays empty.
      {{}, {{}}},
  };
  for (const auto& testCase : kCases) {
    // The vendor key is always written first, and the subkeys below it vary. With no subkeys at
    // all the key by itself yields the one empty entry.
    std::vector<testing::HiveKeyFixture> keys{{"Software\\Poco Systems Inc", {}}};
    for (const std::string& subkey : testCase.subkeys)
      keys.push_back({"Software\\Poco Systems Inc\\" + subkey, {}});
    WriteUserHive(keys);
    EXPECT_EQ(DetectClientVersions(registry_, files_, shellFolders_, kPocoMail), testCase.found);
  }
  // Under a vendor key of another name even a "PocoMail 3" subkey counts for nothing: the list is
  // empty, without so much as the blank entry.
  WriteUserHive({{"Software\\Poco\\PocoMail 3", {}}});
  EXPECT_TRUE(DetectClientVersions(registry_, files_, shellFolders_, kPocoMail).empty());
}

// Follows the path from the registry to the program file and takes the version from the file's own
// resource.
TEST_F(CatalogueTest, OperaVersionFromTheProgramsProductVersion) {
  const std::string program = "C:\\Program Files\\Opera\\Opera.exe";
  // The only registry value this test provides; it names the program whose resource is rewritten
  // in each case below.
  WriteUserHive(
      {{"Software\\Opera Software", {{"Last CommandLine", RegistryValue::String(program)}}}});
  // Only the major number is used: "7.54" becomes "7.x" with kOpera7. A version without an entry,
  // such as 8.54, and a blank one both give an empty entry and not an empty list. The last two
  // cases change the string table, so the reader has to follow the translation the file lists and
  // cannot rely on one fixed table name.
  const struct {
    std::string productVersion;
    VersionEntry found;
    // The string table the program keeps its texts in, and lists as its translation.
    std::string table = "040904E4";
  } kCases[] = {
      {"7.54", {"7.x", kOpera7}},
      {"6.05", {"6.x", kOpera6}},
      {"9.64", {"9.x", kOpera9}},
      {"8.54", {}},
      {"   ", {}},
      {"9.64", {"9.x", kOpera9}, "040904B0"},
      {"7.54", {"7.x", kOpera7}, "040704B0"},
  };
  for (const auto& testCase : kCases) {
    testing::VersionResourceContents version;
    version.stringTable = testCase.table;
    version.strings = {{"ProductVersion", testCase.productVersion}};
    testing::WritePe(Host(program), {.pe32Plus = false, .exports = {}, .version = version});
    EXPECT_EQ(DetectClientVersions(registry_, files_, shellFolders_, kOpera),
              std::vector<VersionEntry>{testCase.found})
        << testCase.productVersion << " " << testCase.table;
  }
  // A program that is gone still counts one (empty) entry.
  std::filesystem::remove(Host(program));
  // The registry still names the program, and that alone keeps the one empty entry in the list.
  EXPECT_EQ(DetectClientVersions(registry_, files_, shellFolders_, kOpera),
            std::vector<VersionEntry>{{}});
}

// Unlike PocoMail, several versions may be reported side by side, and the newer one comes first.
TEST_F(CatalogueTest, NetscapeVersionsInOrder) {
  WriteUserHive({{"Software\\Netscape\\Netscape Navigator", {}}});
  EXPECT_EQ(DetectClientVersions(registry_, files_, shellFolders_, kNetscape),
            (std::vector<VersionEntry>{{"4.x", kNetscape4}}));
  // The presence of this file is what adds 6.x/7.x. It goes ahead of the 4.x entry found through
  // the registry, although it appeared later.
  prefix_.WriteFile(AppData() + "\\Mozilla\\registry.dat", "reg");
  EXPECT_EQ(DetectClientVersions(registry_, files_, shellFolders_, kNetscape),
            (std::vector<VersionEntry>{{"6.x/7.x", kNetscape6}, {"4.x", kNetscape4}}));
  // Thunderbird must not be taken as found because of the Mozilla folder that Netscape's file lies
  // in.
  EXPECT_TRUE(DetectClientVersions(registry_, files_, shellFolders_, kThunderbird).empty());
}

TEST_F(CatalogueTest, ArchiveItemListsFollowTheWindowsVersion) {
  EXPECT_EQ(ArchiveItemList(kOutlookExpress, kWindowsVista),
            (std::vector<std::string>{"Accounts Settings", "Mail Folders"}));
  EXPECT_EQ(ArchiveItemList(kOutlookExpress, "OsWinXP").size(), 6u);
  EXPECT_EQ(ArchiveItemList(kThunderbird, kWindowsVista),
            (std::vector<std::string>{"Settings", "Emails"}));

  // The context's version decides what an archive list offers.
  testing::WritePe(
      Host("C:\\windows\\system32\\kernel32.dll"),
      {.pe32Plus = false, .exports = {"Beep", "GetLocaleInfoEx"}, .version = std::nullopt});
  context_->windowsVersion = WindowsVersionName(registry_, files_);
  WriteManifestArchive("C:\\backup\\oe.cvb", "OutlookExpress", {"Main Identity"}, {"Mail Folders"});
  ArchiveContents contents;
  EXPECT_TRUE(ListArchiveContents(*context_, kOutlookExpress, "C:\\backup\\oe.cvb", contents));
  EXPECT_EQ(contents.items, (std::vector<std::string>{"Accounts Settings", "Mail Folders"}));
  EXPECT_EQ(contents.identities, std::vector<std::string>{"Main Identity"});
  EXPECT_EQ(contents.itemCount, 2);
  EXPECT_EQ(contents.present, (std::vector<bool>{false, false, true}));
}

// The archive names the variant PocoMail3, yet it must open the same way for the family code and
// for a sibling variant.
TEST_F(CatalogueTest, ArchiveListsTakeVariantsAsTheirFamily) {
  // The third entry repeats the first in small letters. It must neither match an item nor disturb
  // the two that do.
  WriteManifestArchive("C:\\backup\\poco.cvb", "PocoMail3", {"Default"},
                       {"Mail Folders", "Scripts", "mail folders"});
  for (const ClientCode code : {kPocoMail3, kPocoMail, kPocoMail4}) {
    ArchiveContents contents;
    EXPECT_TRUE(ListArchiveContents(*context_, code, "C:\\backup\\poco.cvb", contents)) << code;
    EXPECT_FALSE(contents.mismatch);
    EXPECT_EQ(contents.identities, std::vector<std::string>{"Default"});
    // Items match exactly, letter case included.
    EXPECT_EQ(contents.present, (std::vector<bool>{false, false, true, false, false, false, true}));
  }
  // Asked the other way round, the archive answers with the variant its manifest names and not
  // with the family.
  EXPECT_EQ(ArchiveClientCode(*context_, "C:\\backup\\poco.cvb"), kPocoMail3);
}

TEST_F(CatalogueTest, AnArchiveOfAnotherClientListsNothing) {
  WriteManifestArchive("C:\\backup\\bat.cvb", "TheBat", {"Me"}, {"Mail Folders"});
  ArchiveContents contents;
  // The result is left unchecked here; what counts is that the mismatch is flagged and that
  // neither identities nor items are taken from the foreign manifest.
  ListArchiveContents(*context_, kThunderbird, "C:\\backup\\bat.cvb", contents);
  EXPECT_TRUE(contents.mismatch);
  EXPECT_TRUE(contents.identities.empty());
  EXPECT_EQ(contents.itemCount, 0);

  // An unknown code is a mismatch too, without touching the archive.
  ArchiveContents unknown;
  // Code 12 belongs to no client, so the call answers false, and the list of items stays empty as
  // well.
  EXPECT_FALSE(ListArchiveContents(*context_, 12, "C:\\backup\\bat.cvb", unknown));
  EXPECT_TRUE(unknown.mismatch);
  EXPECT_TRUE(unknown.items.empty());
}

// Covers the three answers the manifest can lead to: a known name gives its code, while no
// manifest and an unknown name both give 0.
TEST_F(CatalogueTest, ArchiveClientCodeNeedsAManifestNamedExactly) {
  WriteManifestArchive("C:\\backup\\tb.cvb", "Thunderbird");
  EXPECT_EQ(ArchiveClientCode(*context_, "C:\\backup\\tb.cvb"), kThunderbird);
  // The manifest of the archive read before must not answer for one without any.
  WriteManifestArchive("C:\\backup\\bare.cvb", std::nullopt);
  EXPECT_EQ(ArchiveClientCode(*context_, "C:\\backup\\bare.cvb"), 0);
  WriteManifestArchive("C:\\backup\\lower.cvb", "thunderbird");
  // Client names in a manifest compare with letter case, unlike the default client's text in the
  // registry.
  EXPECT_EQ(ArchiveClientCode(*context_, "C:\\backup\\lower.cvb"), 0);
}

// An item has one caption in the language in force, at backup and at restore alike, and
// an archive's item counts as held under its English name or the caption of any
// language. A language that lacks a key shows the English name rather than "ERROR".
TEST_F(CatalogueTest, ItemsShowOneTranslatedCaptionAtBackupAndRestore) {
  messages_ = archive::MapMessageSource({{"Message58", "Kontoeinstellungen"},
                                         {"Message59", "E-Mail-Ordner"},
                                         {"MessageSettings", "Einstellungen"},
                                         {"MessageEmails", "E-Mails"}});
  WriteManifestArchive("C:\\backup\\pm.cvb", "PegasusMail", {"Alice"},
                       {"Kontoeinstellungen", "Address Book"});
  ArchiveContents contents;
  ListArchiveContents(*context_, kPegasusMail, "C:\\backup\\pm.cvb", contents);
  EXPECT_EQ(contents.items, (std::vector<std::string>{"Kontoeinstellungen", "E-Mail-Ordner",
                                                      "Signatures", "Address Book"}));
  EXPECT_EQ(contents.present, (std::vector<bool>{false, true, false, false, true}));

  std::vector<std::string> identities;
  std::vector<std::string> live;
  ListLiveClient(*context_, kThunderbird, identities, live);
  EXPECT_EQ(live, (std::vector<std::string>{"Einstellungen", "E-Mails"}));
  WriteManifestArchive("C:\\backup\\tb.cvb", "Thunderbird", {"default"}, {"Settings"});
  ArchiveContents thunderbird;
  ListArchiveContents(*context_, kThunderbird, "C:\\backup\\tb.cvb", thunderbird);
  EXPECT_EQ(thunderbird.items, live);
}

// Thunderbird's items are not marked one by one, as those of the other clients are.
TEST_F(CatalogueTest, ThunderbirdItemsAreAllPresentOnceAnyIs) {
  WriteManifestArchive("C:\\backup\\tb.cvb", "Thunderbird", {"Identities"}, {"Emails"});
  ArchiveContents contents;
  EXPECT_TRUE(ListArchiveContents(*context_, kThunderbird, "C:\\backup\\tb.cvb", contents));
  // The manifest holds only "Emails", yet both items are marked, Accounts Settings included. Slot
  // 0 stays false as in every such list.
  EXPECT_EQ(contents.present, (std::vector<bool>{false, true, true}));

  WriteManifestArchive("C:\\backup\\none.cvb", "Thunderbird", {"Identities"}, {});
  ArchiveContents empty;
  ListArchiveContents(*context_, kThunderbird, "C:\\backup\\none.cvb", empty);
  // With no items in the manifest nothing is marked, though the identity is there: it takes an
  // item to set the marks. The list keeps its full length of three.
  EXPECT_EQ(empty.present, (std::vector<bool>{false, false, false}));
}

TEST_F(CatalogueTest, DispatchersFollowTheMatrix) {
  std::vector<std::string> identities{"kept"};
  std::vector<std::string> items;
  EXPECT_TRUE(ListLiveClient(*context_, kThunderbird, identities, items));
  // No Thunderbird data here: no profiles to list.
  EXPECT_EQ(identities, (std::vector<std::string>{"kept"}));
  EXPECT_EQ(items, (std::vector<std::string>{"Settings", "Emails"}));

  // Codes without adapters do nothing and answer false; no variant falls back to its
  // family.
  for (const ClientCode code : {0, 7, 12, 75, 99}) {
    std::vector<std::string> none;
    EXPECT_FALSE(ListLiveClient(*context_, code, none, none)) << code;
    EXPECT_TRUE(none.empty());
    archive::BackupSelection selection;
    selection.ClientCode = code;
    selection.ArchivePath = "C:\\backup\\x.cvb";
    selection.Items = {{true, "Settings"}};
    EXPECT_FALSE(BackupClient(*context_, selection));
    EXPECT_FALSE(RestoreClient(*context_, selection));
    EXPECT_FALSE(RestoreClientToFolder(*context_, selection));
    EXPECT_FALSE(files_.FileExists("C:\\backup\\x.cvb"));
  }
  // Every variant of the matrix belongs to a family.
  for (const ClientVariant& variant : Variants())
    EXPECT_NE(FindFamily(FamilyOf(variant.code)), nullptr) << variant.code;
}

} // namespace
} // namespace corvane::clients
