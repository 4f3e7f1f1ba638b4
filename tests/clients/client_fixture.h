#pragma once

// A client context as the program makes it, over a fresh Windows environment in a
// temporary folder ($WINEPREFIX and the registry's server search point into it): the
// real archiver library, the process's folder search and registry exporter, scripted
// prompts, and wizard controls the test sets and reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_session.h"
#include "archive/archiver_binding.h"
#include "archive/folder_search.h"
#include "archive/registry_io.h"
#include "archive/volume_settings.h"
#include "clients/adapter.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/prefix.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "support/hive_builder.h"
#include "support/prefix_files.h"
#include "support/scoped_environment.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::clients {

class FakeWizard final : public WizardControls {
public:
  bool otherDirectory = false;
  std::string folder;
  std::vector<int> restoreBar;
  std::vector<std::string> captions;

  bool RestoreInOtherDirectory() const override { return otherDirectory; }
  std::string OtherDirectory() const override { return folder; }
  void SetRestoreBar(int percent) override { restoreBar.push_back(percent); }
  void SetGroupCaption(const std::string& caption) override { captions.push_back(caption); }
};

class ClientTest : public ::testing::Test {
protected:
  ClientTest();

  // The user's application data ("C:\users\<user>\AppData\Roaming").
  std::string AppData() const;
  // Writes the user hive: the "Shell Folders" key (AppData set unless told otherwise)
  // and the keys given.
  void WriteUserHive(const std::vector<testing::HiveKeyFixture>& keys = {},
                     bool withAppData = true);
  void WriteMachineHive(const std::vector<testing::HiveKeyFixture>& keys);

  // An archive holding one file and, unless emailClient is nullopt, an "infobak.ini"
  // with these values.
  void WriteManifestArchive(const std::string& archivePath,
                            const std::optional<std::string>& emailClient,
                            const std::vector<std::string>& identities = {},
                            const std::vector<std::string>& items = {});

  // Entries of an archive made by another tool: stored names with "/" and their bytes.
  using ForeignEntries = std::vector<std::pair<std::string, std::string>>;
  // Writes a plain ZIP archive (folders made) with exactly these entries, in this order,
  // whatever names they have.
  void WriteForeignArchive(std::string_view archivePath, const ForeignEntries& entries) const;
  // Every entry of an archive without a password, in archive order.
  ForeignEntries ReadForeignArchive(std::string_view archivePath) const;

  // The entry names of an archive, as the session lists them.
  std::vector<std::string> ArchiveListing(std::string_view archivePath);
  // An entry extracted on its own into "C:\check\" and opened as an INI file.
  platform::IniFile ArchiveEntryAsIni(std::string_view archivePath, std::string_view name);

  // Files below a Windows folder: relative path with "/" -> contents.
  std::map<std::string, std::string> FilesBelow(std::string_view windowsFolder) const;
  // The host path of a Windows path, for checks.
  std::filesystem::path Host(std::string_view windowsPath) const {
    return prefix_.HostPath(windowsPath);
  }

  testing::TempFolder temp_;
  testing::PrefixFiles prefix_;
  testing::ScopedEnvironment winePrefix_;
  platform::Prefix prefixRoot_;
  platform::FileSystem files_;
  platform::Registry registry_;
  platform::ShellFolders shellFolders_;
  testing::ScriptedPrompts prompts_;
  archive::MapMessageSource messages_;
  archive::FixedVolumeSettings volumes_;
  std::optional<archive::Archiver> archiver_;
  std::unique_ptr<archive::ArchiveSession> session_;
  archive::FolderSearch folderSearch_;
  archive::TIORegistry exporter_;
  FakeWizard wizard_;
  std::unique_ptr<ClientContext> context_;
};

} // namespace corvane::clients
