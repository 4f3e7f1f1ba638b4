/*
 * Checks the life of the work folder and the start of the archive engine that owns one. The
 * fixture adds a registry and shell folders to SessionTest, and the tests list the temporary
 * folder on the host to see which work folders exist. Objects under test live in inner blocks, so
 * that the listing after the block shows what their destruction left behind.
 */
#include "archive/archive_engine.h"

#include <gtest/gtest.h>

#include "archive/archive_messages.h"
#include "archive/manifests.h"
#include "platform/registry.h"
#include "session_fixture.h"
#include "support/hive_builder.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

class ArchiveEngineTest : public SessionTest {
protected:
  // The work folders below the temporary folder.
  std::vector<std::string> WorkFolders() {
    return FilesAndFoldersBelow(Host(shellFolders_.TempPath()));
  }
  static std::vector<std::string> FilesAndFoldersBelow(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets the error and gives an empty list, the same as a folder
    // with nothing in it.
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); ++it) {
      names.push_back(it->path().filename().string());
    }
    return names;
  }

  // Members are built in this order: the registry needs the options, and the shell folders need
  // the registry.
  platform::RegistryOptions options_ = testing::IsolatedRegistryOptions(temp_.path() / "servers");
  platform::Registry registry_{prefixRoot_, options_};
  platform::ShellFolders shellFolders_{registry_};
};

TEST_F(ArchiveEngineTest, EachProcessWorksInAFolderOfItsOwnThatGoesWithIt) {
  // The temporary folder is made when the environment lacks it.
  const std::string temp = shellFolders_.TempPath();
  ASSERT_FALSE(files_.FolderExists(temp));
  {
    auto first = WorkFolder::Create(files_, temp);
    // Dropping the last character passes the folder without its closing backslash; both spellings
    // must lead to a work folder below the same place.
    auto second = WorkFolder::Create(files_, temp.substr(0, temp.size() - 1));
    ASSERT_TRUE(first.ok()) << first.message();
    ASSERT_TRUE(second.ok()) << second.message();
    EXPECT_NE(first->Path(), second->Path());
    for (const std::string& path : {first->Path(), second->Path()}) {
      EXPECT_TRUE(path.starts_with(temp)) << path;
      // Callers add the backslash themselves, as the WriteFile calls below do.
      EXPECT_NE(path.back(), '\\');
      EXPECT_LE(path.size(), WorkFolder::kMaximumLength);
      EXPECT_TRUE(files_.FolderExists(path));
    }
    // Whatever a run leaves there goes with the folder: exports, extracted sub-folders.
    WriteFile(first->Path() + "\\accounts.reg", "REGEDIT4\n");
    WriteFile(first->Path() + "\\Main Identity\\identity.reg", "REGEDIT4\n");
    // A link inside is removed as a link; what it points to stays.
    WriteFile("C:\\precious\\keep.txt", "keep");
    fs::create_directory_symlink(Host("C:\\precious"), Host(first->Path()) / "link");
    // After the move there must still be two folders, and the emptied first must not keep the
    // moved one from being removed at the end of the block.
    WorkFolder moved = std::move(*first);
    EXPECT_EQ(WorkFolders().size(), 2u);
  }
  EXPECT_TRUE(WorkFolders().empty());
  EXPECT_EQ(ReadFile("C:\\precious\\keep.txt"), "keep");
}

TEST_F(ArchiveEngineTest, AWorkFolderPathMustFitTheRecords) {
  // The path is 243 characters long before a work folder's own name is added. The folder is made
  // first, so that the refusal cannot come from its absence.
  const std::string deep = "C:\\" + std::string(240, 't');
  prefix_.MakeFolder(deep);
  const auto tooLong = WorkFolder::Create(files_, deep);
  EXPECT_FALSE(tooLong.ok());
  EXPECT_FALSE(WorkFolder::Create(files_, "").ok());
}

TEST_F(ArchiveEngineTest, StartingBindsTheLibraryAndKeepsTheWorkFolderForTheSession) {
  {
    ArchiveEngineStart start = InitArchiveEngine(CVBZIP_FOLDER, shellFolders_, Services());
    ASSERT_TRUE(start) << start.detail;
    ArchiveSession& session = start.engine->Session();
    EXPECT_EQ(session.WorkFolder(), start.engine->OwnWorkFolder().Path());
    EXPECT_TRUE(files_.FolderExists(session.WorkFolder()));

    // The session works with the bound library in its own folder.
    BackupSelection selection;
    selection.ClientCode = 3;
    // Writes the infobak.ini that is added to the archive next.
    ASSERT_TRUE(WriteClientManifest(files_, session.WorkFolder(), selection).ok());
    session.BeginAdd();
    // The last argument is the base folder; the listing below expects the bare file name, without
    // the work folder's path.
    session.AddFile(session.WorkFolder() + "\\infobak.ini", "", session.WorkFolder() + "\\");
    session.CommitAdd("C:\\backup\\Eudora.cvb");
    session.EndAdd();
    EXPECT_FALSE(session.ErrorOccurred()) << session.LastErrorText();
    session.ListArchive("C:\\backup\\Eudora.cvb");
    EXPECT_EQ(session.ArchiveListing(), std::vector<std::string>{"infobak.ini"});
  }
  EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(ArchiveEngineTest, AMissingLibraryNamesTheMessageToShowAndLeavesNoFolder) {
  // One folder does not exist, the other is a prepared one with an incomplete library; both must
  // end in the same message.
  for (const fs::path& folder :
       {temp_.path() / "no library here", fs::path(INCOMPLETE_CVBZIP_FOLDER)}) {
    SCOPED_TRACE(folder);
    ArchiveEngineStart start = InitArchiveEngine(folder, shellFolders_, Services());
    EXPECT_FALSE(start);
    EXPECT_EQ(start.messageKey, kMessageArchiverMissing);
    // Looks the key up as well, so a key without its text in the language table fails here.
    EXPECT_TRUE(
        messages_.Text(start.messageKey).starts_with("The archiver library could not be loaded"))
        << messages_.Text(start.messageKey);
    EXPECT_FALSE(start.detail.empty());
    // A failed start must not leave its work folder behind, even while the start object is still
    // alive.
    EXPECT_TRUE(WorkFolders().empty());
  }
}

} // namespace
} // namespace corvane::archive
