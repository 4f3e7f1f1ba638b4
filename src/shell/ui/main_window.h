#pragma once

// The main window `TForm1`: the banner, the standard mode's tabs (Backup, Restore,
// Schedule, Options) and the wizard's pages in the same place, and the bottom panel.

#include <filesystem>
#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPushButton;
class QTabWidget;

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class BackupTab;
class OptionsPanel;
class RestoreTab;
class SchedulePanel;
class WizardPages;

// The window's design sizes: the banner, the page area and the bottom panel. The window
// opens at least that large and grows where the language's captions need more room.
inline constexpr int kWindowWidth = 550;
// The standard mode opens wider: its Restore tab shows the drives and folders and the
// backups found beside the archive's lists, and their names need the room.
inline constexpr int kStandardWindowWidth = 760;
inline constexpr int kBannerHeight = 70;
inline constexpr int kPageAreaHeight = 323;
inline constexpr int kBottomPanelHeight = 41;

// Where a window of that frame size saved at `saved` is placed on a screen's visible area:
// wholly inside it where it fits, otherwise with its top left corner (the title bar) on it.
QPoint ClampedWindowPlace(QPoint saved, QSize window, QRect screen);

class TForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TForm1(ProgramContext& context, QWidget* parent = nullptr);

  // Shows the standard tabs (false) or the wizard (true) on their first page, and sizes
  // the window to the pages shown.
  void SwitchMode(bool wizard);
  bool InWizardMode() const;

  // The language step: captions applied, the path field and the schedule fields filled.
  void ApplyLanguage();
  // On a Windows installation on disk, the title names it and its user.
  void ShowEnvironmentInTitle();
  // A language chosen in the options: every open window takes its captions.
  void LanguageChanged();

  // The bottom panel's commands.
  void ShowAbout();
  void OpenHelp();
  // How the help file is opened; the desktop's opener unless replaced.
  void SetHelpOpener(std::function<void(const std::filesystem::path&)> opener) {
    helpOpener_ = std::move(opener);
  }

  // The wizard's "Schedule" and "Options": their dialogs, modal.
  void OpenScheduleDialog();
  void OpenOptionsDialog();

  BackupTab& Backup() { return *backup_; }
  RestoreTab& Restore() { return *restore_; }
  WizardPages& Wizard() { return *wizard_; }
  QTabWidget& Tabs() { return *pageControl_; }

  // The button Return presses on the page shown: "Next >" in the wizard, the tab's own
  // command on the tabs; none on a tab without one.
  QPushButton* DefaultButton() const;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // The steps of the window's first show.
  void ShowSteps();
  // Makes the window's minimum the size at which the captions in force show whole, and
  // answers it.
  QSize FitToCaptions();
  // Moves the window to the place the last run left it in, kept on the screen.
  void PlaceOnScreen();
  void TabChanged(int index);

  ProgramContext& context_;
  QTabWidget* pageControl_;
  BackupTab* backup_;
  RestoreTab* restore_;
  SchedulePanel* schedule_;
  OptionsPanel* options_;
  WizardPages* wizard_;
  QPushButton* about_;
  QPushButton* wizardMode_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* home_;
  bool shown_ = false;
  std::function<void(const std::filesystem::path&)> helpOpener_;
};

// Shows the main window and runs until it closes; the exit status. A QApplication must
// exist.
int ShowMainWindow(ProgramContext& context);

} // namespace corvane::shell::ui
