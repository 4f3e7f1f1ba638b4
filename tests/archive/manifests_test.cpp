/*
 * Pins down the two ini files that travel inside a backup: infobak.ini, which names the client and
 * the ticked identities and items, and directory.ini, which maps folder numbers to relative paths.
 * Most tests write a file, compare its exact text, and read it back through the matching reader.
 * Writers number their entries from 1 without gaps, and readers rely on that by taking as many
 * numbered keys as the section has lines.
 */
#include "archive/manifests.h"

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace corvane::archive {
namespace {

class ManifestsTest : public SessionTest {
protected:
  // The tests put their manifests straight into this folder, so it has to exist before the first
  // write.
  ManifestsTest() { prefix_.MakeFolder("C:\\work"); }

  platform::IniFile Open(std::string_view path) {
    auto manifest = OpenManifest(files_, path);
    EXPECT_TRUE(manifest.ok()) << manifest.message();
    return std::move(*manifest);
  }
};

// Builds a selection list in the order given, which matters because the manifest numbers the
// ticked entries by their position.
std::vector<selected> Entries(std::initializer_list<std::pair<bool, const char*>> entries) {
  std::vector<selected> list;
  for (const auto& [ticked, caption] : entries)
    list.push_back({ticked, caption});
  return list;
}

TEST_F(ManifestsTest, ClientNamesMapToCodesExactlyAndBack) {
  struct Case {
    const char* name;
    ClientCode code;
  };
  // Each pair is checked in both directions, so a name and its code must match one to one. Names
  // that share a beginning stay apart: PocoMail2 is 72 and PocoMail20 is 720.
  for (const Case& c :
       {Case{"OutlookExpress", 1}, Case{"Outlook", 2}, Case{"Eudora", 3}, Case{"IncrediMail", 4},
        Case{"PegasusMail", 5}, Case{"TheBat", 6}, Case{"PocoMail2", 72}, Case{"PocoMail3", 73},
        Case{"PocoMail4", 74}, Case{"PocoMail20", 720}, Case{"Opera", 86}, Case{"Opera7", 87},
        Case{"Opera9", 88}, Case{"Netscape4", 94}, Case{"Netscape", 967}, Case{"Favorites", 10},
        Case{"Thunderbird", 11}}) {
    EXPECT_EQ(ClientCodeFromManifestName(c.name), c.code) << c.name;
    EXPECT_EQ(ManifestClientName(c.code), c.name);
  }
  // Near misses in letter case, a trailing blank or a missing version number all give 0, the code
  // for no known client.
  for (const char* other : {"outlookexpress", "OUTLOOK", "Thunderbird ", "", "PocoMail", "Sqx"})
    EXPECT_EQ(ClientCodeFromManifestName(other), 0) << other;
  EXPECT_EQ(ManifestClientName(7), std::nullopt);
  EXPECT_EQ(ManifestClientName(0), std::nullopt);
}

TEST_F(ManifestsTest, ClientManifestNumbersTheTickedEntriesOnly) {
  // An earlier manifest left in the work folder must not lend this one its sections.
  WriteFile("C:\\work\\infobak.ini", "[Directory]\nItem1=stale\n[Items]\nItem9=stale\n");
  BackupSelection selection;
  selection.ClientCode = 1;
  // Of these five, the first, third and fourth are ticked and become Item1 to Item3, so the
  // numbers in the file are not positions in this list. The fourth also shows that a value may
  // contain an equals sign and still come back whole.
  selection.Identities = Entries({{true, "Main Identity"},
                                  {false, "Second"},
                                  {true, "Dritte Identität"},
                                  {true, "Fourth = with equals"},
                                  {false, "Fifth"}});
  selection.Items = Entries({{false, "Emails"}, {true, "Address Book"}});
  ASSERT_TRUE(WriteClientManifest(files_, "C:\\work", selection).ok());
  // Comparing the whole text also proves that the stale Directory section and Item9 are gone.
  EXPECT_EQ(ReadFile("C:\\work\\infobak.ini"), "[Backup]\r\n"
                                               "EmailClient=OutlookExpress\r\n"
                                               "[Identities]\r\n"
                                               "Item1=Main Identity\r\n"
                                               "Item2=Dritte Identität\r\n"
                                               "Item3=Fourth = with equals\r\n"
                                               "[Items]\r\n"
                                               "Item1=Address Book\r\n");

  const ClientManifest read = ReadClientManifest(Open("C:\\work\\infobak.ini"));
  EXPECT_EQ(read.clientCode, 1);
  EXPECT_EQ(read.identities, (std::vector<std::string>{"Main Identity", "Dritte Identität",
                                                       "Fourth = with equals"}));
  EXPECT_TRUE(read.HoldsItem("Address Book"));
  // Items are matched with exact letter case. Emails is missing below because it was not ticked
  // and so was never written.
  EXPECT_FALSE(read.HoldsItem("address book"));
  EXPECT_FALSE(read.HoldsItem("Emails"));
}

TEST_F(ManifestsTest, ABackupWithNothingTickedWritesTheClientAlone) {
  BackupSelection selection;
  selection.ClientCode = 967;
  selection.Identities = Entries({{false, "default"}});
  ASSERT_TRUE(WriteClientManifest(files_, "C:\\work", selection).ok());
  // A section without a ticked entry is left out together with its heading, as Identities is here.
  EXPECT_EQ(ReadFile("C:\\work\\infobak.ini"), "[Backup]\r\nEmailClient=Netscape\r\n");
  // Code 8 is not in the name table above, and the writer reports failure for it.
  selection.ClientCode = 8;
  EXPECT_FALSE(WriteClientManifest(files_, "C:\\work", selection).ok());
}

TEST_F(ManifestsTest, ReadersTakeAsManyKeysAsTheSectionHasLines) {
  struct Case {
    const char* name;
    const char* text;
    ClientCode code;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"in order",
       "[Backup]\nEmailClient=Opera7\n[Items]\nItem1=Mail\nItem2=Contacts\n",
       87,
       {"Mail", "Contacts"}},
      // Two lines, so Item1 and Item2 are read; Item3 is beyond the count.
      {"gap", "[Backup]\nEmailClient=Opera7\n[Items]\nItem1=Mail\nItem3=Notes\n", 87, {"Mail", ""}},
      // Comments and blank lines do not count.
      {"comments", "[Items]\n; note\n\nItem1=Mail\n", 0, {"Mail"}},
      {"no client", "[Items]\nItem1=Mail\n", 0, {"Mail"}},
      {"lower case", "[Backup]\nEmailClient=outlookexpress\n", 0, {}},
      {"missing file", nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "C:\\work\\case.ini";
    // All cases share one path, so the file of the case before must go first; otherwise the
    // missing-file case would read the lower-case one.
    std::filesystem::remove(Host(path));
    if (c.text != nullptr) WriteFile(path, c.text);
    // Opening a missing manifest counts as success, as Open expects, and it reads as no client and
    // no items.
    const ClientManifest read = ReadClientManifest(Open(path));
    EXPECT_EQ(read.clientCode, c.code);
    EXPECT_EQ(read.items, c.items);
  }
}

TEST_F(ManifestsTest, DirectoryManifestKeepsTheFoldersInOrder) {
  // As many stale folders as new ones, so a value that was kept would show up in the text even
  // though the count is right.
  WriteFile("C:\\work\\directory.ini", "[Directory]\nDir1=stale\nDir2=stale\nDir3=stale\n");
  // A folder's place in the list is its number: index 0 becomes Dir1. The root has an empty path
  // but must keep its line, or the later folders would move up by one and no longer match the
  // numbers their files are stored under.
  ASSERT_TRUE(WriteDirectoryManifest(files_, "C:\\work", {"", "Links", "Links\\Tief Ä"}).ok());
  EXPECT_EQ(ReadFile("C:\\work\\directory.ini"),
            "[Directory]\r\nDir1=\r\nDir2=Links\r\nDir3=Links\\Tief Ä\r\n");
  // Dir1 has no value yet still counts as a line, which makes the count three and lets Dir3 be
  // read.
  EXPECT_EQ(ReadDirectoryManifest(Open("C:\\work\\directory.ini")),
            (std::vector<std::string>{"", "Links", "Links\\Tief Ä"}));
}

} // namespace
} // namespace corvane::archive
