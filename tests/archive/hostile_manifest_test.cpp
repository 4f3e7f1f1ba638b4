/*
 * Writes damaged variants of one well-formed manifest to disk and reads each through the ini
 * reader and then the client and directory readers. The expected counts come from the ini reader
 * itself, since damage may add or remove lines and no fixed number would hold for every variant.
 */
#include <gtest/gtest.h>

#include "archive/manifests.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "support/mutator.h"
#include "support/temp_folder.h"

namespace corvane::archive {
namespace {

constexpr std::string_view kClientManifest = "[Backup]\r\n"
                                             "EmailClient=Thunderbird\r\n"
                                             "[Identities]\r\n"
                                             "Item1=Main Identity\r\n"
                                             "Item2=Work\r\n"
                                             "[Items]\r\n"
                                             "Item1=Settings\r\n"
                                             "Item2=Emails\r\n"
                                             "Item3=Address book\r\n"
                                             "[Directory]\r\n"
                                             "Dir1=\r\n"
                                             "Dir2=Profiles\\p\r\n";

// A damaged manifest reads as what its lines say: as many numbered values as its
// section has lines, and a client only when the name is exactly one of ours.
TEST(HostileManifestTest, DamagedManifestsReadAsTheirLinesSay) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "infobak.ini";
  // These fragments can open a section a second time, bring in a number out of sequence such as
  // Item9, or name a different client.
  const testing::Mutator mutator({"[Identities]\r\n", "[Items]\r\n", "Item1=", "Item9=",
                                  "[Backup]\r\nEmailClient=OutlookExpress\r\n", "\r\n", "="});
  for (int i = 0; i < testing::Mutator::CaseCount(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    ASSERT_TRUE(platform::WriteFileAtomic(path, mutator.Mutate(kClientManifest, i)).ok());
    const platform::IniFile manifest(path);
    const ClientManifest read = ReadClientManifest(manifest);
    EXPECT_EQ(read.identities.size(), manifest.ReadSectionValues("Identities").size());
    EXPECT_EQ(read.items.size(), manifest.ReadSectionValues("Items").size());
    EXPECT_EQ(ReadDirectoryManifest(manifest).size(),
              manifest.ReadSectionValues("Directory").size());
    // Code 0 stands for no known client. With another code, mapping it back must give the very
    // text that was read, so a name accepted despite a changed letter case would fail here.
    if (read.clientCode != 0) {
      EXPECT_EQ(ManifestClientName(read.clientCode).value_or(""), read.emailClient);
    }
  }
}

} // namespace
} // namespace corvane::archive
