#include "shell/program_context.h"

#include <iostream>

#include "archive/archive_messages.h"
#include "clients/detection.h"
#include "platform/installation.h"
#include "platform/prefix_setup.h"
#include "platform/text.h"
#include "settings/date_time.h"
#include "shell/archive_naming.h"
#include "shell/builtin_english.h"
#include "shell/start_sequence.h"

namespace corvane::shell {
namespace {

platform::ProgramFiles OwnFilesOf(const ProgramEnvironment& environment) {
  const std::filesystem::path& folder = environment.programFolder;
  return platform::ProgramFiles(
      folder, environment.dataFolder.empty() ? folder : environment.dataFolder,
      environment.libraryFolder.empty() ? folder : environment.libraryFolder);
}

// The settings of a run on an installation: the user's own prefix's when it exists, so
// that the options chosen there hold; otherwise a settings hive of their own beside the
// key file in the user's configuration, since writing a hive into a prefix folder that
// Wine has not made yet would keep Wine from making it.
std::unique_ptr<platform::Registry> OwnSettingsRegistryOf(const ProgramEnvironment& environment) {
  if (!environment.installation) return nullptr;
  platform::Prefix own(environment.prefixRoot);
  if (platform::PrefixNeedsSetup(own))
    own = platform::Prefix(environment.secretKeyFile.parent_path() / "installation-settings");
  return std::make_unique<platform::Registry>(std::move(own), environment.registryOptions);
}

} // namespace

ProgramContext::ProgramContext(ProgramEnvironment environment)
    : environment_(std::move(environment)), ownFiles_(OwnFilesOf(environment_)),
      prefix_(environment_.installation
                  ? platform::Prefix::ForInstallation(*environment_.installation)
                  : platform::Prefix(environment_.prefixRoot)),
      registry_(prefix_, environment_.registryOptions),
      ownSettingsRegistry_(OwnSettingsRegistryOf(environment_)), files_(prefix_),
      shellFolders_(registry_), prompts_(environment_.prompts ? std::move(environment_.prompts)
                                                              : platform::MakeUnattendedPrompts()),
      diagnostics_(environment_.diagnostics ? environment_.diagnostics : &std::cerr),
      languages_(ownFiles_.DataFolder(), &prompts_, environment_.userDataFolder),
      settingsStore_(ownSettingsRegistry_ ? *ownSettingsRegistry_ : registry_,
                     platform::SecretProtection(environment_.secretKeyFile),
                     settings::SettingsStore::DocumentsFolder(registry_)),
      volumes_(settings_), folderSearch_(files_), exporter_(registry_, files_, prompts_),
      windows_(environment_.windowSource), processes_(environment_.processSource),
      guard_(
          windows_, prompts_, [this] { return languages_.Captions(); }, environment_.terminate,
          WatchWineOf(prefix_.Root(), environment_.registryOptions.wineServer)) {}

ProgramContext::~ProgramContext() = default;

bool ProgramContext::Create() {
  // A fresh machine has no environment yet: the program makes the smallest one Wine
  // accepts, so that a restore has somewhere to go.
  if (platform::Result<bool> made = platform::EnsurePrefix(prefix_, environment_.registryOptions);
      !made) {
    Diagnostics() << "Corvane: " << made.message() << "\n";
  }

  // A hive of an installation that Windows did not close cleanly is read all the same;
  // the user hears that its latest changes may be missing.
  for (const std::string& warning : registry_.TakeWarnings())
    Diagnostics() << "Corvane: " << warning << "\n";
  settings_ = settingsStore_.defaults();
  const settings::LoadReport report = settingsStore_.Load(settings_);
  for (const settings::SettingsProblem& problem : report.problems)
    Diagnostics() << "Corvane: " << problem.text << "\n";

  // A missing language file is written from the built-in English text; failing that, the
  // texts read "ERROR" and the program goes on.
  (void)languages_.ChooseAtStart(settings_.Language);
  job_.currentBackupFolder = settings_.BackupDir;

  std::string passwordLabel = "Backup password:";
  if (std::optional<CaptionSource> captions = languages_.Captions()) {
    if (std::optional<std::string> label = captions->Caption("passwordform1", "Label1"))
      passwordLabel = *label;
  }
  archive::ArchiveEngineStart start =
      archive::InitArchiveEngine(ownFiles_.LibraryFolder(), shellFolders_,
                                 archive::ArchiveSessionServices{.files = files_,
                                                                 .prompts = prompts_,
                                                                 .messages = languages_,
                                                                 .volumeSettings = volumes_,
                                                                 .passwordLabel = passwordLabel});
  if (!start) {
    Diagnostics() << "Corvane: " << start.detail << "\n";
    ShowError(TextOrEnglish(start.messageKey));
    flags_.showMainWindow = false;
    return false;
  }
  engine_ = std::move(start.engine);
  clientContext_ = std::make_unique<clients::ClientContext>(
      clients::ClientContext{.session = engine_->Session(),
                             .registry = registry_,
                             .files = files_,
                             .shellFolders = shellFolders_,
                             .folderSearch = folderSearch_,
                             .registryExporter = exporter_,
                             .messages = languages_,
                             .wizard = wizardControls_,
                             .windowsVersion = clients::WindowsVersionName(registry_, files_)});
  flags_.windowCreated = true;
  return true;
}

std::optional<int> OpenChosenEnvironment(ProgramEnvironment& environment,
                                         const EnvironmentOptions& options,
                                         const archive::MessageSource& texts) {
  std::ostream& out = environment.diagnostics ? *environment.diagnostics : std::cerr;
  const auto say = [&](std::string_view key, const std::string& detail) {
    out << "Corvane: " << texts.Text(key) << (detail.empty() ? "" : " ") << detail << "\n";
  };
  if (!options.problemKey.empty()) {
    say(options.problemKey, options.problemDetail);
    return kExitInvalidCommand;
  }
  if (!options.windowsFolder) return std::nullopt;

  std::error_code failed;
  std::filesystem::path folder = std::filesystem::absolute(*options.windowsFolder, failed);
  if (failed) folder = *options.windowsFolder;
  platform::Result<std::vector<platform::InstallationUser>> users =
      platform::ListInstallationUsers(folder);
  if (!users) {
    say("MessageInstallationUnreadable", users.message());
    return kExitInvalidCommand;
  }
  if (users->empty()) {
    say("MessageInstallationNoUsers", folder.string());
    return kExitInvalidCommand;
  }
  const auto listUsers = [&] {
    for (const platform::InstallationUser& user : *users)
      out << "  " << user.name << "\t" << user.profileFolder.string() << "\n";
  };
  std::optional<platform::InstallationUser> chosen;
  for (const platform::InstallationUser& user : *users) {
    if (options.user && platform::EqualsNoCase(user.name, *options.user)) chosen = user;
  }
  if (options.user && !chosen) {
    say("MessageInstallationUserUnknown", *options.user);
    listUsers();
    return kExitInvalidCommand;
  }
  if (!chosen && users->size() > 1) {
    say("MessageInstallationUsers", "");
    listUsers();
    return kExitInvalidCommand;
  }
  if (!chosen) chosen = users->front();

  std::vector<platform::InstallationDrive> drives;
  for (const auto& [letter, driveFolder] : options.drives) {
    if (!std::filesystem::is_directory(driveFolder, failed) ||
        driveFolder.find('\n') != std::string::npos) {
      say(kMessageDriveOptionMalformed, std::string{letter, ':', '='} + driveFolder);
      return kExitInvalidCommand;
    }
    drives.push_back({letter, std::filesystem::absolute(driveFolder, failed)});
  }
  environment.installation = platform::OpenInstallation(folder, *chosen, std::move(drives));
  // The archiver library maps the paths of its records through the process's
  // environment, so it must know the installation too.
  platform::Prefix::ForInstallation(*environment.installation).PublishToProcess();
  environment.windowSource = [] {
    return platform::Result<std::vector<platform::TopLevelWindow>>(
        std::vector<platform::TopLevelWindow>());
  };
  environment.processSource = [] {
    return platform::Result<std::vector<platform::ProcessEntry>>(
        std::vector<platform::ProcessEntry>());
  };
  return std::nullopt;
}

std::string OwnSettingsLanguage(const ProgramEnvironment& environment) {
  platform::Registry own(platform::Prefix(environment.prefixRoot), environment.registryOptions);
  platform::Result<std::optional<std::string>> language =
      own.Key(platform::RootKey::kCurrentUser, settings::SettingsStore::kKeyPath)
          .ReadString("Language");
  if (language && *language && !(*language)->empty()) return **language;
  return settings::Settings{}.Language;
}

std::string ProgramContext::TextOrEnglish(std::string_view key) const {
  std::string text = languages_.Text(key);
  if (text != "ERROR") return text;
  // A program folder without its language files may well lack the archiver too: the
  // reason for ending must still be readable.
  return BuiltInEnglishMessage(key);
}

void ProgramContext::ShowError(std::string_view text) {
  const std::string message(text);
  prompts_.ShowMessage({message, std::string(kApplicationTitle), platform::MessageButtons::kOk,
                        platform::MessageIcon::kError});
  // Nobody saw the box: the text goes where a log keeps it.
  if (!prompts_.CanAskUser()) Diagnostics() << "Corvane: " << message << "\n";
}

std::string ProgramContext::DateText() const {
  return environment_.dateText.empty() ? ShortDateForFileName() : environment_.dateText;
}

std::string ProgramContext::LogonUserPrefix() {
  platform::Result<std::optional<std::string>> name =
      registry_
          .Key(platform::RootKey::kCurrentUser,
               "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer")
          .ReadString("Logon User Name");
  // A failed read, an absent value and an empty one all give an empty prefix, without the blank. A
  // stored "Guest" gives "Guest ", ready to be put straight before a name.
  if (!name || !*name || (*name)->empty()) return {};
  return **name + " ";
}

} // namespace corvane::shell
