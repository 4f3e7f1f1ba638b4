/*
 * Checks that an archive split into volumes is written, read back, refused and replaced correctly.
 * SetUp writes two source files and AddSplit packs them into a split archive, so the tests start
 * from the same three-volume set and then move, swap, cut or replace its volumes on the host. The
 * library's requests arrive through a ScriptedCallback, which records them for later checks and
 * whose answer decides whether work goes on.
 */
#include <cstring>

#include "archiver_fixture.h"
#include "platform/file_io.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

// Volumes are tested at the floppy size, the smallest preset: about 3 MB of data that
// does not compress fills three volumes.
class ArchiverVolumeTest : public ArchiverTest {
protected:
  void SetUp() override {
    // The second argument picks the byte sequence: the same pair of arguments gives the same bytes
    // again, so a test can compare the extracted file without keeping a copy.
    WriteFile("C:\\src\\big.bin", RandomBytes(3'000'000, 7));
    WriteFile("C:\\src\\small.txt", "small");
  }

  int AddSplit(const std::string& archive, ScriptedCallback& callback) {
    // Entry names pair with the source paths by position, so both lists must keep the same order.
    // This replaces whatever answer the caller had set.
    callback.answer = ProgramAnswers{{"Data\\big.bin", "Data\\small.txt"}};
    SqxAddOptions options = AddOptions();
    options.multipleVolumes = 1;
    options.volumeSize = SQX_VOLUME_FLOPPY_BYTES;
    return Add(archive, {"C:\\src\\big.bin", "C:\\src\\small.txt"}, callback, options);
  }
};

TEST_F(ArchiverVolumeTest, SplitsIntoNumberedVolumesAndReadsThemBack) {
  ScriptedCallback adding;
  ASSERT_EQ(AddSplit("C:\\backup\\Mail.cvb", adding), SQX_OK);
  EXPECT_EQ(FilesBelow(Host("C:\\backup")),
            (std::vector<std::string>{"Mail.cvb", "Mail.cvb.002", "Mail.cvb.003"}));
  EXPECT_EQ(fs::file_size(Host("C:\\backup\\Mail.cvb")), SQX_VOLUME_FLOPPY_BYTES);
  EXPECT_EQ(fs::file_size(Host("C:\\backup\\Mail.cvb.002")), SQX_VOLUME_FLOPPY_BYTES);

  // One request before each further volume, naming it, with the room it needs.
  const auto requests = adding.Of(SQX_NOTIFY_VOLUME);
  ASSERT_EQ(requests.size(), 2u);
  // The first volume needs no request, so request 0 is for volume 2 and request 1 for volume 3.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].volumeNumber, i + 2);
    EXPECT_NE(requests[i].volumeKind, SQX_VOLUME_READ);
    EXPECT_NE(requests[i].volumeKind, 11);
    EXPECT_EQ(requests[i].value, SQX_VOLUME_FLOPPY_BYTES);
  }
  EXPECT_EQ(requests[0].outputPath, "C:\\backup\\Mail.cvb.002");

  int code = -1;
  EXPECT_EQ(ListNames("C:\\backup\\Mail.cvb", code),
            (std::vector<std::string>{"Data\\big.bin", "Data\\small.txt"}));
  EXPECT_EQ(code, SQX_OK);
  ScriptedCallback extracting;
  // The name asked for differs in case from the stored one and must still match. With false, the
  // stored folder is dropped: Data\big.bin lands directly in C:\out.
  ASSERT_EQ(Extract("C:\\backup\\Mail.cvb", {"data\\BIG.bin", "Data\\small.txt"}, extracting,
                    ExtractOptions("C:\\out", false)),
            SQX_OK);
  EXPECT_EQ(*platform::ReadFileBytes(Host("C:\\out\\big.bin")), RandomBytes(3'000'000, 7));
  EXPECT_EQ(extracting.Of(SQX_NOTIFY_VOLUME).size(), 0u);
}

TEST_F(ArchiverVolumeTest, AsksForAMissingVolumeAndStopsWhenCancelled) {
  ScriptedCallback adding;
  ASSERT_EQ(AddSplit("C:\\Mail.cvb", adding), SQX_OK);
  const fs::path second = Host("C:\\Mail.cvb.002");
  const fs::path away = temp_.path() / "away.002";
  fs::rename(second, away);

  ScriptedCallback cancelling;
  // Returning 0 cancels; only the volume request gets it, so the abort can come from nothing else.
  cancelling.answer = [](SqxCallbackInfo& info) {
    return info.notification == SQX_NOTIFY_VOLUME ? 0 : 1;
  };
  EXPECT_EQ(
      Extract("C:\\Mail.cvb", {"Data\\small.txt"}, cancelling, ExtractOptions("C:\\out", true)),
      SQX_ERROR_ABORTED);
  const auto requests = cancelling.Of(SQX_NOTIFY_VOLUME);
  // After the refusal the library must not ask a second time.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].volumeKind, SQX_VOLUME_READ);
  EXPECT_EQ(requests[0].volumeNumber, 2);
  EXPECT_EQ(requests[0].outputPath, "C:\\Mail.cvb.002");

  // The user puts the volume back when asked: reading goes on.
  ScriptedCallback inserting;
  inserting.answer = [&](SqxCallbackInfo& info) {
    // This works for one request only: a second would find nothing at the old path, and rename
    // would throw.
    if (info.notification == SQX_NOTIFY_VOLUME) fs::rename(away, second);
    return 1;
  };
  EXPECT_EQ(
      Extract("C:\\Mail.cvb", {"Data\\small.txt"}, inserting, ExtractOptions("C:\\out", true)),
      SQX_OK);
  EXPECT_EQ(*platform::ReadFileBytes(Host("C:\\out\\Data\\small.txt")), "small");
}

TEST_F(ArchiverVolumeTest, RefusesVolumesThatDoNotBelongTogether) {
  // Add reports SQX_ERROR_FOLDER_MISSING rather than create the archive's folder.
  prefix_.MakeFolder("C:\\one");
  prefix_.MakeFolder("C:\\two");
  prefix_.MakeFolder("C:\\three");
  ScriptedCallback first;
  ASSERT_EQ(AddSplit("C:\\one\\Mail.cvb", first), SQX_OK);
  ScriptedCallback second;
  // Both sets are made from the same sources and options, so a refusal cannot rest on different
  // files having been packed.
  ASSERT_EQ(AddSplit("C:\\two\\Mail.cvb", second), SQX_OK);
  // Same names, same sizes, another backup: the data would even decode in places.
  fs::copy_file(Host("C:\\two\\Mail.cvb.002"), Host("C:\\one\\Mail.cvb.002"),
                fs::copy_options::overwrite_existing);
  int code = SQX_OK;
  ListNames("C:\\one\\Mail.cvb", code);
  EXPECT_EQ(code, SQX_ERROR_VOLUME_MISMATCH);

  // A truncated middle volume is refused as well.
  ScriptedCallback third;
  ASSERT_EQ(AddSplit("C:\\three\\Mail.cvb", third), SQX_OK);
  // Volumes before the last are filled to the volume size, so 100000 bytes cannot be a complete
  // second one.
  fs::resize_file(Host("C:\\three\\Mail.cvb.002"), 100000);
  ListNames("C:\\three\\Mail.cvb", code);
  EXPECT_EQ(code, SQX_ERROR_VOLUME_MISMATCH);
}

TEST_F(ArchiverVolumeTest, ANewArchiveRemovesTheOlderOnesFurtherVolumes) {
  ScriptedCallback split;
  ASSERT_EQ(AddSplit("C:\\Mail.cvb", split), SQX_OK);
  // The old set ends at .003, so this file only looks like its next volume and must survive.
  WriteFile("C:\\Mail.cvb.004", "the user's own file");
  ScriptedCallback whole;
  whole.answer = ProgramAnswers{{"small.txt"}};
  ASSERT_EQ(Add("C:\\Mail.cvb", {"C:\\src\\small.txt"}, whole, AddOptions()), SQX_OK);
  EXPECT_FALSE(fs::exists(Host("C:\\Mail.cvb.002")));
  EXPECT_FALSE(fs::exists(Host("C:\\Mail.cvb.003")));
  EXPECT_TRUE(fs::exists(Host("C:\\Mail.cvb.004")));
  int code = -1;
  EXPECT_EQ(ListNames("C:\\Mail.cvb", code), std::vector<std::string>{"small.txt"});
}

} // namespace
} // namespace corvane::archive
