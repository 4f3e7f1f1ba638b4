/*
 * Builds a small Windows prefix in a temporary folder and checks what FileSystem::List reports for
 * it: order, pattern matching, attributes and folder identity. Every fixture test starts from the
 * same entries in C:\t, which the constructor writes anew. Tests that care only about names go
 * through the fixture's List helper, while those that need sizes, times or identities call the
 * file system directly and pick entries with Find.
 */
#include "platform/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "platform/file_system.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<FileInfo>& entries) {
  std::vector<std::string> names;
  for (const FileInfo& entry : entries)
    names.push_back(entry.name);
  return names;
}

// Compares names exactly, case included. The pointer leads into the given vector, so that vector
// must outlive it; null means no such entry.
const FileInfo* Find(const std::vector<FileInfo>& entries, std::string_view name) {
  for (const FileInfo& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

class DirectoryListingTest : public ::testing::Test {
protected:
  DirectoryListingTest() : files_(temp_.path() / "prefix"), fileSystem_(Prefix(files_.Root())) {
    for (const char* name :
         {"b.txt", "A.txt", "a.TXT.bak", "_u", "Zeta", "äpfel", "Ärger", ".hidden"}) {
      files_.WriteFile(std::string("C:\\t\\") + name, "12345");
    }
    files_.MakeFolder("C:\\t\\sub");
  }

  // A failed listing is recorded as a test failure and then returned as an empty list, so a test
  // that expects no names cannot pass by way of an error.
  std::vector<std::string> List(std::string_view pattern) const {
    Result<std::vector<FileInfo>> entries = fileSystem_.List(pattern);
    EXPECT_TRUE(entries) << pattern << ": " << (entries ? "" : entries.message());
    return entries ? Names(*entries) : std::vector<std::string>{};
  }

  // Declaration order matters: the prefix is created inside the temporary folder and the file
  // system is opened on the prefix, so each member needs the one before it.
  testing::TempFolder temp_;
  testing::PrefixFiles files_;
  FileSystem fileSystem_;
};

TEST_F(DirectoryListingTest, ListsDotEntriesFirstThenInNtfsOrder) {
  // Upper-cased, "_" (0x5F) follows the letters and "Ä" follows "_".
  const std::vector<std::string> all = {".",   "..",   ".hidden", "A.txt", "a.TXT.bak", "b.txt",
                                        "sub", "Zeta", "_u",      "äpfel", "Ärger"};
  // As on Windows, "*.*" also matches names without a dot, such as "sub" and "_u".
  EXPECT_EQ(List("C:\\t\\*.*"), all);
  EXPECT_EQ(List("c:\\T\\*"), all);
  EXPECT_EQ(List("C:\\t\\\\*"), all);
  // The pattern must cover the whole name, whatever its case, so "a.TXT.bak" stays out.
  EXPECT_EQ(List("C:\\t\\*.txt"), (std::vector<std::string>{"A.txt", "b.txt"}));
  EXPECT_EQ(List("C:\\t\\S*"), (std::vector<std::string>{"sub"})); // folders match too
  // Case is ignored beyond ASCII too: the lower-case pattern finds "Ärger".
  EXPECT_EQ(List("C:\\t\\ä*"), (std::vector<std::string>{"äpfel", "Ärger"}));
  EXPECT_EQ(List("C:\\t\\B.TXT"), (std::vector<std::string>{"b.txt"}));
  // A pattern that matches nothing in an existing folder is a success with no entries, not an
  // error.
  EXPECT_EQ(List("C:\\t\\*.none"), (std::vector<std::string>{}));
  // A host path works as a pattern as well as a Windows one.
  EXPECT_EQ(List((files_.DriveC() / "t" / "s*").string()), (std::vector<std::string>{"sub"}));
  // Drive roots list "." and ".." as well, so that skipping two entries is always right.
  EXPECT_EQ(List("C:\\*"), (std::vector<std::string>{".", "..", "t"}));
}

TEST_F(DirectoryListingTest, OrdersNamesByTheirUpperCase) {
  // "Z" is 0x5A and "_" is 0x5F, so "Zeta" comes first; in lower case "z" (0x7A) would put it
  // last.
  EXPECT_LT(CompareListingOrder("Zeta", "_u"), 0);
  EXPECT_LT(CompareListingOrder("a.txt", "ab"), 0);
  // "ß" has no single upper-case letter in common use and stays as it is, so both names compare
  // equal.
  EXPECT_EQ(CompareListingOrder("straße", "STRAßE"), 0);
  EXPECT_LT(CompareListingOrder("_u", "äpfel"), 0);
}

TEST_F(DirectoryListingTest, DescribesEachEntry) {
  const fs::path readOnly = files_.WriteFile("C:\\t\\locked.ini", "abc");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Thirty hours back keeps the expected time clearly apart from the moment the fixture wrote the
  // file.
  const auto written = fs::file_time_type::clock::now() - std::chrono::hours(30);
  fs::last_write_time(files_.HostPath("C:\\t\\b.txt"), written);

  const std::vector<FileInfo> entries = fileSystem_.List("C:\\t\\*").value();
  const FileInfo* file = Find(entries, "b.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->attributes, kAttributeArchive);
  EXPECT_EQ(file->size, 5u);
  // The file clock may have another epoch than the system clock, so the time is converted before
  // it is compared.
  const auto expected = std::chrono::file_clock::to_sys(written);
  EXPECT_EQ(file->lastWriteTime,
            FileTime::FromTimePoint(
                std::chrono::time_point_cast<std::chrono::system_clock::duration>(expected)));

  const FileInfo* folder = Find(entries, "sub");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->IsFolder());
  // Folders report size 0, not the size the host gives their directory.
  EXPECT_EQ(folder->size, 0u);
  EXPECT_FALSE(folder->IsHidden());
  EXPECT_TRUE(Find(entries, ".hidden")->IsHidden());
  // A leading dot hides a name, but "." itself must not count as hidden.
  EXPECT_FALSE(Find(entries, ".")->IsHidden());
  EXPECT_TRUE(Find(entries, "locked.ini")->IsReadOnly());
  EXPECT_FALSE(file->IsReadOnly());
}

TEST_F(DirectoryListingTest, IdentifiesFoldersSoAWalkEntersEachOnce) {
  // A link back to an ancestor, as a prefix links z: to "/".
  fs::create_symlink(files_.HostPath("C:\\t"), files_.HostPath("C:\\t\\sub\\loop"));
  const std::vector<FileInfo> top = fileSystem_.List("C:\\t\\*").value();
  const std::vector<FileInfo> inner = fileSystem_.List("C:\\t\\sub\\*").value();
  // The same folder reached as "sub" from above and as "." from inside has one identity, which
  // lets a walk recognise folders it has already entered.
  EXPECT_EQ(Find(inner, ".")->identity, Find(top, "sub")->identity);
  EXPECT_EQ(Find(inner, "..")->identity, Find(top, ".")->identity);
  EXPECT_EQ(Find(inner, "loop")->identity, Find(top, ".")->identity);
  EXPECT_TRUE(Find(inner, "loop")->IsFolder());
  EXPECT_NE(Find(top, "sub")->identity, Find(top, ".")->identity);
  // Through the link, ".." is the folder above in Windows terms, not on the host.
  const std::vector<FileInfo> throughLink = fileSystem_.List("C:\\t\\sub\\loop\\*").value();
  EXPECT_EQ(Find(throughLink, ".")->identity, Find(top, ".")->identity);
  // The path C:\t\sub\loop\.. means C:\t\sub here, whereas the host would follow the link first
  // and arrive at the parent of C:\t.
  EXPECT_EQ(Find(throughLink, "..")->identity, Find(top, "sub")->identity);
}

TEST_F(DirectoryListingTest, ReportsWhatCannotBeListed) {
  // In order: a missing folder, a file used as a folder, no pattern after the last separator, an
  // unmapped drive, a path without a drive, and a network share.
  for (const char* pattern :
       {"C:\\missing\\*", "C:\\t\\b.txt\\*", "C:\\t\\", "Q:\\*", "t\\*", "\\\\server\\share\\*"}) {
    EXPECT_FALSE(fileSystem_.List(pattern)) << pattern;
  }
}

} // namespace
} // namespace corvane::platform
