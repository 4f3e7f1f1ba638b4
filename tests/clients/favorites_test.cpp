// Internet Explorer: the favorites as a folder tree and the typed addresses and settings
// as registry exports, backed up, restored into the browser and into a folder.

#include <gtest/gtest.h>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/favorites.h"
#include "support/favorites_fixture.h"

namespace corvane::clients {
namespace {

// Drives the dispatchers with the browser's client code and compares what they leave behind:
// archive entries, files, registry values, notes and wizard calls. The fixture first fills a fresh
// environment, a backup reads it into one fixed archive path, the environment is then usually
// emptied, and a restore has to bring the contents back. A second fixture skips the backup and
// builds the archive through the session, so that its folder map and exports can hold what a
// backup would not write. Session, context notes and work folder last for a whole test, so tests
// that loop have to reset what they check.
constexpr char kArchive[] = "C:\\backup\\Favorites.cvb";

class FavoritesTest : public ClientTest {
protected:
  // The captions set here are the names Selection() ticks and the listings expect, so a changed
  // text has to change in all these places. The browser's keys and favorites must exist before a
  // test body runs, because BackUp() reads them from this environment.
  FavoritesTest() {
    messages_ = archive::MapMessageSource({{"Message36", "Processing: "},
                                           {"Message57", "Main Identity"},
                                           {"Message68", "Favorites"},
                                           {"MessageIETU", "Typed Addresses"},
                                           {"MessageIESettings", "Internet Explorer Settings"}});
    WriteUserHive(testing::InternetExplorerUserKeys());
    WriteMachineHive(testing::InternetExplorerMachineKeys());
    testing::WriteFavorites(prefix_, FavoritesFolder());
  }

  std::string FavoritesFolder() const {
    return "C:\\users\\" + prefixRoot_.UserName() + "\\Favorites";
  }

  // All three items are listed whatever is ticked; the flags only set the tick, and the one
  // identity is ticked in every selection. TargetFolder stays unset, so the tests of a folder
  // restore fill it in themselves.
  archive::BackupSelection Selection(bool favorites, bool typed, bool settings) const {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kInternetExplorer;
    selection.Identities = {{true, "Main Identity"}};
    selection.Items = {{favorites, "Favorites"},
                       {typed, "Typed Addresses"},
                       {settings, "Internet Explorer Settings"}};
    return selection;
  }

  // The dispatcher answers true when something failed, so a good backup is a false one. A failed
  // ASSERT leaves only this helper: the calling test runs on, with its later checks failing too.
  void BackUp(bool favorites = true, bool typed = true, bool settings = true) {
    ASSERT_FALSE(BackupClient(*context_, Selection(favorites, typed, settings)))
        << session_->LastErrorText();
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  platform::IniFile Manifest(std::string_view name) { return ArchiveEntryAsIni(kArchive, name); }

  // The environment as a fresh one: no favorites, no browser keys.
  void EmptyTheBrowser() {
    // Call it after BackUp(), since it removes what a backup reads.
    ASSERT_TRUE(files_.RemoveTree(FavoritesFolder()).ok());
    // Without keys the user hive still gets its "Shell Folders" key, so the user's folders can be
    // found while the browser's own keys are gone.
    WriteUserHive();
    WriteMachineHive({});
  }

  // Every value of the fixture's keys as the registry holds it now.
  void ExpectKeys(platform::RootKey root, const std::vector<testing::HiveKeyFixture>& keys) {
    // Checks only the values the fixture names: a key listed without values is passed over, and
    // additional values in the registry go unnoticed.
    for (const testing::HiveKeyFixture& key : keys) {
      for (const auto& [name, value] : key.values) {
        auto read = registry_.Key(root, key.path).ReadValue(name);
        ASSERT_TRUE(read.ok()) << read.message();
        // Comparing with a filled optional makes an absent value a mismatch, apart from a read
        // that failed, which the line before catches.
        EXPECT_EQ(*read, std::optional(value)) << key.path << " " << name;
      }
    }
  }

  // A lookup that fails counts as an absent key.
  bool KeyExists(platform::RootKey root, std::string_view path) {
    auto exists = registry_.Key(root, path).Exists();
    return exists.ok() && *exists;
  }
};

TEST_F(FavoritesTest, ListingOffersOneIdentityAndThreeItems) {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_TRUE(ListLiveClient(*context_, kInternetExplorer, identities, items));
  EXPECT_EQ(identities, std::vector<std::string>{"Main Identity"});
  // This order matters beyond the listing: the archive's presence flags follow it.
  EXPECT_EQ(items, (std::vector<std::string>{"Favorites", "Typed Addresses",
                                             "Internet Explorer Settings"}));
}

TEST_F(FavoritesTest, BackupStoresShortcutFoldersAndExports) {
  BackUp();
  // The root's shortcuts are Dir1; News holds no shortcut of its own and Travel none at
  // all, so neither gets a number.
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "Dir1\\Example Mail.url",
                           "Dir1\\Größen und Maße.url",
                           "Dir2\\Suggested Sites.url",
                           "Dir2\\Web Slice Gallery.url",
                           "Dir3\\Daily.url",
                           "directory.ini",
                           "Tu.reg",
                           "IESettings1.reg",
                           "IESettings2.reg",
                           "IESettings3.reg",
                           "infobak.ini",
                       }));
  // The position in the map gives the folder number: the first value, empty for the root itself,
  // belongs to Dir1, "Links" to Dir2 and "News\Tech" to Dir3.
  EXPECT_EQ(archive::ReadDirectoryManifest(Manifest("directory.ini")),
            (std::vector<std::string>{"", "Links", "News\\Tech"}));
  const archive::ClientManifest manifest = archive::ReadClientManifest(Manifest("infobak.ini"));
  EXPECT_EQ(manifest.emailClient, "Favorites");
  EXPECT_EQ(manifest.identities, std::vector<std::string>{"Main Identity"});
  EXPECT_EQ(manifest.items, (std::vector<std::string>{"Favorites", "Typed Addresses",
                                                      "Internet Explorer Settings"}));
  EXPECT_EQ(session_->ProgressGroups().size(), 3u);
  // "Processing: " comes from Message36; the words after it are in none of the messages set by the
  // fixture. Three items give only two captions.
  EXPECT_EQ(wizard_.captions, (std::vector<std::string>{"Processing: Backingup Favorites",
                                                        "Processing: Backingup IE Settings"}));

  // Each export holds its own key, with its subkeys for the settings.
  const std::string work = session_->WorkFolder() + "\\";
  // The exports are read where the backup made them, not out of the archive, so this relies on the
  // work folder keeping them after the commit.
  const std::string typed = prefix_.ReadFile(work + "Tu.reg");
  EXPECT_NE(typed.find("[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedUrls]"),
            std::string::npos);
  EXPECT_NE(typed.find("\"url3\"=\"ftp://files.example.net/pub\""), std::string::npos);
  EXPECT_NE(prefix_.ReadFile(work + "IESettings1.reg")
                .find("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main]"),
            std::string::npos);
  EXPECT_NE(prefix_.ReadFile(work + "IESettings3.reg").find("\\Internet Settings\\Zones\\3]"),
            std::string::npos);
}

TEST_F(FavoritesTest, EachItemStoresOnlyItsOwnEntries) {
  struct Case {
    bool favorites, typed, settings;
    std::vector<std::string> entries;
  };
  // The folder map "directory.ini" goes with the favorites and is missing in all these cases,
  // while the manifest is written even when nothing is ticked.
  const std::vector<Case> kCases = {
      {false, true, false, {"Tu.reg", "infobak.ini"}},
      {false,
       false,
       true,
       {"IESettings1.reg", "IESettings2.reg", "IESettings3.reg", "infobak.ini"}},
      {false, false, false, {"infobak.ini"}},
  };
  for (const Case& c : kCases) {
    // Each round writes to the same archive path, so the exact listing also shows that no entry of
    // the round before survives.
    BackUp(c.favorites, c.typed, c.settings);
    EXPECT_EQ(Listing(), c.entries);
  }
}

// The manifest names the items by the captions of the backup's language, never by the
// archive item names, so what the archive offers for a restore comes from its entries.
TEST_F(FavoritesTest, ArchiveOffersTheItemsItsEntriesHold) {
  struct Case {
    bool favorites, typed, settings;
  };
  for (const Case& c :
       {Case{true, true, true}, Case{false, true, false}, Case{true, false, true}}) {
    BackUp(c.favorites, c.typed, c.settings);
    ArchiveContents contents;
    EXPECT_TRUE(ListArchiveContents(*context_, kInternetExplorer, kArchive, contents));
    EXPECT_FALSE(contents.mismatch);
    // The archive's short names are shown under the captions the backup showed.
    EXPECT_EQ(contents.items, (std::vector<std::string>{"Favorites", "Typed Addresses",
                                                        "Internet Explorer Settings"}));
    // The flags have one slot more than there are items: slot 0 stays false and item n has slot n,
    // counted from 1. Favorites and settings without typed addresses give {false, true, false,
    // true}.
    EXPECT_EQ(contents.present, (std::vector<bool>{false, c.favorites, c.typed, c.settings}));
  }
}

TEST_F(FavoritesTest, RestoreIntoTheBrowserBringsBackShortcutsAndKeys) {
  BackUp();
  EmptyTheBrowser();

  EXPECT_FALSE(RestoreClient(*context_, Selection(true, true, true))) << session_->LastErrorText();
  // Whole maps of path and contents are compared, so a missing, changed or surplus file fails
  // alike.
  EXPECT_EQ(FilesBelow(FavoritesFolder()), testing::FavoritesFiles());
  ExpectKeys(platform::RootKey::kCurrentUser, testing::InternetExplorerUserKeys());
  ExpectKeys(platform::RootKey::kLocalMachine, testing::InternetExplorerMachineKeys());
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{50, 95}));
  // No notes means that none of the keys a real backup exports is refused by the check the crafted
  // archives run into.
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(FavoritesTest, RestoreTakesOnlyTheTickedItems) {
  BackUp();
  EmptyTheBrowser();

  EXPECT_FALSE(RestoreClient(*context_, Selection(false, true, false)));
  // EmptyTheBrowser() removed the folder itself, so its mere existence would show that favorites
  // were restored.
  EXPECT_FALSE(std::filesystem::exists(Host(FavoritesFolder())));
  EXPECT_TRUE(KeyExists(platform::RootKey::kCurrentUser,
                        "Software\\Microsoft\\Internet Explorer\\TypedUrls"));
  EXPECT_FALSE(
      KeyExists(platform::RootKey::kCurrentUser, "Software\\Microsoft\\Internet Explorer\\Main"));
  // The parent key is checked here, so any machine setting restored below it would be noticed.
  EXPECT_FALSE(
      KeyExists(platform::RootKey::kLocalMachine, "Software\\Microsoft\\Internet Explorer"));
}

TEST_F(FavoritesTest, RestoreOfATypedAddressArchiveImportsThemAlone) {
  BackUp(false, true, false);
  EmptyTheBrowser();
  // A settings export an earlier restore left in the work folder is not imported again.
  prefix_.WriteFile(session_->WorkFolder() + "\\IESettings2.reg",
                    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet "
                    "Explorer\\Main]\r\n\"Start Page\"=\"http://stale.example/\"\r\n");

  // The settings are ticked although the archive holds none; unticked, they would be skipped
  // anyway and the stale export would prove nothing.
  archive::BackupSelection selection = Selection(false, true, true);
  RestoreClient(*context_, selection);
  // The index relies on the order of the fixture's keys, where the typed addresses come second.
  ExpectKeys(platform::RootKey::kCurrentUser,
             {testing::InternetExplorerUserKeys()[1]}); // the typed addresses
  EXPECT_FALSE(
      KeyExists(platform::RootKey::kCurrentUser, "Software\\Microsoft\\Internet Explorer\\Main"));
}

TEST_F(FavoritesTest, TheWizardsChoiceRestoresFavoritesBelowItsFolder) {
  BackUp(true, false, false);
  // The drive must be mapped before the restore, or "D:\Safe" has no host folder to lead to.
  prefix_.MapDrive('d', temp_.path() / "d");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Safe";
  EXPECT_FALSE(RestoreClient(*context_, Selection(true, false, false)));
  // The wizard's folder gets a "Favorites" folder of its own below it, unlike a TargetFolder,
  // which takes the tree directly.
  EXPECT_EQ(FilesBelow("D:\\Safe\\Favorites"), testing::FavoritesFiles());
}

TEST_F(FavoritesTest, RestoreIntoAFolderWritesTheTreeWhateverIsTicked) {
  BackUp();
  EmptyTheBrowser();
  // The favorites are left unticked on purpose: a folder restore writes them all the same, and the
  // ticked registry items have no effect.
  archive::BackupSelection selection = Selection(false, true, true);
  selection.TargetFolder = "C:\\Import\\";

  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow("C:\\Import"), testing::FavoritesFiles());
  // Nothing is imported from a folder restore.
  EXPECT_FALSE(KeyExists(platform::RootKey::kCurrentUser,
                         "Software\\Microsoft\\Internet Explorer\\TypedUrls"));
}

// Archives made by hand, with manifests and exports that reach beyond the browser.
class CraftedFavoritesTest : public FavoritesTest {
protected:
  // An archive with the shortcut good.url under Dir1, bad.url under Dir2, the given
  // folder map, and work files (name -> contents).
  void WriteCraftedArchive(const std::vector<std::string>& folders,
                           const std::map<std::string, std::string>& workFiles = {}) {
    prefix_.WriteFile("C:\\craft\\one\\good.url", "good");
    prefix_.WriteFile("C:\\craft\\two\\bad.url", "bad");
    // Adds go between BeginAdd() and CommitAdd(), which names the archive. Both manifests must be
    // on disk before they are added, and the entries follow a backup's order: shortcuts, folder
    // map, exports, client manifest.
    session_->BeginAdd();
    session_->AddFolderFiles("C:\\craft\\one", "Dir1", "C:\\craft\\one\\", "url");
    session_->AddFolderFiles("C:\\craft\\two", "Dir2", "C:\\craft\\two\\", "url");
    // The value at index 0 is the target of Dir1 and the one at index 1 that of Dir2; a map of one
    // value leaves Dir2 without a target.
    ASSERT_TRUE(archive::WriteDirectoryManifest(files_, "C:\\craft", folders).ok());
    session_->AddFile("C:\\craft\\directory.ini", "", "C:\\craft\\");
    for (const auto& [name, contents] : workFiles) {
      prefix_.WriteFile("C:\\craft\\" + name, contents);
      session_->AddFile("C:\\craft\\" + name, "", "C:\\craft\\");
    }
    // All items are ticked in the manifest, so the archive claims to be a full backup whatever
    // work files it holds.
    ASSERT_TRUE(
        archive::WriteClientManifest(files_, "C:\\craft", Selection(true, true, true)).ok());
    session_->AddFile("C:\\craft\\infobak.ini", "", "C:\\craft\\");
    session_->CommitAdd(kArchive);
    session_->EndAdd();
    ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  }
};

TEST_F(CraftedFavoritesTest, ClimbingFolderMapIsRefusedInBothRestores) {
  const std::string kClimbing = "..\\..\\..\\Outside";
  WriteCraftedArchive({"", kClimbing});
  archive::BackupSelection selection = Selection(true, false, false);
  selection.TargetFolder = "C:\\Import\\";

  for (const bool toFolder : {false, true}) {
    // The first round ends in an error and leaves a note; without this reset the second would look
    // failed from the start and count two notes.
    session_->SetErrorOccurred(false);
    context_->notes.clear();
    const bool failed = toFolder ? RestoreClientToFolder(*context_, selection)
                                 : RestoreClient(*context_, selection);
    EXPECT_TRUE(failed);
    ASSERT_EQ(context_->notes.size(), 1u);
    EXPECT_EQ(context_->notes[0].messageKey, kMessageUnsafeEntryName);
    EXPECT_EQ(context_->notes[0].detail, kClimbing);
  }
  // The empty value puts Dir1 straight into each root; Dir2 lands nowhere.
  EXPECT_EQ(prefix_.ReadFile(FavoritesFolder() + "\\good.url"), "good");
  EXPECT_EQ(prefix_.ReadFile("C:\\Import\\good.url"), "good");
  // The whole drive is searched, as a climbing path could end anywhere on it. The one bad.url
  // allowed is the source file the archive was made from.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_.DriveC())) {
    if (entry.path().filename() == "bad.url") {
      EXPECT_EQ(entry.path(), Host("C:\\craft\\two\\bad.url"));
    }
  }
}

TEST_F(CraftedFavoritesTest, ExportsRestoreOnlyTheKeysTheirBackupMakes) {
  // Each file may restore its own key and nothing else, not even another file's key.
  struct Case {
    std::string file;
    std::string keyLine;
  };
  // The third case is near its file's own key but not the same: IESettings1.reg holds the
  // machine's "Internet Explorer\Main", while this names the user's root and the level above.
  const std::vector<Case> kCases = {
      {"Tu.reg", "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {"Tu.reg", "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main"},
      {"IESettings1.reg", "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer"},
      {"IESettings3.reg", "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
  };
  for (const Case& c : kCases) {
    // Fresh hives each round keep a value planted earlier from being taken for this round's. From
    // the second round on the favorites folder is already gone, and removing it must still
    // succeed.
    EmptyTheBrowser();
    context_->notes.clear();
    WriteCraftedArchive(
        {""}, {{c.file, "REGEDIT4\r\n\r\n[" + c.keyLine + "]\r\n\"Planted\"=\"yes\"\r\n"}});
    RestoreClient(*context_, Selection(false, true, true));

    // The first backslash parts the root from the path: "HKEY_CURRENT_USER" and
    // "Software\Microsoft\...". The root must be a name RootKeyFromName() knows, since its result
    // is used unchecked.
    const std::size_t split = c.keyLine.find('\\');
    const platform::RootKey root = *platform::RootKeyFromName(c.keyLine.substr(0, split));
    auto planted = registry_.Key(root, c.keyLine.substr(split + 1)).ReadString("Planted");
    ASSERT_TRUE(planted.ok());
    // The read itself has to succeed and yield no value; an empty optional is what shows that the
    // key was not imported.
    EXPECT_FALSE(*planted) << c.file << " " << c.keyLine;
    ASSERT_EQ(context_->notes.size(), 1u) << c.file;
    EXPECT_EQ(context_->notes[0].messageKey, kMessageRegistryKeySkipped);
    // The note carries the key as the export spells it, root name included and without the
    // brackets.
    EXPECT_EQ(context_->notes[0].detail, c.keyLine);
  }
}

} // namespace
} // namespace corvane::clients
