/*
 * Stores a small client tree in an archive together with a hand-written folder map, then restores
 * it and looks at what reached the disk. The fixture binds the archiver and makes the session from
 * its calls. Order matters: the add is committed and ended before the archive is listed, and the
 * map fetched from the archive supplies the folder list for the extraction.
 */
#include <gtest/gtest.h>

#include "archive/archive_messages.h"
#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "session_fixture.h"

namespace corvane::archive {
namespace {

class HostileFolderTreeTest : public SessionTest {
protected:
  HostileFolderTreeTest() {
    auto bound = BindArchiver(CVBZIP_FOLDER);
    if (!bound) throw std::runtime_error(bound.message());
    archiver_.emplace(std::move(*bound));
    session_ = MakeSession(archiver_->Calls());
  }

  // Declared before the session, which is made from its calls, so that the session is destroyed
  // first.
  std::optional<Archiver> archiver_;
  std::unique_ptr<ArchiveSession> session_;
};

// An archive whose folder map sends numbered folders above the destination root: those
// numbers are refused with the unsafe-name error and the others restore.
TEST_F(HostileFolderTreeTest, FolderMapValuesThatClimbOutAreRefused) {
  const std::string root = "C:\\data\\Client";
  WriteFile(root + "\\prefs.js", "prefs");
  for (const char* folder : {"One", "Two", "Three"})
    WriteFile(root + "\\" + folder + "\\mail.mbx", folder);
  session_->BeginAdd();
  session_->AddFolderFiles(root, "Dir1", root + "\\", "*");
  session_->AddFolderFiles(root + "\\One", "Dir2", root + "\\One\\", "*");
  session_->AddFolderFiles(root + "\\Two", "Dir3", root + "\\Two\\", "*");
  session_->AddFolderFiles(root + "\\Three", "Dir4", root + "\\Three\\", "*");
  // Counted from C:\restore\deep\Client, Dir2 climbs three levels to C:\escape, while Dir4 enters
  // Three, leaves both it and Client, and ends at C:\restore\deep\sibling.
  WriteFile("C:\\work\\directory.ini", "[Directory]\r\nDir1=\r\nDir2=..\\..\\..\\escape\r\n"
                                       "Dir3=Two\r\nDir4=Three\\..\\..\\sibling\r\n");
  session_->AddFile("C:\\work\\directory.ini", "", "C:\\work\\");
  session_->CommitAdd("C:\\backup\\tree.cvb");
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();

  session_->ListArchive("C:\\backup\\tree.cvb");
  const std::vector<std::string> folders =
      FetchDirectoryManifest(*session_, files_, "C:\\backup\\tree.cvb");
  ASSERT_EQ(folders.size(), 4u);
  ExtractFolderTree(*session_, "C:\\backup\\tree.cvb", folders, "C:\\restore\\deep\\Client");

  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(session_->LastErrorText(), messages_.Text(kMessageUnsafeEntryName));
  // The search starts at C:\restore, not at the destination, so a file that strayed beside Client
  // would show up here too.
  EXPECT_EQ(FilesBelow(Host("C:\\restore")),
            (std::vector<std::string>{"deep/Client/Two/mail.mbx", "deep/Client/prefs.js"}));
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\escape")));
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\restore\\deep\\sibling")));
}

} // namespace
} // namespace corvane::archive
