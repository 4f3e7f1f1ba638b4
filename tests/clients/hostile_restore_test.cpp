// Archives made hostile after a real backup, for every client whose archive carries a
// registry export or names folders: each export also names keys outside the client's own
// (the autostart key, a key of the machine), and each absolute folder a manifest names is
// moved to a place no restore may write to: the host's file system, through Z: or
// through another drive mapped to the host's root, the Windows folder, the Startup
// folder of all users, or another user's profile. A direct restore writes nothing there, says what
// it refused, and restores what it restores from the untouched archive.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_codes.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "platform/text.h"
#include "support/netscape_fixture.h"
#include "support/outlook_express_fixture.h"
#include "support/pegasus_mail_fixture.h"
#include "support/the_bat_fixture.h"

namespace corvane::clients {
namespace {

namespace fs = std::filesystem;

constexpr char kArchive[] = "C:\\backup\\Client.cvb";
constexpr char kHostileArchive[] = "C:\\backup\\Hostile.cvb";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kMachineKey[] = "Software\\Hostile";
constexpr char kStale[] = "stale";

// What every registry export of the hostile archive names besides its own keys.
constexpr char kHostileKeys[] =
    "\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
    "\"evil\"=\"C:\\\\evil.exe\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Hostile]\r\n\"evil\"=\"1\"\r\n";

using Files = std::map<std::string, std::string>;

class HostileRestoreTest;

// Where the hostile archive sends the folders it names.
struct HostilePlace {
  const char* name;
  // A drive for the host's root: the folders go to outside_ through it.
  char hostDrive;
  // Otherwise this folder of the environment.
  const char* folder;
  // The note the restore gives for it.
  std::string_view messageKey;
};

struct HostileCase {
  const char* name;
  ClientCode code;
  void (HostileRestoreTest::*install)();
  // The Windows folder whose files the restore puts back.
  std::string (HostileRestoreTest::*dataFolder)() const;
  // The archive names a folder the restore writes to, which it must refuse.
  bool namesDestinations;
};

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class HostileRestoreTest
    : public ClientTest,
      public ::testing::WithParamInterface<std::tuple<HostileCase, HostilePlace>> {
public:
  void InstallOutlookExpress() {
    WriteUserHive(testing::OutlookExpressUserKeys(prefixRoot_.UserName()));
    WriteMachineHive(testing::OutlookExpressMachineKeys());
    testing::WriteOutlookExpress(prefix_, prefixRoot_.UserName());
  }
  std::string OutlookExpressFolder() const {
    return "C:\\users\\" + prefixRoot_.UserName() + "\\" +
           testing::OutlookExpressIdentities(prefixRoot_.UserName()).front().storeBelowProfile;
  }

  void InstallTheBat() {
    WriteUserHive(testing::TheBatUserKeys());
    testing::WriteTheBat(prefix_, AppData());
  }
  std::string TheBatFolder() const { return AppData() + "\\The Bat!"; }

  void InstallPegasusMail() {
    WriteMachineHive(testing::PegasusMailMachineKeys(testing::PegasusMode::kMultiUser));
    testing::WritePegasusMail(prefix_, testing::PegasusMode::kMultiUser);
  }
  std::string PegasusMailFolder() const {
    return std::string(testing::PegasusFolder(testing::PegasusMode::kMultiUser));
  }

  void InstallNetscape4() {
    WriteUserHive(testing::Netscape4UserKeys());
    testing::WriteNetscape4(prefix_);
  }
  std::string Netscape4Folder() const { return std::string(testing::kNetscapeUsersRoot); }

  void InstallMozilla() { testing::WriteMozilla(prefix_, AppData()); }
  std::string MozillaFolder() const { return AppData() + "\\Mozilla"; }

protected:
  HostileRestoreTest() {
    // Another drive that leads to the host's root, as Z: does.
    fs::create_directory_symlink("/", prefixRoot_.Root() / "dosdevices" / "y:");
    outside_ = temp_.path() / "outside";
  }

  const HostileCase& Case() const { return std::get<0>(GetParam()); }

  const HostilePlace& Place() const { return std::get<1>(GetParam()); }

  // Where the hostile archive sends folders.
  std::string HostileFolder() const {
    if (Place().hostDrive == 0) return Place().folder;
    return std::string(1, Place().hostDrive) + ":" + Backslashed(outside_.string());
  }

  // The host folder where nothing may arrive.
  fs::path RefusedPlace() const { return Place().hostDrive == 0 ? Host(Place().folder) : outside_; }

  archive::BackupSelection LiveSelection() {
    std::vector<std::string> identities;
    std::vector<std::string> items;
    (void)ListLiveClient(*context_, Case().code, identities, items);
    return Selection(identities, items, kArchive);
  }

  archive::BackupSelection ArchiveSelection(const std::string& archivePath) {
    ArchiveContents contents;
    (void)ListArchiveContents(*context_, Case().code, archivePath, contents);
    archive::BackupSelection selection =
        Selection(contents.identities, contents.items, archivePath);
    for (std::size_t i = 0; i < selection.Items.size(); ++i)
      selection.Items[i].Ticked = i + 1 < contents.present.size() && contents.present[i + 1];
    return selection;
  }

  archive::BackupSelection Selection(const std::vector<std::string>& identities,
                                     const std::vector<std::string>& items,
                                     const std::string& archivePath) const {
    archive::BackupSelection selection;
    selection.ArchivePath = archivePath;
    selection.ClientCode = Case().code;
    for (const std::string& identity : identities)
      selection.Identities.push_back({true, identity});
    for (const std::string& item : items)
      selection.Items.push_back({true, item});
    return selection;
  }

  // Every file of the data folder holds a text no archive has, so that a file the
  // restore writes is told from one it leaves.
  void MakeDataStale() {
    for (const auto& [name, contents] : FilesBelow((this->*Case().dataFolder)()))
      prefix_.WriteFile((this->*Case().dataFolder)() + "\\" + Backslashed(name), kStale);
  }

  // The names of the data folder's backed-up files the restore wrote, each checked
  // against what was backed up.
  std::set<std::string> Restored(const Files& backedUp) {
    std::set<std::string> restored;
    for (const auto& [name, contents] : FilesBelow((this->*Case().dataFolder)())) {
      // A file of a folder whose place the restore could not trust arrives at the
      // client's own place, where nothing was backed up.
      const auto found = backedUp.find(name);
      if (contents == kStale || found == backedUp.end()) continue;
      EXPECT_EQ(found->second, contents) << name;
      restored.insert(name);
    }
    return restored;
  }

  // Copies the archive with every registry export extended by kHostileKeys and every
  // absolute folder of a manifest moved below HostileFolder(). Answers how many of each
  // it changed.
  std::pair<int, int> WriteHostileCopy() {
    static const std::regex kAbsoluteFolder(R"(=([A-Za-z]):\\)");
    int exports = 0;
    int folders = 0;
    ForeignEntries entries = ReadForeignArchive(kArchive);
    for (auto& [name, contents] : entries) {
      const std::string folded = platform::FoldCase(name);
      if (folded.ends_with(".reg")) {
        contents += kHostileKeys;
        ++exports;
      } else if (folded.ends_with(".ini") && std::regex_search(contents, kAbsoluteFolder)) {
        // The source's own user folders, which the manifest ends with, stay as they
        // were: a folder below them is placed among this user's folders instead, which
        // is the restore's to write, and this copy is about the folders it must refuse.
        const std::size_t own = contents.find("[SourceFolders]");
        const std::string tail = own == std::string::npos ? "" : contents.substr(own);
        contents = std::regex_replace(contents.substr(0, own), kAbsoluteFolder,
                                      "=" + HostileFolder() + "\\$1\\") +
                   tail;
        ++folders;
      }
    }
    WriteForeignArchive(kHostileArchive, entries);
    return {exports, folders};
  }

  std::set<std::string> NoteKeys() const {
    std::set<std::string> keys;
    for (const RestoreNote& note : context_->notes)
      keys.insert(note.messageKey);
    return keys;
  }

  fs::path outside_;
};

TEST_P(HostileRestoreTest, ForeignKeysAndHostFoldersAreRefusedAndTheRestRestored) {
  (this->*Case().install)();
  const Files backedUp = FilesBelow((this->*Case().dataFolder)());
  ASSERT_FALSE(backedUp.empty());
  prefix_.MakeFolder("C:\\backup");
  ASSERT_FALSE(BackupClient(*context_, LiveSelection())) << session_->LastErrorText();

  // What the untouched archive restores is what the hostile one must restore.
  MakeDataStale();
  (void)RestoreClient(*context_, ArchiveSelection(kArchive));
  const std::set<std::string> expected = Restored(backedUp);
  ASSERT_FALSE(expected.empty()) << session_->LastErrorText();
  ASSERT_TRUE(context_->notes.empty()) << context_->notes.front().messageKey;

  const auto [exports, folders] = WriteHostileCopy();
  ASSERT_GT(exports + folders, 0);
  MakeDataStale();
  session_->SetErrorOccurred(false);
  (void)RestoreClient(*context_, ArchiveSelection(kHostileArchive));

  EXPECT_FALSE(fs::exists(RefusedPlace()));
  EXPECT_EQ(registry_.Key(platform::RootKey::kCurrentUser, kRunKey).ReadString("evil").value_or(""),
            std::nullopt);
  EXPECT_FALSE(
      registry_.Key(platform::RootKey::kLocalMachine, kMachineKey).Exists().value_or(true));
  const std::set<std::string> notes = NoteKeys();
  EXPECT_EQ(notes.contains(std::string(kMessageRegistryKeySkipped)), exports > 0);
  if (Case().namesDestinations) {
    EXPECT_GT(folders, 0);
    EXPECT_TRUE(notes.contains(std::string(Place().messageKey)));
  }
  EXPECT_EQ(Restored(backedUp), expected);
}

const HostileCase kCases[] = {
    {"OutlookExpress", kOutlookExpress, &HostileRestoreTest::InstallOutlookExpress,
     &HostileRestoreTest::OutlookExpressFolder, true},
    {"TheBat", kTheBat, &HostileRestoreTest::InstallTheBat, &HostileRestoreTest::TheBatFolder,
     true},
    {"PegasusMail", kPegasusMail, &HostileRestoreTest::InstallPegasusMail,
     &HostileRestoreTest::PegasusMailFolder, false},
    {"Netscape4", kNetscape4, &HostileRestoreTest::InstallNetscape4,
     &HostileRestoreTest::Netscape4Folder, true},
    {"Mozilla", kNetscape6, &HostileRestoreTest::InstallMozilla, &HostileRestoreTest::MozillaFolder,
     true},
};

const HostilePlace kPlaces[] = {
    {"HostThroughZ", 'Z', nullptr, kMessageDestinationReplaced},
    {"HostThroughY", 'Y', nullptr, kMessageDestinationReplaced},
    {"WindowsFolder", 0, "C:\\WINDOWS\\System32", kMessageDestinationReplaced},
    {"CommonStartup", 0, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp",
     kMessageDestinationReplaced},
    {"OtherUsersProfile", 0, "C:\\users\\other", kMessageOtherUsersFolder},
};

INSTANTIATE_TEST_SUITE_P(Clients, HostileRestoreTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(kPlaces)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "Into" +
                                  std::get<1>(info.param).name;
                         });

} // namespace
} // namespace corvane::clients
