#pragma once

// The wizard: thirteen pages without tabs in the main window's page area, walked with the
// bottom panel's "< Back" and "Next >", through a backup (client, items, file name,
// confirmation, progress, result) or a restore (archive, items, location, confirmation,
// progress, result). Its jobs show progress on its own pages, and a restore reads the
// location page's choice through the wizard controls the adapters see.

#include <QPushButton>
#include <QStackedWidget>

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

class WizardPages : public QStackedWidget {
  Q_OBJECT
public:
  WizardPages(ProgramContext& context, WizardButtons buttons, QWidget* parent = nullptr);

  // The welcome page, which hides "< Back" and "Next >".
  void ShowWelcome();
  // The restore-items page for the context's current archive, with "< Back" and "Next >"
  // shown: how the window opens for "/o".
  void OpenArchive();

signals:
  void standardModeRequested();
  void scheduleRequested();
  void optionsRequested();

private:
  ProgramContext& context_;
  WizardButtons buttons_;
};

} // namespace corvane::shell::ui
