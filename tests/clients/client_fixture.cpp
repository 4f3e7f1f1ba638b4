#include "client_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "archive/manifests.h"
#include "support/host_files.h"

namespace corvane::clients {
namespace {

namespace fs = std::filesystem;

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

} // namespace

ClientTest::ClientTest()
    : prefix_(temp_.path() / "prefix"), winePrefix_("WINEPREFIX", prefix_.Root().string()),
      prefixRoot_(prefix_.Root()), files_(prefixRoot_),
      registry_(prefixRoot_, testing::IsolatedRegistryOptions(temp_.path() / "server")),
      shellFolders_(registry_), folderSearch_(files_), exporter_(registry_, files_, prompts_) {
  WriteUserHive();
  WriteMachineHive({});
  auto bound = archive::BindArchiver(CVBZIP_FOLDER);
  if (!bound) throw std::runtime_error(bound.message());
  archiver_.emplace(std::move(*bound));
  prefix_.MakeFolder("C:\\work");
  session_ = std::make_unique<archive::ArchiveSession>(
      archiver_->Calls(), "C:\\work",
      archive::ArchiveSessionServices{
          .files = files_, .prompts = prompts_, .messages = messages_, .volumeSettings = volumes_});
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

void ClientTest::WriteManifestArchive(const std::string& archivePath,
                                      const std::optional<std::string>& emailClient,
                                      const std::vector<std::string>& identities,
                                      const std::vector<std::string>& items) {
  prefix_.WriteFile("C:\\src\\note.txt", "note");
  session_->BeginAdd();
  session_->AddFile("C:\\src\\note.txt", "Mail", "C:\\src\\");
  if (emailClient) {
    auto manifest = archive::StartManifest(files_, "C:\\src", archive::kClientManifestName);
    ASSERT_TRUE(manifest.ok());
    ASSERT_TRUE(manifest->WriteString("Backup", "EmailClient", *emailClient).ok());
    ASSERT_TRUE(archive::WriteNumberedValues(*manifest, "Identities", "Item", identities).ok());
    ASSERT_TRUE(archive::WriteNumberedValues(*manifest, "Items", "Item", items).ok());
    ASSERT_TRUE(manifest->Flush().ok());
    session_->AddFile("C:\\src\\infobak.ini", "", "C:\\src\\");
  }
  session_->CommitAdd(archivePath);
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
}

std::map<std::string, std::string> ClientTest::FilesBelow(std::string_view windowsFolder) const {
  return testing::FilesBelow(Host(windowsFolder));
}

std::vector<std::string> ClientTest::ArchiveListing(std::string_view archivePath) {
  session_->ListArchive(archivePath);
  return session_->ArchiveListing();
}

platform::IniFile ClientTest::ArchiveEntryAsIni(std::string_view archivePath,
                                                std::string_view name) {
  session_->BeginExtract();
  session_->SelectFile(name, "C:\\check\\");
  session_->ExtractSelected(archivePath);
  session_->EndExtract();
  return platform::IniFile(Host(std::string("C:\\check\\") + std::string(name)));
}

} // namespace corvane::clients
