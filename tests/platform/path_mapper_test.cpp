/*
 * Checks the translation between Windows paths and host paths on a real folder tree under a
 * temporary prefix. The fixture builds the mapper first; each test then adds the files, links or
 * drives it needs and asks about them, so the answers have to come from the disk as it stands at
 * the call. Successful lookups go through the helpers Host and Windows, which report a failure
 * with its message, while refusals are checked on the mapper itself.
 */
#include "platform/path_mapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_io.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

class PathMapperTest : public ::testing::Test {
protected:
  PathMapperTest() : files_(temp_.path() / "prefix"), paths_(Prefix(files_.Root())) {}

  // A failed mapping is recorded and gives an empty string, so the caller's comparison fails too
  // but the rest of the test still runs.
  std::string Host(std::string_view windowsPath) const {
    Result<fs::path> host = paths_.ToHostPath(windowsPath);
    EXPECT_TRUE(host) << windowsPath << ": " << (host ? "" : host.message());
    return host ? host->string() : std::string();
  }
  std::string Windows(const fs::path& hostPath) const {
    Result<WindowsPath> path = paths_.ToWindowsPath(hostPath);
    EXPECT_TRUE(path) << hostPath << ": " << (path ? "" : path.message());
    return path ? path->ToString() : std::string();
  }
  // Joins as text, so that C("users/") keeps its last slash and a comparison with Host covers it.
  std::string C(std::string_view below) const {
    return files_.DriveC().string() + "/" + std::string(below);
  }

  // The order matters: members are built as declared, and the constructor makes files_ from temp_
  // and paths_ from files_.
  testing::TempFolder temp_;
  testing::PrefixFiles files_;
  PathMapper paths_;
};

TEST_F(PathMapperTest, MapsDrivesThroughTheirLinks) {
  EXPECT_EQ(paths_.DriveRoot('c').value(), files_.DriveC());
  EXPECT_EQ(paths_.DriveRoot('Z').value(), fs::path("/"));
  // Q is a valid letter without a drive, while 1 is no drive letter at all; both are refused.
  EXPECT_FALSE(paths_.DriveRoot('Q'));
  EXPECT_FALSE(paths_.DriveRoot('1'));
  EXPECT_EQ(paths_.DriveLetters(), (std::vector<char>{'C', 'Z'}));
  EXPECT_EQ(Host("C:\\"), files_.DriveC().string());
  // The ".." removes etc before the rest is put below the root of Z:, which is "/".
  EXPECT_EQ(Host("z:\\etc\\..\\usr"), "/usr");
  EXPECT_FALSE(paths_.ToHostPath("Q:\\x"));
}

TEST_F(PathMapperTest, LooksNamesUpWithoutRegardToCase) {
  files_.WriteFile("C:\\users\\Bob\\AppData\\Roaming\\x.ini");
  files_.MakeFolder("C:\\Ärger");
  files_.WriteFile("C:\\file.txt");
  struct Case {
    const char* windowsPath;
    std::string host;
  };
  const Case cases[] = {
      {"C:\\users\\Bob\\AppData\\Roaming\\x.ini", C("users/Bob/AppData/Roaming/x.ini")},
      {"c:\\USERS\\bob\\appdata\\ROAMING\\X.INI", C("users/Bob/AppData/Roaming/x.ini")},
      {"C:\\users\\\\bob//appdata\\\\\\roaming\\x.ini", C("users/Bob/AppData/Roaming/x.ini")},
      // Missing names keep their spelling, and so does everything below them.
      {"C:\\Users\\BOB\\New\\Sub\\File.TXT", C("users/Bob/New/Sub/File.TXT")},
      {"C:\\users\\Bob\\AppData\\Roaming\\x.ini\\deeper",
       C("users/Bob/AppData/Roaming/x.ini/deeper")},
      {"C:\\ärger\\X", C("Ärger/X")},
      {"C:\\..\\..\\USERS", C("users")}, // ".." never leaves the drive
      {"C:\\users\\..\\..\\FILE.TXT", C("file.txt")},
      {"C:\\users\\", C("users/")}, // a folder path keeps its separator
      {"C:\\file.txt\\", C("file.txt/")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Host(c.windowsPath), c.host) << c.windowsPath;
}

TEST_F(PathMapperTest, PrefersTheExactNameThenTheFirstInFolderOrder) {
  const fs::path folder = files_.MakeFolder("C:\\t");
  for (const char* name : {"DUP", "Dup", "dUp", "dup2", "DUP2"})
    files_.WriteFile(std::string("C:\\t\\") + name);
  // Each of the five names exists as a file of its own, so each must lead to itself and not to a
  // neighbour that differs in case. This needs a host file system that tells case apart.
  for (const char* name : {"DUP", "Dup", "dUp", "dup2", "DUP2"}) {
    EXPECT_EQ(Host(std::string("C:\\t\\") + name), C("t/") + name);
  }
  // Without an exact name, the folder's own order decides.
  std::string firstDup;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The length of 3 leaves out dup2 and DUP2. The first of DUP, Dup and dUp to be listed is what
    // "duP", which matches none of them exactly, must find. The listing order is not fixed, so it
    // is read here rather than assumed.
    if (name.size() == 3 && firstDup.empty()) firstDup = name;
  }
  EXPECT_EQ(Host("C:\\t\\duP"), C("t/") + firstDup);
}

TEST_F(PathMapperTest, KeepsLinksAsTheyAre) {
  const fs::path documents = temp_.path() / "home" / "Documents";
  fs::create_directories(documents);
  std::ofstream(documents / "note.txt") << "x";
  files_.MakeFolder("C:\\users\\bob");
  fs::create_symlink(documents, files_.HostPath("C:\\users\\bob\\Documents"));
  // The lookup goes through the link to find note.txt, yet the result names the link below drive C
  // and not the folder in home that it points to.
  EXPECT_EQ(Host("C:\\users\\bob\\documents\\NOTE.TXT"), C("users/bob/Documents/note.txt"));
}

// A lookup that also tells what the path leads to maps every path as the plain lookup
// does, and tells exactly what a stat of its own would: whether the name was found as
// spelled, found in another case, leads nowhere through a link, or ends with a separator.
TEST_F(PathMapperTest, TellsWhatAPathLeadsToAsAStatOfItsOwnWould) {
  files_.WriteFile("C:\\mail\\Inbox.mbx", "twelve bytes");
  files_.MakeFolder("C:\\mail\\Folders");
  const auto link = [this](const char* target, const char* name) {
    fs::create_symlink(files_.HostPath(target), files_.HostPath(name));
  };
  link("C:\\mail\\Inbox.mbx", "C:\\mail\\link");
  link("C:\\mail\\gone", "C:\\mail\\dangling");
  const char* const paths[] = {
      "C:\\mail\\Inbox.mbx", "c:\\MAIL\\inbox.MBX", "C:\\mail\\Inbox.mbx\\",
      "C:\\mail\\Folders",   "C:\\mail\\folders\\",  "C:\\mail\\link",
      "C:\\mail\\dangling",  "C:\\mail\\absent",     "C:\\absent\\Inbox.mbx",
      "C:\\",                  "/etc/../etc/hostname",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    HostFileStatus status;
    // A leftover value that shows up if the lookup does not set the size, also for a path that
    // leads to nothing.
    status.size = 99;
    const Result<fs::path> host = paths_.ToHostPath(path, status);
    ASSERT_TRUE(host);
    EXPECT_EQ(*host, Host(path));
    const HostFileStatus own = StatHostFile(host->native());
    EXPECT_EQ(status.kind, own.kind);
    EXPECT_EQ(status.size, own.size);
    // For a missing file there is no time to compare; kind and size must still agree.
    if (own.kind != HostFileStatus::Kind::Missing) {
      EXPECT_EQ(status.modified, own.modified);
    }
  }
  HostFileStatus untouched;
  untouched.size = 7;
  // A path that cannot be mapped leaves the caller's status as it was.
  EXPECT_FALSE(paths_.ToHostPath("Q:\\x", untouched));
  EXPECT_EQ(untouched.size, 7u);
}

TEST_F(PathMapperTest, TakesHostPathsAsTheyStand) {
  EXPECT_EQ(Host("/home/bob/../alice//Backups/"), "/home/alice/Backups/");
  EXPECT_EQ(Host("/"), "/");
  // Neither a relative path nor a network share belongs to a drive, so neither has a host path.
  EXPECT_FALSE(paths_.ToHostPath("relative\\path"));
  EXPECT_FALSE(paths_.ToHostPath("\\\\server\\share\\x"));
}

TEST_F(PathMapperTest, NamesHostPathsByTheClosestDrive) {
  // The drives lie inside one another: E: is within D:, and both are within "/". The deepest
  // folder that holds the path wins, so data/deeper/x is E:\x and not D:\deeper\x.
  files_.MapDrive('D', temp_.path() / "data");
  files_.MapDrive('E', temp_.path() / "data" / "deeper");
  files_.MapDrive('Y', "/");
  EXPECT_EQ(Windows(files_.DriveC() / "users" / "bob"), "C:\\users\\bob");
  EXPECT_EQ(Windows(files_.DriveC()), "C:\\");
  EXPECT_EQ(Windows(temp_.path() / "data" / "x"), "D:\\x");
  EXPECT_EQ(Windows(temp_.path() / "data" / "deeper" / "x"), "E:\\x");
  // The ".." is resolved before the drive is chosen: data/deeper/../y is data/y, which lies
  // outside E:.
  EXPECT_EQ(Windows(temp_.path() / "data" / "deeper" / ".." / "y"), "D:\\y");
  // Y: and Z: both stand for "/": Z: comes last.
  EXPECT_EQ(Windows("/no/such/folder/"), "Y:\\no\\such\\folder\\");
  EXPECT_FALSE(paths_.ToWindowsPath("relative/path"));
  // In a Windows path the backslash would read as a separator and name another file, so such a
  // name is refused.
  EXPECT_FALSE(paths_.ToWindowsPath(files_.DriveC() / "back\\slash"));
}

TEST_F(PathMapperTest, FindsTheDriveThroughLinksOnEitherSide) {
  const fs::path link = temp_.path() / "link-to-prefix";
  fs::create_symlink(files_.Root(), link);
  const PathMapper throughLink{Prefix(link)};
  // First the prefix is reached through the link and the path is the real one, then the other way
  // round. The two spellings share no common start below the temporary folder, so comparing text
  // alone would miss drive C.
  EXPECT_EQ(throughLink.ToWindowsPath(files_.DriveC() / "x").value().ToString(), "C:\\x");
  EXPECT_EQ(paths_.ToWindowsPath(link / "drive_c" / "x").value().ToString(), "C:\\x");
}

TEST_F(PathMapperTest, ReadsWhatAUserTyped) {
  // A typed path may be in either style. Here the letter is raised, slashes are turned and doubled
  // ones joined, and the final separator stays.
  EXPECT_EQ(paths_.FromUserPath("c:/Backups//").value().ToString(), "C:\\Backups\\");
  EXPECT_EQ(paths_.FromUserPath((files_.DriveC() / "Backups").string()).value().ToString(),
            "C:\\Backups");
  // No closer drive holds this path, so Z:, which stands for "/", names it.
  EXPECT_EQ(paths_.FromUserPath("/srv/backups").value().ToString(), "Z:\\srv\\backups");
  EXPECT_FALSE(paths_.FromUserPath("backups"));
}

} // namespace
} // namespace corvane::platform
