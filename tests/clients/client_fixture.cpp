/*
 * Sets up a throwaway Windows environment for client tests and gives them helpers to build and
 * inspect archives in it. The constructor writes both registry hives, binds the archiver and joins
 * the session, registry, files and wizard into one context. One group of helpers goes through that
 * shared session, with its begin, select or add, run and end calls in order. The other group uses
 * libarchive directly, which lets a test store entry names of its own choosing and read back what
 * an archive really holds. Paths are given in Windows form and turned into host paths just before
 * libarchive or the standard library needs them.
 */
#include "client_fixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "archive/manifests.h"
#include "support/host_files.h"

namespace corvane::clients {
namespace {

namespace fs = std::filesystem;

// Relative to the user's root key; WriteUserHive picks the hive.
constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

} // namespace

// Members are built in the order the header declares them, so the folder, the prefix and
// WINEPREFIX are in place before the registry and file system that use them. The session is
// declared after the archiver, and the context after both, so they are destroyed in the reverse
// order.
ClientTest::ClientTest()
    : prefix_(temp_.path() / "prefix"), winePrefix_("WINEPREFIX", prefix_.Root().string()),
      prefixRoot_(prefix_.Root()), files_(prefixRoot_),
      registry_(prefixRoot_, testing::IsolatedRegistryOptions(temp_.path() / "server")),
      shellFolders_(registry_), folderSearch_(files_), exporter_(registry_, files_, prompts_) {
  WriteUserHive();
  WriteMachineHive({});
  // A failed binding throws because gtest's ASSERT macros need a function returning void and can't
  // be used in a constructor.
  auto bound = archive::BindArchiver(CVBZIP_FOLDER);
  if (!bound) throw std::runtime_error(bound.message());
  archiver_.emplace(std::move(*bound));
  prefix_.MakeFolder("C:\\work");
  session_ = std::make_unique<archive::ArchiveSession>(
      archiver_->Calls(), "C:\\work",
      archive::ArchiveSessionServices{
          .files = files_, .prompts = prompts_, .messages = messages_, .volumeSettings = volumes_});
  // Tests change messages_ and wizard_ after this point and expect the client code to see the
  // change through the context.
  context_ = std::make_unique<ClientContext>(ClientContext{.session = *session_,
                                                           .registry = registry_,
                                                           .files = files_,
                                                           .shellFolders = shellFolders_,
                                                           .folderSearch = folderSearch_,
                                                           .registryExporter = exporter_,
                                                           .messages = messages_,
                                                           .wizard = wizard_});
}

std::string ClientTest::AppData() const {
  return "C:\\users\\" + prefixRoot_.UserName() + "\\AppData\\Roaming";
}

// The "Shell Folders" key is added after the caller's keys. With withAppData false it is still
// written, only without values.
void ClientTest::WriteUserHive(const std::vector<testing::HiveKeyFixture>& keys, bool withAppData) {
  std::vector<testing::HiveKeyFixture> all = keys;
  testing::HiveKeyFixture shellFolders{kShellFolders, {}};
  if (withAppData)
    shellFolders.values.push_back({"AppData", platform::RegistryValue::String(AppData())});
  all.push_back(shellFolders);
  testing::WriteHive(prefixRoot_, platform::Hive::kUser, all);
}

void ClientTest::WriteMachineHive(const std::vector<testing::HiveKeyFixture>& keys) {
  testing::WriteHive(prefixRoot_, platform::Hive::kMachine, keys);
}

// A failing ASSERT leaves this helper only; the calling test goes on.
void ClientTest::WriteManifestArchive(const std::string& archivePath,
                                      const std::optional<std::string>& emailClient,
                                      const std::vector<std::string>& identities,
                                      const std::vector<std::string>& items) {
  prefix_.WriteFile("C:\\src\\note.txt", "note");
  session_->BeginAdd();
  session_->AddFile("C:\\src\\note.txt", "Mail", "C:\\src\\");
  // Only nullopt leaves the manifest out. An empty string still writes one, with an empty
  // EmailClient value.
  if (emailClient) {
    auto manifest = archive::StartManifest(files_, "C:\\src", archive::kClientManifestName);
    ASSERT_TRUE(manifest.ok());
    ASSERT_TRUE(manifest->WriteString("Backup", "EmailClient", *emailClient).ok());
    ASSERT_TRUE(archive::WriteNumberedValues(*manifest, "Identities", "Item", identities).ok());
    ASSERT_TRUE(archive::WriteNumberedValues(*manifest, "Items", "Item", items).ok());
    // Flushed before the file is added, so that the values are on disk when the session packs it.
    // The name added next must match the one StartManifest was given.
    ASSERT_TRUE(manifest->Flush().ok());
    session_->AddFile("C:\\src\\infobak.ini", "", "C:\\src\\");
  }
  session_->CommitAdd(archivePath);
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
}

void ClientTest::WriteForeignArchive(std::string_view archivePath,
                                     const ForeignEntries& entries) const {
  const fs::path host = Host(archivePath);
  // libarchive creates the file but not the folders above it.
  fs::create_directories(host.parent_path());
  struct archive* zip = archive_write_new();
  archive_write_set_format_zip(zip);
  ASSERT_EQ(archive_write_open_filename(zip, host.c_str()), ARCHIVE_OK);
  for (const auto& [name, contents] : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // libarchive takes the length from the entry when it writes the header, so the size has to be
    // set first.
    archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
    EXPECT_EQ(archive_write_header(zip, entry), ARCHIVE_OK) << name;
    archive_write_data(zip, contents.data(), contents.size());
    archive_entry_free(entry);
  }
  // Closing writes the ZIP's central directory, so the result checked here covers the end of the
  // archive too.
  EXPECT_EQ(archive_write_close(zip), ARCHIVE_OK);
  archive_write_free(zip);
}

ClientTest::ForeignEntries ClientTest::ReadForeignArchive(std::string_view archivePath) const {
  ForeignEntries entries;
  struct archive* zip = archive_read_new();
  archive_read_support_format_zip(zip);
  EXPECT_EQ(archive_read_open_filename(zip, Host(archivePath).c_str(), 1 << 16), ARCHIVE_OK);
  struct archive_entry* entry = nullptr;
  while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
    // The buffer gets the size recorded for the entry, and the read must fill it completely. An
    // empty entry reads 0 bytes and passes.
    std::string contents(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
    EXPECT_EQ(archive_read_data(zip, contents.data(), contents.size()),
              static_cast<la_ssize_t>(contents.size()));
    // The path belongs to the libarchive entry, which the next header overwrites, so it is copied
    // into the result now.
    entries.emplace_back(archive_entry_pathname(entry), std::move(contents));
  }
  archive_read_free(zip);
  return entries;
}

std::map<std::string, std::string> ClientTest::FilesBelow(std::string_view windowsFolder) const {
  return testing::FilesBelow(Host(windowsFolder));
}

std::vector<std::string> ClientTest::ArchiveListing(std::string_view archivePath) {
  session_->ListArchive(archivePath);
  return session_->ArchiveListing();
}

// The extracted file stays in "C:\check\" afterwards, so a test can also read its raw text there.
platform::IniFile ClientTest::ArchiveEntryAsIni(std::string_view archivePath,
                                                std::string_view name) {
  session_->BeginExtract();
  session_->SelectFile(name, "C:\\check\\");
  session_->ExtractSelected(archivePath);
  session_->EndExtract();
  return platform::IniFile(Host(std::string("C:\\check\\") + std::string(name)));
}

} // namespace corvane::clients
