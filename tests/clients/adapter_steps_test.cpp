// The checks every restore makes before it follows an archive: which registry keys it
// imports, which folders named in the archive it writes to, which folder map values it
// follows.

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "platform/registry_value.h"

namespace corvane::clients {
namespace {

using platform::RootKey;

class AdapterStepsTest : public ClientTest {
protected:
  // Folds a failed read and a missing value into nullopt, so EXPECT_FALSE on the result means only
  // that no string came back. A value that exists but is empty still counts as present.
  std::optional<std::string> Read(RootKey root, std::string_view key, std::string_view name) {
    auto value = registry_.Key(root, key).ReadString(name);
    return value.ok() ? *value : std::nullopt;
  }

  // Details keep the order of the context's notes and any repeats, so comparing with a whole list
  // also checks how often and in which sequence the notes were made.
  std::vector<std::string> NoteDetails(std::string_view key) const {
    std::vector<std::string> details;
    for (const RestoreNote& note : context_->notes)
      if (note.messageKey == key) details.push_back(note.detail);
    return details;
  }
};

TEST(SafeRelativeFolderTest, OnlyFoldersBelowTheRootPass) {
  // The empty name stands for the root itself. A part of one dot stays where it is, and dots
  // inside or before a name, as in "a.b" or ".hidden", are ordinary characters.
  for (const char* safe : {"", "Profiles", "Profiles\\k3x9.default\\Mail", "Mail\\a.b", "Sent.sbd",
                           ".hidden", "Profiles\\.\\Mail"}) {
    EXPECT_TRUE(IsSafeRelativeFolder(safe)) << safe;
  }
  // Any ".." part is refused, even when the path as a whole stays below the root: "a/../x" goes
  // down one level and back up, yet fails like "a\..\..\x", which does leave. Paths with a leading
  // slash or a drive are refused too, including "C:x", which is relative to the current folder of
  // that drive. Windows drops dots and spaces at the end of a name, so "..." and ".. " are treated
  // like "..".
  for (const char* climbing : {"..", "..\\x", "a\\..\\..\\x", "a/../x", "\\x", "/x", "C:\\x", "C:x",
                               "a\\...\\x", "a\\.. \\x", "\\\\server\\share"}) {
    EXPECT_FALSE(IsSafeRelativeFolder(climbing)) << climbing;
  }
}

TEST_F(AdapterStepsTest, RegistryImportStaysBelowTheClientsKeys) {
  // "old" shows that an import adds to the key instead of replacing it. "s" sits in the key that
  // the last section of the file asks to delete.
  WriteUserHive({{"Software\\Client", {{"old", platform::RegistryValue::String("kept")}}},
                 {"Software\\Shared", {{"s", platform::RegistryValue::String("kept")}}}});
  // Only the first two sections lie in the permitted key; the second needs letter case ignored and
  // the doubled backslash read as one. "ClientOther" begins with the same letters but is a sibling
  // key, so a plain comparison of text prefixes would wrongly admit it. The others fail on a
  // different path, a different root, the short root name HKCU, and a deletion outside the
  // permitted key.
  prefix_.WriteFile("C:\\work\\Client.reg", "REGEDIT4\r\n"
                                            "\r\n"
                                            "[HKEY_CURRENT_USER\\Software\\Client]\r\n"
                                            "\"a\"=\"1\"\r\n"
                                            "\r\n"
                                            "[HKEY_CURRENT_USER\\software\\CLIENT\\\\Sub]\r\n"
                                            "\"b\"=\"2\"\r\n"
                                            "\r\n"
                                            "[HKEY_CURRENT_USER\\Software\\ClientOther]\r\n"
                                            "\"c\"=\"3\"\r\n"
                                            "\r\n"
                                            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                            "CurrentVersion\\Run]\r\n"
                                            "\"evil\"=\"C:\\\\evil.exe\"\r\n"
                                            "\r\n"
                                            "[HKEY_LOCAL_MACHINE\\Software\\Client]\r\n"
                                            "\"d\"=\"4\"\r\n"
                                            "\r\n"
                                            "[HKCU\\Software\\Client]\r\n"
                                            "\"e\"=\"5\"\r\n"
                                            "\r\n"
                                            "[-HKEY_CURRENT_USER\\Software\\Shared]\r\n"
                                            "\"f\"=\"6\"\r\n");

  // The permitted key has a leading backslash here and none in the later tests; both spellings
  // must name the same key. Refused sections do not fail the import, which still returns true.
  EXPECT_TRUE(ImportRegistryExportBelow(*context_, "C:\\work\\Client.reg",
                                        {{RootKey::kCurrentUser, "\\Software\\Client"}}));
  EXPECT_EQ(Read(RootKey::kCurrentUser, "Software\\Client", "a"), "1");
  EXPECT_EQ(Read(RootKey::kCurrentUser, "Software\\Client\\Sub", "b"), "2");
  EXPECT_EQ(Read(RootKey::kCurrentUser, "Software\\Client", "old"), "kept");
  // value_or(true) makes a failed query count as an existing key, so an error fails the test
  // instead of passing as absence.
  EXPECT_FALSE(
      registry_.Key(RootKey::kCurrentUser, "Software\\ClientOther").Exists().value_or(true));
  EXPECT_FALSE(
      Read(RootKey::kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "evil"));
  EXPECT_FALSE(Read(RootKey::kLocalMachine, "Software\\Client", "d"));
  EXPECT_FALSE(Read(RootKey::kCurrentUser, "Software\\Client", "e"));
  // "e" and "f" are looked up in the client's own key because lines under a refused section must
  // not be credited to it, whether through the short root name or through the last section that
  // was accepted.
  EXPECT_FALSE(Read(RootKey::kCurrentUser, "Software\\Client", "f"));
  EXPECT_EQ(Read(RootKey::kCurrentUser, "Software\\Shared", "s"), "kept");
  // One note for each refused section, in file order, with the header's text as written: the short
  // root name and the leading minus are kept, the brackets are not.
  EXPECT_EQ(NoteDetails(kMessageRegistryKeySkipped),
            (std::vector<std::string>{
                "HKEY_CURRENT_USER\\Software\\ClientOther",
                "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                "HKEY_LOCAL_MACHINE\\Software\\Client", "HKCU\\Software\\Client",
                "-HKEY_CURRENT_USER\\Software\\Shared"}));
  EXPECT_FALSE(session_->ErrorOccurred());

  // A file that cannot be read is a failure of the restore.
  EXPECT_FALSE(ImportRegistryExportBelow(*context_, "C:\\work\\Missing.reg",
                                         {{RootKey::kCurrentUser, "\\Software\\Client"}}));
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(NoteDetails(kMessageRegistryImportFailed).size(), 1u);
}

// The registry editor's own files (here its version-5 form in UTF-16LE) pass the same
// checks: a key or value is deleted only at or below the client's keys, and a file that
// cannot be read fails the restore instead of importing nothing.
TEST_F(AdapterStepsTest, RegistryEditorFilesDeleteOnlyBelowTheClientsKeys) {
  // Each key has its own part: "stale" is removed as a single value, "Old" as a whole key, and
  // "Other" would disappear only if the deletion of their common parent were carried out.
  WriteUserHive({{"Software\\Client", {{"stale", platform::RegistryValue::String("old")}}},
                 {"Software\\Client\\Old", {{"o", platform::RegistryValue::String("old")}}},
                 {"Software\\Other", {{"s", platform::RegistryValue::String("kept")}}}});
  // The first section names a parent of the permitted key, so it is refused although that key lies
  // inside it. In the last line, hex(2) marks an expandable string given as UTF-16LE bytes: 78,00
  // is "x" and 00,00 the terminator, so the value reads back as "x".
  const std::string text = "Windows Registry Editor Version 5.00\r\n"
                           "\r\n"
                           "[-HKEY_CURRENT_USER\\Software]\r\n"
                           "\r\n"
                           "[-HKEY_CURRENT_USER\\Software\\Client\\Old]\r\n"
                           "\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Client]\r\n"
                           "\"stale\"=-\r\n"
                           "\"new\"=hex(2):78,00,00,00\r\n";
  // FF FE is the byte order mark of UTF-16LE; it is added here by hand in front of the converted
  // text.
  prefix_.WriteFile("C:\\work\\Client.reg", "\xFF\xFE" + platform::TextToUtf16Bytes(text));

  EXPECT_TRUE(ImportRegistryExportBelow(*context_, "C:\\work\\Client.reg",
                                        {{RootKey::kCurrentUser, "Software\\Client"}}));
  EXPECT_FALSE(Read(RootKey::kCurrentUser, "Software\\Client", "stale"));
  EXPECT_EQ(Read(RootKey::kCurrentUser, "Software\\Client", "new"), "x");
  EXPECT_FALSE(
      registry_.Key(RootKey::kCurrentUser, "Software\\Client\\Old").Exists().value_or(true));
  EXPECT_EQ(Read(RootKey::kCurrentUser, "Software\\Other", "s"), "kept");
  EXPECT_EQ(NoteDetails(kMessageRegistryKeySkipped),
            std::vector<std::string>{"-HKEY_CURRENT_USER\\Software"});
  EXPECT_FALSE(session_->ErrorOccurred());

  // The same text cut short by a byte.
  prefix_.WriteFile("C:\\work\\Client.reg", "\xFF\xFE" + platform::TextToUtf16Bytes(text) + "\x01");
  // The extra byte leaves an odd number of bytes, so the last two-byte unit is incomplete. The
  // same text was imported without error just before, which leaves that byte as the only cause of
  // the failure.
  EXPECT_FALSE(ImportRegistryExportBelow(*context_, "C:\\work\\Client.reg",
                                         {{RootKey::kCurrentUser, "Software\\Client"}}));
  EXPECT_TRUE(session_->ErrorOccurred());
  const std::vector<std::string> unreadable = NoteDetails(kMessageRegistryFileUnreadable);
  // ASSERT, not EXPECT, because the next line indexes the first element. That line asks only that
  // the detail contain the path, leaving the rest of its wording free.
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_NE(unreadable[0].find("C:\\work\\Client.reg"), std::string::npos) << unreadable[0];
}

// A round trip: export into the work folder, pack, wipe both the registry and the work file, then
// extract and import. A string and a number are used so that both value types are seen to survive.
TEST_F(AdapterStepsTest, ExportedKeysComeBackThroughTheArchive) {
  WriteUserHive({{"Software\\Client\\Accounts",
                  {{"Server", platform::RegistryValue::String("mail.example.org")},
                   {"Port", platform::RegistryValue::Dword(995)}}}});
  archive::BackupSelection selection;
  selection.ArchivePath = "C:\\backup\\client.cvb";
  selection.ClientCode = kThunderbird;
  BeginBackup(*context_, selection);
  ExportRegistryKey(*context_, "HKEY_CURRENT_USER", "\\Software\\Client", "Client.reg");
  // A false result is the good outcome here, the reverse of the import calls.
  ASSERT_FALSE(FinishBackup(*context_, selection)) << session_->LastErrorText();

  // The hive is rewritten without the accounts and the exported file deleted, so what is read
  // below can have come only from the archive.
  WriteUserHive();
  ASSERT_TRUE(files_.DeleteFile("C:\\work\\Client.reg").ok());
  // "Other.reg" was never exported. The result lists just the names that were extracted, and the
  // check for empty notes at the end shows that asking for an absent file is not reported.
  EXPECT_EQ(ExtractWorkFiles(*context_, selection.ArchivePath, {"Client.reg", "Other.reg"}),
            std::vector<std::string>{"Client.reg"});
  EXPECT_TRUE(ImportRegistryExportBelow(*context_, "C:\\work\\Client.reg",
                                        {{RootKey::kCurrentUser, "Software\\Client"}}));
  EXPECT_EQ(Read(RootKey::kCurrentUser, "Software\\Client\\Accounts", "Server"),
            "mail.example.org");
  // value_or turns a failed read into nullopt, so an error, a missing value and a wrong number all
  // compare unequal to 995.
  EXPECT_EQ(registry_.Key(RootKey::kCurrentUser, "Software\\Client\\Accounts")
                .ReadDword("Port")
                .value_or(std::nullopt),
            995u);
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(AdapterStepsTest, ArchiveFoldersAreTrustedOnlyInsideTheEnvironment) {
  const std::string fallback = AppData() + "\\Client";
  const std::string documents = "C:\\users\\" + prefixRoot_.UserName() + "\\Documents";
  // A user folder linked to the host's home, as Wine links them.
  std::filesystem::create_directories(temp_.path() / "home" / "Documents");
  // Only the parent is created: the link takes the place of the Documents folder itself, and
  // creating it would fail if something of that name were already there.
  std::filesystem::create_directories(Host(documents).parent_path());
  std::filesystem::create_directory_symlink(temp_.path() / "home" / "Documents", Host(documents));
  prefix_.MapDrive('d', "/");
  prefix_.MapDrive('e', temp_.path() / "e");

  // Where a path leads on the host decides. Drive d is the host's root and so is refused, while
  // drive e, mapped to a folder of its own, is accepted. Below Documents the link leads out to the
  // home folder. Yet Documents\..\AppData passes, because ".." is taken off the Windows path
  // before any link is followed, which leaves the AppData folder of the profile; following the
  // link first would end beside home\Documents.
  const struct {
    std::string folder;
    bool trusted;
  } kCases[] = {
      {"C:\\users\\" + prefixRoot_.UserName() + "\\AppData\\Local\\Client\\Store", true},
      {"c:\\Mail\\", true},
      {"E:\\Mail", true},
      // ".." never climbs above a drive's root.
      {"C:\\..\\..\\Mail", true},
      {"Z:\\home", false},
      {"z:\\tmp\\x", false},
      {"D:\\etc", false},
      {"Q:\\Mail", false},
      {documents + "\\Mail", false},
      {documents + "\\..\\AppData", true},
      {"/home/user/.config/autostart", false},
      {"\\\\server\\share", false},
      {"Mail", false},
      {"", false},
  };
  for (const auto& testCase : kCases) {
    context_->notes.clear();
    const std::string chosen = TrustedDestination(*context_, testCase.folder, fallback);
    // An accepted folder comes back exactly as written: "c:\Mail\" keeps its small drive letter
    // and its closing backslash.
    EXPECT_EQ(chosen, testCase.trusted ? testCase.folder : fallback) << testCase.folder;
    EXPECT_EQ(NoteDetails(kMessageDestinationReplaced).size(), testCase.trusted ? 0u : 1u)
        << testCase.folder;
  }
}

TEST_F(AdapterStepsTest, ArchiveFoldersNeverNameAPlaceThatRunsFilesOrIsAnotherUsers) {
  const std::string profile = "C:\\users\\" + prefixRoot_.UserName();
  const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  // A French environment: the Start Menu's folders under their own names, the user's in
  // "Shell Folders", all users' in "User Shell Folders" with a variable Wine builds from
  // the machine's profile list.
  const std::string userStartup =
      profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Menu Démarrer\\Programmes\\Démarrage";
  WriteUserHive({{explorer + "Shell Folders",
                  {{"AppData", platform::RegistryValue::String(AppData())},
                   {"Startup", platform::RegistryValue::String(userStartup)}}}});
  // The variables nest: %ProgramData% gives %SystemDrive%\Données, which gives C:\Données. The row
  // with "C:\Données\...\Démarrage\x" is recognised only if both steps are expanded.
  WriteMachineHive(
      {{explorer + "User Shell Folders",
        {{"Common Startup", platform::RegistryValue::ExpandString(
                                "%ProgramData%\\Microsoft\\Windows\\Menu Démarrer\\Programmes\\"
                                "Démarrage")}}},
       // Wine keeps the folder for all users' data with the profile list.
       {"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
        {{"ProgramData", platform::RegistryValue::ExpandString("%SystemDrive%\\Données")}}}});
  prefix_.MakeFolder("C:\\windows\\system32");
  prefix_.MakeFolder(profile + "\\Documents");
  prefix_.MapDrive('d', temp_.path() / "d");
  // A second drive for the Windows folder gives it a second spelling.
  prefix_.MapDrive('e', Host("C:\\windows"));
  const std::string fallback = AppData() + "\\Client";

  using enum DestinationVerdict;
  // Spelling must not change a verdict: "C:\Windows.\system32 \drivers" loses its trailing dot and
  // space, "C:\Mail\..\windows" collapses, and "DÉMARRAGE" needs case folding beyond ASCII. The
  // English Start Menu paths stay protected although the registry names French ones. Names are
  // compared part by part, so "C:\windowsmail" is unrelated to "C:\windows". A bare drive root is
  // protected, also when reached as "C:\Mail\..", but a folder on that drive is accepted.
  const struct {
    std::string folder;
    // Only kTrusted lets the folder through. The other verdicts all lead to the fallback, and
    // kOtherUsersFolder has a message of its own.
    DestinationVerdict verdict;
  } kCases[] = {
      {"C:\\windows", kProtected},
      {"c:\\WINDOWS\\System32", kProtected},
      {"C:\\Windows.\\system32 \\drivers", kProtected},
      {"C:\\Mail\\..\\windows\\system32", kProtected},
      {"E:\\system32", kProtected},
      {profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu", kProtected},
      {profile + "\\appdata\\roaming\\microsoft\\windows\\start menu\\Programs\\Startup",
       kProtected},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp", kProtected},
      {userStartup, kProtected},
      {profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Menu démarrer\\programmes\\DÉMARRAGE",
       kProtected},
      {"C:\\Données\\Microsoft\\Windows\\Menu Démarrer\\Programmes\\Démarrage\\x", kProtected},
      {profile + "\\Start Menu\\Programs", kProtected},
      {"C:\\users\\other\\AppData\\Roaming\\Eudora", kOtherUsersFolder},
      {"C:\\USERS\\Public\\Documents", kOtherUsersFolder},
      {"C:\\users", kOtherUsersFolder},
      {profile + "\\..\\other", kOtherUsersFolder},
      {"C:\\", kProtected},
      {"c:", kProtected},
      {"D:\\", kProtected},
      {"C:\\Mail\\..", kProtected},
      {"C:\\Program Files\\Eudora", kTrusted},
      {"C:\\windowsmail", kTrusted},
      {fallback, kTrusted},
      {profile, kTrusted},
      {profile + "\\Documents", kTrusted},
      {profile + "\\Documents\\Mail", kTrusted},
      {"D:\\Mail", kTrusted},
      {"Z:\\tmp", kOutside},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.folder);
    EXPECT_EQ(JudgeDestination(*context_, testCase.folder), testCase.verdict);
    // Cleared after JudgeDestination, so that the notes counted below come from TrustedDestination
    // alone.
    context_->notes.clear();
    const std::string chosen = TrustedDestination(*context_, testCase.folder, fallback);
    EXPECT_EQ(chosen, testCase.verdict == kTrusted ? testCase.folder : fallback);
    const std::vector<std::string> expected = testCase.verdict == kTrusted
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{testCase.folder};
    // An accepted folder is looked up under the replacement message, where the expected list is
    // empty.
    EXPECT_EQ(NoteDetails(testCase.verdict == kOtherUsersFolder ? kMessageOtherUsersFolder
                                                                : kMessageDestinationReplaced),
              expected);
    // The total catches a second note filed under some other message, which the lookup by key
    // would miss.
    EXPECT_EQ(context_->notes.size(), expected.size());
  }
}

// A manifest's record of the user's folders where the archive was made: a Windows XP
// disk's user Bob here.
TEST_F(AdapterStepsTest, FoldersOfTheArchivesUserMoveToTheSamePlaceAmongThisUsersFolders) {
  const std::string source = "C:\\Documents and Settings\\Bob";
  // Profile contains the AppData, Local AppData and Personal folders, so a path can lie below two
  // entries at once. Desktop holds a text that is no path and must not disturb the others.
  prefix_.WriteFile("C:\\craft\\infobak.ini",
                    "[Backup]\r\nEmailClient=Eudora\r\n[SourceFolders]\r\nProfile=" + source +
                        "\r\nAppData=" + source + "\\Application Data\r\nLocal AppData=" + source +
                        "\\Local Settings\\Application Data\r\nPersonal=" + source +
                        "\\My Documents\r\nDesktop=not a folder\r\n");
  platform::IniFile manifest(Host("C:\\craft\\infobak.ini"));
  context_->archivedFolders = ArchivedFolders::Read(manifest);
  const std::string profile = shellFolders_.UserProfile();
  const std::string fallback = AppData() + "\\Client";

  // In the first row the path lies below both Profile and AppData. AppData is deeper, so the rest,
  // "Qualcomm\Eudora", is appended to this user's AppData; going by Profile would have kept
  // "Application Data" as a folder name in the new profile. "Mail\Work\" matches Profile alone and
  // keeps its closing backslash, and the profile itself maps to the profile. "Bobby" merely starts
  // with "Bob", and the same path on drive D is a different folder.
  const struct {
    std::string folder;
    std::string placed; // empty: judged as it stands
  } kCases[] = {
      // The deepest of the archived folders decides, letter case and trailing dots aside.
      {source + "\\Application Data\\Qualcomm\\Eudora", AppData() + "\\Qualcomm\\Eudora"},
      {"c:\\DOCUMENTS AND SETTINGS\\bob\\local settings\\application data.\\Identities\\",
       *shellFolders_.Folder("Local AppData") + "\\Identities\\"},
      {source + "\\My Documents\\Outlook", shellFolders_.DocumentsFolder() + "\\Outlook"},
      {source + "\\Mail\\Work\\", profile + "\\Mail\\Work\\"},
      {source, profile},
      // Beside the archived folders, and where a value is no folder: as it stands.
      {"C:\\Documents and Settings\\Bobby\\Mail", ""},
      {"C:\\Mail\\Bob", ""},
      {"D:\\Documents and Settings\\Bob\\Mail", ""},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.folder);
    context_->notes.clear();
    const std::string chosen = TrustedDestination(*context_, testCase.folder, fallback);
    if (testCase.placed.empty()) {
      // For rows without a new place, the reference is the function that judges a folder without
      // moving it, so the row holds whichever way that verdict goes. Its own call may add notes,
      // but none about a move.
      EXPECT_EQ(chosen, TrustedDestinationHere(*context_, testCase.folder, fallback));
      EXPECT_EQ(NoteDetails(kMessageFolderMoved), std::vector<std::string>{});
    } else {
      EXPECT_EQ(chosen, testCase.placed);
      // The note gives both the folder as archived and its new place, so the user can find the
      // files.
      EXPECT_EQ(NoteDetails(kMessageFolderMoved),
                std::vector<std::string>{testCase.folder + " \u2192 " + testCase.placed});
    }
  }

  // A folder that is this user's already, and any folder of an archive that records
  // none, are judged as they stand.
  context_->archivedFolders = ArchivedFolders::Of(shellFolders_);
  // The recorded folders and the current ones are the same here. The answer is nullopt, not the
  // unchanged path, so a caller can tell that nothing moved.
  EXPECT_EQ(context_->archivedFolders.Rebased(AppData() + "\\Eudora", shellFolders_),
            std::nullopt);
  context_->archivedFolders = ArchivedFolders();
  context_->notes.clear();
  // With no recorded folders, nothing links this path to the current user, so it is judged as
  // another user's folder and the fallback is used.
  EXPECT_EQ(TrustedDestination(*context_, "C:\\users\\other\\Mail", fallback), fallback);
  EXPECT_EQ(NoteDetails(kMessageOtherUsersFolder),
            std::vector<std::string>{"C:\\users\\other\\Mail"});
}

TEST_F(AdapterStepsTest, TheWizardsChoiceReplacesTheClientFolder) {
  // Relies on the wizard's settings being untouched so far: the client's folder comes back
  // unchanged and the name in the third argument is not appended.
  EXPECT_EQ(RestoreFolder(*context_, "C:\\Client", "Thunderbird"), "C:\\Client");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Safe";
  // The chosen folder takes the place of "C:\Client" entirely, and the name is added as a
  // subfolder, so restores of differently named clients into one chosen folder stay apart.
  EXPECT_EQ(RestoreFolder(*context_, "C:\\Client", "Thunderbird"), "D:\\Safe\\Thunderbird");
}

} // namespace
} // namespace corvane::clients
