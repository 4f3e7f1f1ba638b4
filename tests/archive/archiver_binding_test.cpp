/*
 * Checks what BindArchiver gives back for a folder. A complete library yields a table of calls
 * that can be used at once. A missing library, or one that lacks a call, yields a failure whose
 * message names what was not found.
 */
#include "archive/archiver_binding.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace corvane::archive {
namespace {

TEST(ArchiverBindingTest, ResolvesAllThirteenCalls) {
  auto archiver = BindArchiver(CVBZIP_FOLDER);
  ASSERT_TRUE(archiver) << archiver.message();
  const ArchiverCalls& calls = archiver->Calls();
  // The casts let one loop check pointers of different function types. A call added to the table
  // has to be added here by hand.
  for (const void* call :
       {(void*)calls.InitFileList, (void*)calls.DoneFileList, (void*)calls.AddFileList,
        (void*)calls.InitArcFileList, (void*)calls.DoneArcFileList, (void*)calls.AddArchiveComment,
        (void*)calls.AddFileComments, (void*)calls.AddFiles, (void*)calls.ExtractFiles,
        (void*)calls.TestFiles, (void*)calls.DeleteFiles, (void*)calls.ListFiles,
        (void*)calls.RepairFiles}) {
    EXPECT_NE(call, nullptr);
  }
  EXPECT_EQ(calls.RepairFiles("C:\\x.cvb", nullptr, nullptr), SQX_ERROR_NOT_SUPPORTED);
}

TEST(ArchiverBindingTest, FailsWithoutTheLibrary) {
  testing::TempFolder empty;
  auto archiver = BindArchiver(empty.path());
  ASSERT_FALSE(archiver);
  EXPECT_NE(archiver.message().find("libcvbzip.so"), std::string::npos);
}

TEST(ArchiverBindingTest, RefusesALibraryThatLacksACallAndUnloadsIt) {
  const std::filesystem::path library =
      std::filesystem::path(INCOMPLETE_CVBZIP_FOLDER) / kArchiverLibraryName;
  // Without this check a missing file would also make the binding fail, for another reason.
  ASSERT_TRUE(std::filesystem::exists(library));
  auto archiver = BindArchiver(INCOMPLETE_CVBZIP_FOLDER);
  ASSERT_FALSE(archiver);
  EXPECT_NE(archiver.message().find("SqxRepairFiles"), std::string::npos);
  EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(library));
}

} // namespace
} // namespace corvane::archive
