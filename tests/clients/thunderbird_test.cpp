// Thunderbird: the whole data folder as a folder tree, backed up, restored into the
// client, into the wizard's folder and into a folder for a manual import.

#include <gtest/gtest.h>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/thunderbird.h"
#include "support/thunderbird_fixture.h"

namespace corvane::clients {
namespace {

// Backs up the Thunderbird data folder as numbered folders and restores it in three ways: into the
// client, below the folder chosen in the wizard, and into a plain target folder. Folder k of the
// tree is stored as "Dirk", and "directory.ini" maps the number back to a relative path, so both
// must agree for files to return to their place. The tests compare the restored tree with the
// fixture's file map. The derived fixture writes such a map by hand, with paths that lead out of
// the data folder.
constexpr char kArchive[] = "C:\\backup\\Thunderbird.cvb";

class ThunderbirdTest : public ClientTest {
protected:
  ThunderbirdTest() { testing::WriteThunderbird(prefix_, DataFolder()); }

  std::string DataFolder() const { return AppData() + "\\Thunderbird"; }

  // The identity is a fixed entry rather than a profile found on disk. Of the two ticks, the first
  // decides whether the folder tree is stored, as the test with just "Emails" shows.
  archive::BackupSelection Selection(bool settings, bool emails) const {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kThunderbird;
    selection.Identities = {{true, "Identities"}};
    selection.Items = {{settings, "Settings"}, {emails, "Emails"}};
    return selection;
  }

  // The restore side's lists, as the restore page builds them.
  archive::BackupSelection RestoreSelection() const {
    archive::BackupSelection selection = Selection(true, true);
    selection.Items = {{true, "Settings"}, {true, "Emails"}};
    return selection;
  }

  void BackUp(bool settings = true, bool emails = true) {
    ASSERT_FALSE(BackupClient(*context_, Selection(settings, emails))) << session_->LastErrorText();
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  // A manifest extracted into the work folder, read back.
  platform::IniFile Manifest(std::string_view name) { return ArchiveEntryAsIni(kArchive, name); }
};

// The identities are the profiles of profiles.ini in its order (by name, or by path where
// a profile has no name), and the list is for information only, since every backup takes
// the whole folder; without profiles.ini there is none to list.
TEST_F(ThunderbirdTest, ListingShowsTheProfilesOfProfilesIni) {
  prefix_.WriteFile(DataFolder() + "\\profiles.ini",
                    "[General]\r\nStartWithLastProfile=1\r\n"
                    "[Profile1]\r\nName=work\r\nPath=Profiles/w.work\r\n"
                    "[InstallA1B2]\r\nDefault=Profiles/w.work\r\n"
                    "[Profile0]\r\nPath=Profiles/k3x9.default\r\n"
                    "[ProfileX]\r\nName=not a profile\r\n");
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_TRUE(ListLiveClient(*context_, kThunderbird, identities, items));
  EXPECT_EQ(identities, (std::vector<std::string>{"work", "Profiles/k3x9.default"}));
  EXPECT_EQ(items, (std::vector<std::string>{"Settings", "Emails"}));
  EXPECT_FALSE(IdentitiesSelectable(kThunderbird));
  EXPECT_TRUE(IdentitiesSelectable(kEudora));

  // A backup's manifest names every profile, whatever the selection held.
  BackUp();
  EXPECT_EQ(archive::ReadClientManifest(Manifest("infobak.ini")).identities,
            (std::vector<std::string>{"work", "Profiles/k3x9.default"}));

  ASSERT_TRUE(files_.DeleteFile(DataFolder() + "\\profiles.ini").ok());
  identities.clear();
  ListLiveClient(*context_, kThunderbird, identities, items);
  EXPECT_TRUE(identities.empty());
}

TEST_F(ThunderbirdTest, BackupStoresEachFolderUnderItsNumber) {
  BackUp();
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "Dir1\\installs.ini",
                           "Dir1\\profiles.ini",
                           "Dir3\\abook.sqlite",
                           "Dir3\\history.sqlite",
                           "Dir3\\prefs.js",
                           "Dir5\\INBOX",
                           "Dir5\\INBOX.msf",
                           "Dir5\\msgFilterRules.dat",
                           "Dir7\\Inbox",
                           "Dir7\\Inbox.msf",
                           "Dir7\\Trash",
                           "Dir8\\Inbox",
                           "Dir8\\Inbox.msf",
                           "Dir9\\Archive",
                           "directory.ini",
                           "infobak.ini",
                       }));
  // Folders that only hold folders are numbered all the same; the empty one is not.
  EXPECT_EQ(archive::ReadDirectoryManifest(Manifest("directory.ini")),
            (std::vector<std::string>{
                "", "Profiles", "Profiles\\k3x9.default", "Profiles\\k3x9.default\\ImapMail",
                "Profiles\\k3x9.default\\ImapMail\\imap.example.org",
                "Profiles\\k3x9.default\\Mail", "Profiles\\k3x9.default\\Mail\\Local Folders",
                "Profiles\\k3x9.default\\Mail\\pop.example.org",
                "Profiles\\k3x9.default\\Mail\\pop.example.org\\Sent.sbd"}));
  const archive::ClientManifest manifest = archive::ReadClientManifest(Manifest("infobak.ini"));
  EXPECT_EQ(manifest.emailClient, "Thunderbird");
  EXPECT_EQ(manifest.identities, std::vector<std::string>{"default"});
  EXPECT_EQ(manifest.items, (std::vector<std::string>{"Settings", "Emails"}));
  // One progress group per folder, labelled with the item.
  EXPECT_EQ(session_->ProgressGroups().size(), 9u);
  EXPECT_EQ(session_->ProgressGroups().front().label, "Settings");
}

TEST_F(ThunderbirdTest, TickingOnlyEmailsStoresTheManifestAlone) {
  // Plain text instead of an archive at the target path: the listing below can succeed because the
  // backup replaces the file rather than adding to it.
  prefix_.WriteFile(kArchive, "an older archive");
  BackUp(false, true);
  EXPECT_EQ(Listing(), std::vector<std::string>{"infobak.ini"});
  EXPECT_EQ(archive::ReadClientManifest(Manifest("infobak.ini")).items,
            std::vector<std::string>{"Emails"});
}

TEST_F(ThunderbirdTest, WithoutApplicationDataNothingIsFound) {
  // Writes a hive without the application data folder, so the client's data cannot be located. The
  // backup still succeeds and stores a manifest.
  WriteUserHive({}, false);
  BackUp();
  // A folder map without folders has no line to store.
  EXPECT_EQ(Listing(), std::vector<std::string>{"infobak.ini"});
}

TEST_F(ThunderbirdTest, RestoreIntoTheClientBringsBackEveryFile) {
  BackUp();
  // Removes the originals, so that the files found after the restore must have come from the
  // archive.
  ASSERT_TRUE(files_.RemoveTree(DataFolder()).ok());

  EXPECT_FALSE(RestoreClient(*context_, RestoreSelection())) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(DataFolder()), testing::ThunderbirdFiles());
  // The empty folder got no number in the backup, so the restore has no record of it and does not
  // create it.
  EXPECT_FALSE(
      std::filesystem::exists(Host(DataFolder() + "\\Profiles\\k3x9.default\\Mail\\Empty")));
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 100}));
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(ThunderbirdTest, RestoreWithTheFirstItemUntickedWritesNothing) {
  BackUp();
  ASSERT_TRUE(files_.RemoveTree(DataFolder()).ok());
  archive::BackupSelection selection = RestoreSelection();
  // The second item stays ticked, which shows that it does not bring in any files by itself.
  selection.Items[0].Ticked = false;
  EXPECT_FALSE(RestoreClient(*context_, selection));
  // Not even the empty data folder may be created.
  EXPECT_FALSE(std::filesystem::exists(Host(DataFolder())));
  EXPECT_EQ(wizard_.restoreBar, std::vector<int>{100});
}

TEST_F(ThunderbirdTest, TheWizardsChoiceRestoresBelowItsFolder) {
  BackUp();
  // Gives the environment a D: drive backed by a folder of its own, separate from the client's
  // data on C:.
  prefix_.MapDrive('d', temp_.path() / "d");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Safe";
  EXPECT_FALSE(RestoreClient(*context_, RestoreSelection()));
  // The wizard's folder gets a "Thunderbird" folder below it, unlike the target folder of
  // RestoreClientToFolder, which receives the tree directly.
  EXPECT_EQ(FilesBelow("D:\\Safe\\Thunderbird"), testing::ThunderbirdFiles());

  // A job started outside the wizard restores directly, whatever the wizard holds.
  ASSERT_TRUE(files_.RemoveTree(DataFolder()).ok());
  DirectRestore direct;
  // Shares everything with the test's context except the last member. The wizard still asks for
  // D:\Safe, so files arriving in the data folder show that its choice was not consulted.
  ClientContext job{context_->session,      context_->registry,
                    context_->files,        context_->shellFolders,
                    context_->folderSearch, context_->registryExporter,
                    context_->messages,     direct};
  EXPECT_FALSE(RestoreClient(job, RestoreSelection()));
  EXPECT_EQ(FilesBelow(DataFolder()), testing::ThunderbirdFiles());
}

TEST_F(ThunderbirdTest, RestoreIntoAFolderLaysTheTreeOutBelowIt) {
  BackUp();
  archive::BackupSelection selection = RestoreSelection();
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection));
  EXPECT_EQ(FilesBelow("C:\\Import"), testing::ThunderbirdFiles());
}

// An archive whose "directory.ini" sends numbered folders out of the client folder.
class CraftedThunderbirdTest : public ThunderbirdTest {
protected:
  // Entry k of the list is the path recorded for "Dirk". The first folder carries good.txt and the
  // later ones evil.txt, so the file name tells which folder a restored file came from. The first
  // entry should therefore be a harmless path.
  void WriteCraftedArchive(const std::vector<std::string>& folders) {
    prefix_.WriteFile("C:\\craft\\a\\evil.txt", "evil");
    prefix_.WriteFile("C:\\craft\\b\\good.txt", "good");
    session_->BeginAdd();
    for (std::size_t k = 1; k <= folders.size(); ++k) {
      const std::string source = k == 1 ? "C:\\craft\\b\\" : "C:\\craft\\a\\";
      // The folder to read is passed without its closing backslash, "C:\craft\b", while the prefix
      // to drop from the names keeps it.
      session_->AddFolderFiles(source.substr(0, source.size() - 1), "Dir" + std::to_string(k),
                               source, "*");
    }
    ASSERT_TRUE(archive::WriteDirectoryManifest(files_, "C:\\craft", folders).ok());
    session_->AddFile("C:\\craft\\directory.ini", "", "C:\\craft\\");
    ASSERT_TRUE(archive::WriteClientManifest(files_, "C:\\craft", Selection(true, true)).ok());
    session_->AddFile("C:\\craft\\infobak.ini", "", "C:\\craft\\");
    session_->CommitAdd(kArchive);
    session_->EndAdd();
    // Checks the flag for all the additions at once. It must be clear on entry, which is why the
    // loop below resets it before each archive.
    ASSERT_FALSE(session_->ErrorOccurred());
  }
};

TEST_F(CraftedThunderbirdTest, ClimbingFoldersAreRefusedAndReported) {
  // Besides climbing and absolute paths in both slash styles, the list has a drive without a root
  // and a name made of three dots.
  const std::vector<std::string> kClimbing = {
      "..\\..\\..\\..\\..\\..\\..\\.config\\autostart",
      "Profiles\\..\\..\\Outside",
      "C:\\Outside",
      "\\Outside",
      "/Outside",
      "Z:Outside",
      "Profiles\\...\\Outside",
  };
  for (const std::string& climbing : kClimbing) {
    session_->SetErrorOccurred(false);
    context_->notes.clear();
    // Number 1 is the data folder itself and number 2 the path under test, so each archive has one
    // folder to restore and one to refuse.
    WriteCraftedArchive({"", climbing});

    // The refusal is reported as an error, but it does not stop the good folder from being
    // restored.
    EXPECT_TRUE(RestoreClient(*context_, RestoreSelection())) << climbing;
    // The safe folder is restored; nothing of the climbing one lands anywhere.
    EXPECT_EQ(prefix_.ReadFile(DataFolder() + "\\good.txt"), "good");
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\Outside")));
    EXPECT_FALSE(std::filesystem::exists(Host(AppData() + "\\Outside")));
    // An ASSERT, because the next lines read the first note and must not run on an empty list.
    ASSERT_EQ(context_->notes.size(), 1u) << climbing;
    EXPECT_EQ(context_->notes[0].messageKey, kMessageUnsafeEntryName);
    EXPECT_EQ(context_->notes[0].detail, climbing);
  }
  // The refused folder's file is nowhere in the environment but where it came from.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_.DriveC())) {
    if (entry.path().filename() == "evil.txt") {
      EXPECT_EQ(entry.path(), Host("C:\\craft\\a\\evil.txt"));
    }
  }
}

} // namespace
} // namespace corvane::clients
