#pragma once

// The wizard: thirteen pages without tabs in the main window's page area, walked with the
// bottom panel's "< Back" and "Next >", through a backup (client, items, file name,
// confirmation, progress, result) or a restore (archive, items, location, confirmation,
// progress, result). Its jobs show progress on its own pages, and a restore reads the
// location page's choice through the wizard controls the adapters see.
//
// The jobs run on the window thread: the archive engine and the adapters call back here
// between files, and those calls process the window's pending events, so that the page
// stays painted and closing the window (which asks the session to abort) reaches the job.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "archive/progress.h"
#include "clients/adapter.h"
#include "shell/job_outcome.h"
#include "shell/ui/wizard_layout.h"

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

// The bottom panel's buttons that the wizard drives; they belong to the main window.
struct WizardButtons {
  QPushButton* back = nullptr; // Button20
  QPushButton* next = nullptr; // Button21
  QPushButton* home = nullptr; // Button22
};

class WizardPages : public QStackedWidget,
                    public archive::ArchiveProgress,
                    public clients::WizardControls {
  Q_OBJECT
public:
  WizardPages(ProgramContext& context, WizardButtons buttons, QWidget* parent = nullptr);
  ~WizardPages() override;

  // The welcome page, which hides "< Back" and "Next >".
  void ShowWelcome();
  // The restore-items page for the context's current archive, with "< Back" and "Next >"
  // shown: how the window opens for "/o".
  void OpenArchive();

  // The bottom panel's buttons; the constructor connects them.
  void Next();
  void Back();
  void Home();

  // The archive page's list for a Windows folder, as when the folder is chosen in its tree.
  void ShowArchiveFolder(const std::string& windowsFolder);

  const WizardWidgets& Widgets() const { return widgets_; }

  // How "Go to folder" shows a host folder: the desktop's file manager unless set.
  void SetFolderOpener(std::function<void(const std::filesystem::path&)> opener) {
    folderOpener_ = std::move(opener);
  }

  // The archive engine's progress on the backing-up and restoring pages.
  void SetWizardOverallBar(int percent) override;
  void SetWizardGroupBar(int percent) override;
  void SetWizardGroupCaption(const std::string& caption) override;
  void SetRestoreBar(int percent) override;
  void SetProgressFigures(const archive::ProgressFigures& figures) override;
  void ProcessPendingMessages() override;

  // The location page as the adapters read it during a wizard restore.
  bool RestoreInOtherDirectory() const override;
  std::string OtherDirectory() const override;
  void SetGroupCaption(const std::string& caption) override;

protected:
  // Clicking a client's label or picture selects the client.
  bool eventFilter(QObject* watched, QEvent* event) override;

signals:
  void standardModeRequested();
  void scheduleRequested();
  void optionsRequested();

private:
  void ShowPage(int index);
  void EnterPage(int index);
  void LeavePage(int index);
  // The "Next >" check of a page; false keeps the page (its message was shown).
  bool PageAllowsNext(int index);
  void ShowNavigation(bool visible);
  void PageTimerTick();

  void EnterClientPage();
  void ChooseClient(archive::ClientCode code);
  void EnterBackupItemsPage();
  void ChooseVersion(int index);
  void ListBackupItems();
  void EnterFileNamePage();
  void CompleteFileName();
  void PasswordLeft();
  void RetypeLeft();
  void UsePasswordToggled(bool on);
  void BrowseBackupFile();
  void TakeFileNamePage();
  void RunBackup();
  void ShowBackupResult();
  void GoToFolder();
  void EnterArchivePage();
  // Selects the folder in the tree and lists its archives, newest first.
  void ListArchives(const std::string& windowsFolder);
  void FolderChosen();
  void ArchiveChosen(bool goOn);
  // "Open backup...": an archive chosen in the file dialog, and on to its items.
  void OpenBackup();
  void SetArchiveColumnWidths(int name, int size, int type, int modified);
  void EnterRestoreItemsPage();
  void EnterLocationPage();
  void LocationChosen();
  void BrowseRestoreFolder();
  void RunRestore();
  void ShowRestoreResult();
  // What the ready pages say the job will do.
  void ShowBackupSummary();
  void ShowRestoreSummary();
  // A job page before and after its job: the figures start, the Abort button is live.
  void StartJobPage(const JobPageWidgets& page);
  void FinishJobPage(const JobPageWidgets& page);
  // The client page's name of a client (a family's variant with its version).
  QString ClientName(archive::ClientCode code) const;

  std::string DefaultName() const;
  std::string Caption(const char* control) const;

  ProgramContext& context_;
  WizardButtons buttons_;
  WizardWidgets widgets_;
  QTimer pageTimer_;
  std::function<void(const std::filesystem::path&)> folderOpener_;
  // Set by "Next >" and the welcome page's "Backup", cleared by "< Back": the client, items
  // and file name pages refill only when entered forward.
  bool forward_ = false;
  // The variant codes of the version list's entries.
  std::vector<archive::ClientCode> versionCodes_;
  bool checkingRetype_ = false;
  std::optional<JobOutcome> backupOutcome_;
  std::optional<JobOutcome> restoreOutcome_;
  // The items of the archive read for the restore that the client cannot take back.
  std::vector<std::string> restoreItemsNotPlaced_;
  // The job page whose figures the engine's reports go to, while a job runs.
  const JobPageWidgets* jobPage_ = nullptr;
  // The item caption the engine gave last and the file in work: the rows after the last
  // item (the manifests) have no caption, and the line then names the file instead.
  std::string groupCaption_;
  std::string progressPrefix_;
};

} // namespace corvane::shell::ui
