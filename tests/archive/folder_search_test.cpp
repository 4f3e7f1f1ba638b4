#include "archive/folder_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::archive {
namespace {

using Strings = std::vector<std::string>;

class FolderSearchTest : public ::testing::Test {
protected:
  // C:\A holds a file f and a folder B, which holds a file g.
  void MakeSmallTree() {
    files_.WriteFile("C:\\A\\f");
    files_.WriteFile("C:\\A\\B\\g");
  }

  // C:\T with .txt files at several depths, and files of other kinds beside them.
  void MakeDeepTree() {
    for (const char* path : {"C:\\T\\a.txt", "C:\\T\\b.txt", "C:\\T\\x.dat", "C:\\T\\Sub1\\c.txt",
                             "C:\\T\\Sub1\\Deep\\d.txt", "C:\\T\\Sub1\\Deep\\Deeper\\e.txt",
                             "C:\\T\\sub2\\f.txt", "C:\\T\\sub2\\g.dat", "C:\\T\\Other\\h.dat"}) {
      files_.WriteFile(path);
    }
  }

  Strings Search(const std::string& pattern, int level = 0) {
    FolderSearch search(fileSystem_);
    search.FileSearch1().SetLevel(level);
    search.Run(pattern);
    return search.Found().All();
  }

  testing::TempFolder temp_;
  testing::PrefixFiles files_{temp_.path() / "prefix"};
  platform::Prefix prefix_{files_.Root()};
  platform::FileSystem fileSystem_{prefix_};
};

TEST_F(FolderSearchTest, ReportsTheFolderOfEveryMatchBeforeWhatLiesBelow) {
  MakeSmallTree();
  FolderSearch search(fileSystem_);
  search.Run("C:\\A\\*.*");
  // B counts as a match of "*.*" too, so A is reported for B and for f.
  EXPECT_EQ(search.Found().All(), (Strings{"C:\\A\\", "C:\\A\\", "C:\\A\\B\\"}));
  EXPECT_EQ(search.FileSearch1().FilesFound(), (Strings{"C:\\A\\B", "C:\\A\\f", "C:\\A\\B\\g"}));
  EXPECT_EQ(search.Found().Count(), 3);
  EXPECT_EQ(search.Found()[3], "C:\\A\\B\\");
  EXPECT_EQ(search.Found().Distinct(), (Strings{"C:\\A\\", "C:\\A\\B\\"}));

  // An empty folder is reported as a match in its parent, never for itself.
  files_.MakeFolder("C:\\A\\B\\Empty");
  search.Found().Clear();
  search.Run("C:\\A\\*.*");
  EXPECT_EQ(search.Found().All(), (Strings{"C:\\A\\", "C:\\A\\", "C:\\A\\B\\", "C:\\A\\B\\"}));
}

TEST_F(FolderSearchTest, WalksDepthFirstInListingOrder) {
  MakeDeepTree();
  EXPECT_EQ(Search("C:\\T\\*.txt"),
            (Strings{"C:\\T\\", "C:\\T\\", "C:\\T\\Sub1\\", "C:\\T\\Sub1\\Deep\\",
                     "C:\\T\\Sub1\\Deep\\Deeper\\", "C:\\T\\sub2\\"}));
}

TEST_F(FolderSearchTest, LevelLimitsTheDepth) {
  MakeDeepTree();
  struct Case {
    int level;
    Strings distinct;
  };
  const Case cases[] = {
      {0,
       {"C:\\T\\", "C:\\T\\Sub1\\", "C:\\T\\Sub1\\Deep\\", "C:\\T\\Sub1\\Deep\\Deeper\\",
        "C:\\T\\sub2\\"}},
      {1, {"C:\\T\\"}},
      {2, {"C:\\T\\", "C:\\T\\Sub1\\", "C:\\T\\sub2\\"}},
      {3, {"C:\\T\\", "C:\\T\\Sub1\\", "C:\\T\\Sub1\\Deep\\", "C:\\T\\sub2\\"}},
  };
  for (const Case& c : cases) {
    FolderSearch search(fileSystem_);
    search.FileSearch1().SetLevel(c.level);
    search.Run("C:\\T\\*.txt");
    EXPECT_EQ(search.Found().Distinct(), c.distinct) << "Level " << c.level;
  }
}

TEST_F(FolderSearchTest, SearchesEachMaskInTheFolderOfThePatternBefore) {
  files_.WriteFile("C:\\M\\one.tbi");
  files_.WriteFile("C:\\M\\one.tbb");
  files_.WriteFile("C:\\M\\In\\two.tbi");
  files_.WriteFile("C:\\M\\In\\Sub\\three.tbb");
  struct Case {
    std::string pattern;
    Strings found;
  };
  const Case cases[] = {
      // Each mask walks the whole tree in turn.
      {"C:\\M\\*.tbi;*.tbb", {"C:\\M\\", "C:\\M\\In\\", "C:\\M\\", "C:\\M\\In\\Sub\\"}},
      // A piece with a folder moves the search there, and the pieces after it stay.
      {"C:\\M\\*.none;In\\Sub\\*.tbb;*.tbi", {"C:\\M\\In\\Sub\\"}},
      {"C:\\M\\*.tbb;In\\*.tbi", {"C:\\M\\", "C:\\M\\In\\Sub\\", "C:\\M\\In\\"}},
  };
  for (const Case& c : cases) {
    FolderSearch search(fileSystem_);
    search.Run(c.pattern);
    EXPECT_EQ(search.Found().All(), c.found) << c.pattern;
  }
}

TEST_F(FolderSearchTest, StopEndsTheWholeSearchAtTheNextEntry) {
  MakeDeepTree();
  TFileSearch search(fileSystem_);
  Strings found;
  int finished = 0;
  bool busyDuringSearch = false;
  search.SetOnFileFind([&](const std::string& folder, const platform::FileInfo&) {
    found.push_back(folder);
    busyDuringSearch = search.Busy();
    if (found.size() == 3) search.SetStop(true);
  });
  search.SetOnFinish([&](TFileSearch&) { ++finished; });
  search.SetSearchFile("C:\\T\\*.txt;*.dat");
  search.Execute();
  EXPECT_EQ(found, (Strings{"C:\\T\\", "C:\\T\\", "C:\\T\\Sub1\\"}));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(busyDuringSearch);
  EXPECT_FALSE(search.Busy());

  // The next search starts afresh: Stop is cleared and FilesFound emptied.
  found.clear();
  search.SetSearchFile("C:\\T\\Other\\*.dat");
  search.Execute();
  EXPECT_EQ(found, (Strings{"C:\\T\\Other\\"}));
  EXPECT_EQ(search.FilesFound(), (Strings{"C:\\T\\Other\\h.dat"}));
}

TEST_F(FolderSearchTest, StopFromTheMessageHookEndsTheWalk) {
  MakeDeepTree();
  TFileSearch search(fileSystem_);
  Strings changed;
  int entries = 0;
  search.SetOnChangeFolder(
      [&](const std::string& folder, const platform::FileInfo&) { changed.push_back(folder); });
  search.SetOnProcessMessages([&] {
    if (++entries == 4) search.SetStop(true);
  });
  search.SetSearchFile("C:\\T\\*.*");
  search.Execute();
  // T's matches (Other, Sub1, sub2, a.txt, ...) are looked at one by one; the fourth ends
  // the search before any sub-folder is entered.
  EXPECT_EQ(changed, (Strings{"C:\\T\\"}));
  EXPECT_EQ(entries, 4);
}

TEST_F(FolderSearchTest, ReportsFoldersSearchedAndKeepsEarlierReports) {
  MakeSmallTree();
  FolderSearch search(fileSystem_);
  Strings changed;
  search.FileSearch1().SetOnChangeFolder(
      [&](const std::string& folder, const platform::FileInfo& record) {
        changed.push_back(folder);
        EXPECT_TRUE(record.IsFolder()) << folder;
      });
  search.Run("C:\\A\\*.none");
  search.Run("C:\\A\\B\\*.*");
  // Every folder is searched, matches or not; a run adds to what is found.
  EXPECT_EQ(changed, (Strings{"C:\\A\\", "C:\\A\\B\\", "C:\\A\\B\\"}));
  EXPECT_EQ(search.Found().All(), (Strings{"C:\\A\\B\\"}));
}

TEST_F(FolderSearchTest, WithoutRecursionSearchesTheStartFolderOnly) {
  MakeDeepTree();
  FolderSearch search(fileSystem_);
  search.FileSearch1().SetRecurseSubFolders(false);
  search.Run("C:\\T\\*.txt");
  EXPECT_EQ(search.Found().All(), (Strings{"C:\\T\\", "C:\\T\\"}));
}

TEST_F(FolderSearchTest, RecordsFilesFoundOnlyWithAHandler) {
  MakeSmallTree();
  TFileSearch search(fileSystem_);
  search.SetSearchFile("C:\\A\\*.*");
  search.Execute();
  EXPECT_TRUE(search.FilesFound().empty());
}

TEST_F(FolderSearchTest, AMissingFolderFindsNothing) {
  TFileSearch search(fileSystem_);
  Strings changed;
  bool finished = false;
  search.SetOnChangeFolder(
      [&](const std::string& folder, const platform::FileInfo&) { changed.push_back(folder); });
  search.SetOnFileFind([&](const std::string&, const platform::FileInfo&) { ADD_FAILURE(); });
  search.SetOnFinish([&](TFileSearch&) { finished = true; });
  search.SetSearchFile("C:\\Nowhere\\*.*");
  search.Execute();
  EXPECT_EQ(changed, (Strings{"C:\\Nowhere\\"}));
  EXPECT_TRUE(finished);
}

TEST_F(FolderSearchTest, EntersEveryHostFolderOnceThroughLinks) {
  namespace fs = std::filesystem;
  files_.WriteFile("C:\\L\\top.mbx");
  files_.WriteFile("C:\\L\\Real\\inner.mbx");
  const fs::path root = files_.HostPath("C:\\L");
  fs::create_directory_symlink(".", root / "Self");         // the folder itself
  fs::create_directory_symlink("..", root / "Real" / "Up"); // back to the start
  fs::create_directory_symlink("Real", root / "Alias");     // a second way in
  fs::create_directory_symlink(root / "Real", root / "Real" / "Mirror");
  fs::create_symlink("Loop", root / "Loop"); // a link to itself
  // "Alias" comes before "Real" in the listing, so Real's files are found under it.
  EXPECT_EQ(Search("C:\\L\\*.mbx"), (Strings{"C:\\L\\", "C:\\L\\Alias\\"}));
  // Every link is a match of "*.*" all the same: L's five entries, then Real's three.
  const Strings all = Search("C:\\L\\*.*");
  EXPECT_EQ(all, (Strings{"C:\\L\\", "C:\\L\\", "C:\\L\\", "C:\\L\\", "C:\\L\\", "C:\\L\\Alias\\",
                          "C:\\L\\Alias\\", "C:\\L\\Alias\\"}));
}

TEST_F(FolderSearchTest, FoundFoldersGrowPastAThousand) {
  for (int i = 0; i < 1001; ++i) {
    files_.WriteFile("C:\\Many\\" + std::to_string(i) + ".url");
  }
  const Strings found = Search("C:\\Many\\*.url");
  EXPECT_EQ(found, Strings(1001, "C:\\Many\\"));
}

} // namespace
} // namespace corvane::archive
