#pragma once

// The one context of a main-program process: the Windows environment with its registry,
// files and shell folders, the settings, the language files, the archive engine with its
// session, the folder search, the registry exporter, the client context the adapters
// run in, the window and process lists of the running-client guard, and the job state
// that the jobs, the command line and the windows share. Nothing of it is global, so
// that a test makes a fresh one.
//
// Making the context runs the main window's creation steps that do not draw anything:
// settings and language loaded, the archive engine started. When the engine cannot start
// the context says which message to show, and the program ends.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "archive/archive_engine.h"
#include "archive/folder_search.h"
#include "archive/registry_io.h"
#include "archive/volume_settings.h"
#include "clients/adapter.h"
#include "platform/file_system.h"
#include "platform/prefix.h"
#include "platform/program_files.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "shell/command_line.h"
#include "shell/language_files.h"
#include "shell/prompts_over_progress.h"
#include "shell/running_client_guard.h"
#include "shell/window_list.h"

namespace corvane::shell {

inline constexpr std::string_view kApplicationTitle = "Corvane";

// How long the command line and the scheduled run wait for Wine before a job.
inline constexpr std::chrono::milliseconds kWineWait{60000};

// What a job works on, shared by the command line, the jobs and the windows. The job
// password is the archive session's BackupPassword.
struct JobState {
  std::string currentArchivePath;
  std::string currentBackupFolder;
  archive::ClientCode currentClientCode = 0;
  archive::ClientCode jobClientCode = 0;
};

// The flags of the start and the command handler.
struct StartFlags {
  bool windowCreated = false;
  bool showMainWindow = true;
  bool endAfterCommand = false;
  bool commandError = false;
  bool openArchiveRequest = false;
};

// What the process is started with. Tests give their own folders and sources.
struct ProgramEnvironment {
  // Where our executables lie; in the build folder, the archiver library, the language
  // files, the help and the pictures lie there too.
  std::filesystem::path programFolder;
  // Where an installed program keeps its language files, help and pictures, and its
  // archiver library (ProgramFiles::OfExecutableFolder); empty: the program folder.
  std::filesystem::path dataFolder = {};
  std::filesystem::path libraryFolder = {};
  // The user's own language files, listed beside the shipped ones; empty: none.
  std::filesystem::path userDataFolder = {};
  std::filesystem::path prefixRoot = platform::Prefix::DefaultRoot();
  // A Windows installation on disk to work on instead of the Wine prefix.
  std::optional<platform::Installation> installation = {};
  platform::RegistryOptions registryOptions = {};
  std::filesystem::path secretKeyFile = platform::SecretProtection::DefaultKeyFile();
  // How the user is asked; never null.
  std::unique_ptr<platform::Prompts> prompts;
  // Where progress and outcome lines go (standard error in the program).
  std::ostream* diagnostics = nullptr;
  // The columns of the terminal that `diagnostics` shows on, asked anew each time; unset,
  // or nothing, when it is no terminal, and the command-line jobs then draw no progress
  // line.
  std::function<std::optional<int>()> diagnosticsColumns = {};
  TWinList::Source windowSource = [] { return platform::ListTopLevelWindows(); };
  TProcList::Source processSource = [] { return platform::TakeProcessSnapshot(); };
  TerminateProcess terminate = TerminateAndWait;
  // How long a direct restore, and a backup of the command line or the scheduled run,
  // waits for the environment's Wine to end. A server whose programs have all ended goes
  // by itself within seconds; one that a program keeps alive does not.
  std::chrono::milliseconds wineWait{kWineWait};
  // The date text of default archive names; empty: today's short date.
  std::string dateText = {};
};

// The volume choice of the options as they stand, for the archive engine.
class SettingsVolumes final : public archive::VolumeSettingsSource {
public:
  explicit SettingsVolumes(const settings::Settings& settings) : settings_(settings) {}
  archive::VolumeSettings CurrentVolumeSettings() const override {
    return {settings_.MultipleVolumes, settings_.Volumes};
  }

private:
  const settings::Settings& settings_;
};

// The wizard controls the adapters see: the wizard's own while a wizard page runs a job,
// and DirectRestore at any other time, so that a folder choice left on the wizard's
// location page never redirects a job started elsewhere.
class WizardControlsInUse final : public clients::WizardControls {
public:
  // nullptr goes back to DirectRestore. The controls must outlive their use.
  void Use(clients::WizardControls* controls) { controls_ = controls ? controls : &direct_; }

  bool RestoreInOtherDirectory() const override { return controls_->RestoreInOtherDirectory(); }
  std::string OtherDirectory() const override { return controls_->OtherDirectory(); }
  void SetRestoreBar(int percent) override { controls_->SetRestoreBar(percent); }
  void SetGroupCaption(const std::string& caption) override { controls_->SetGroupCaption(caption); }
  void ProcessPendingMessages() override { controls_->ProcessPendingMessages(); }

private:
  clients::DirectRestore direct_;
  clients::WizardControls* controls_ = &direct_;
};

class ProgramContext {
public:
  explicit ProgramContext(ProgramEnvironment environment);
  ProgramContext(const ProgramContext&) = delete;
  ProgramContext& operator=(const ProgramContext&) = delete;
  ~ProgramContext();

  // The creation steps: the environment made when missing, settings and language loaded,
  // the archive engine started. False when the program must end; the error was shown.
  bool Create();

  const std::filesystem::path& ProgramFolder() const { return ownFiles_.Folder(); }
  // Our executables, data and libraries, wherever the program was installed.
  const platform::ProgramFiles& OwnFiles() const { return ownFiles_; }
  const platform::Prefix& Prefix() const { return prefix_; }
  platform::Registry& Registry() { return registry_; }
  const platform::FileSystem& Files() const { return files_; }
  const platform::ShellFolders& ShellFolders() const { return shellFolders_; }
  platform::Prompts& Prompts() { return prompts_; }
  // The same prompts, where a job's terminal progress line is set to be taken away
  // before each question.
  PromptsOverProgress& PromptsOverLine() { return prompts_; }
  std::ostream& Diagnostics() { return *diagnostics_; }
  LanguageFiles& Languages() { return languages_; }
  settings::Settings& Settings() { return settings_; }
  const settings::Settings& Settings() const { return settings_; }
  settings::SettingsStore& SettingsStore() { return settingsStore_; }
  archive::ArchiveSession& Session() { return engine_->Session(); }
  clients::ClientContext& Clients() { return *clientContext_; }
  const std::string& WindowsVersion() const { return clientContext_->windowsVersion; }
  JobState& Job() { return job_; }
  StartFlags& Flags() { return flags_; }
  TWinList& Windows() { return windows_; }
  TProcList& Processes() { return processes_; }
  RunningClientGuard& Guard() { return guard_; }
  const ProgramEnvironment& Environment() const { return environment_; }
  // Which wizard controls the adapters see (WizardControlsInUse::Use).
  WizardControlsInUse& WizardControls() { return wizardControls_; }

  // A text of the current language by key.
  std::string Text(std::string_view key) const { return languages_.Text(key); }
  // The same, with the engine's English wording when the language lacks the key.
  std::string TextOrEnglish(std::string_view key) const;
  // An error box with one OK button.
  void ShowError(std::string_view text);
  // The date text of archive names made now.
  std::string DateText() const;
  // "Logon User Name" followed by a blank, empty when there is none: the prefix of the
  // scheduled run's archive names.
  std::string LogonUserPrefix();

private:
  ProgramEnvironment environment_;
  platform::ProgramFiles ownFiles_;
  platform::Prefix prefix_;
  platform::Registry registry_;
  // Where the program's own settings are kept when they are not in registry_ (null: they
  // are): a Windows installation on disk is the data worked on, not the user's, and
  // reading the settings writes the missing ones.
  std::unique_ptr<platform::Registry> ownSettingsRegistry_;
  platform::FileSystem files_;
  platform::ShellFolders shellFolders_;
  PromptsOverProgress prompts_;
  std::ostream* diagnostics_;
  LanguageFiles languages_;
  settings::SettingsStore settingsStore_;
  settings::Settings settings_;
  SettingsVolumes volumes_;
  std::unique_ptr<archive::ArchiveEngine> engine_;
  archive::FolderSearch folderSearch_;
  archive::TIORegistry exporter_;
  WizardControlsInUse wizardControls_;
  std::unique_ptr<clients::ClientContext> clientContext_;
  JobState job_;
  StartFlags flags_;
  TWinList windows_;
  TProcList processes_;
  RunningClientGuard guard_;
};

// Opens the environment the command line chose into `environment`: with "--windows", the
// installation for its one user or the user named, with its further drives; no program
// runs and no window is open in an installation on disk, so the lists of both are empty.
// Returns the exit status when the program must end instead: options that are wrong, a
// folder that is no installation, or a user to choose (the users are listed). What is
// said goes to the environment's diagnostics, in `texts`.
std::optional<int> OpenChosenEnvironment(ProgramEnvironment& environment,
                                         const EnvironmentOptions& options,
                                         const archive::MessageSource& texts);

// The language of the user's own settings, in the Wine prefix: the texts of what is said
// before the chosen environment is open.
std::string OwnSettingsLanguage(const ProgramEnvironment& environment);

} // namespace corvane::shell
