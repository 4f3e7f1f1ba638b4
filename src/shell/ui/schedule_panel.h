#pragma once

// The schedule: which clients, identities and items the scheduled backups take, the
// interval, the start day and time, the folder, and the switch that registers the agent.
// Shown alike on the main window's Schedule tab and in the schedule dialog `TForm10`
// (which adds "OK" and "Cancel").
//
// The panel follows its own showing: each time it shows, the tree takes the stored ticks
// and the fields the settings in force; on the tab, hiding it (another tab chosen, the
// wizard shown, the window closed) saves the schedule, once for each time it showed.

#include <memory>

#include <QDialog>
#include <QRect>
#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class SchedulePanelForm;
}

namespace corvane::settings {
struct ScheduleSelection;
}

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class SchedulePanel : public QWidget {
  Q_OBJECT
public:
  enum class Place { kTab, kDialog };

  SchedulePanel(ProgramContext& context, Place place, QWidget* parent = nullptr);
  ~SchedulePanel() override;

  // The tree's ticks and the root selected, as the tab or the dialog shows.
  void ShowSchedule();
  // The fields from the settings in force (folder, switch, interval, unit, day, time).
  void FillFields();
  // Saves the schedule: "LastBackupDate", the nodes' ticks, the current client's lists.
  void ScheduleMyBackup();
  // On the tab, while it shows: saves the schedule as leaving the tab does, so that the
  // hide that follows saves nothing more. The window calls it on closing, to have the
  // schedule saved before the settings; elsewhere it does nothing.
  void LeaveTab();

  // The client whose lists are shown; 0 before any node was chosen.
  int CurrentClient() const { return currentClient_; }

signals:
  // The schedule was saved by the tab or the dialog's OK: the main window's fields and
  // captions follow.
  void scheduleSaved();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Whether the window works on a Windows installation on disk, where no schedule runs.
  bool OnInstallation() const;
  void FillUnitList();
  // Greys every field while scheduled backups are off.
  void UpdateEnabled();
  void UpdateListsEnabled();
  // A node chosen with the mouse; a click on its image toggles its tick first.
  void ChooseNode(QTreeWidgetItem* node, bool onImage);
  void LoadScheduleSelection(int code);
  // Leaving a client: its lists are written.
  void SaveScheduleSelection();
  settings::ScheduleSelection SelectionShown() const;
  void LeaveIntervalField();
  void Switch(bool on);
  void Browse();

  ProgramContext& context_;
  Place place_;
  std::unique_ptr<Ui::SchedulePanelForm> ui_;
  int currentClient_ = 0;
  // Whether the current client's items may be chosen one by one, as its listing said.
  bool itemsEnabled_ = true;
  // On the tab: shown, and not yet left (and saved) since.
  bool showingOnTab_ = false;
  // Says, on an installation on disk, why scheduled backups are off; null otherwise.
  QLabel* installationNote_ = nullptr;
};

// Where a node of a schedule tree shows its tick image: a click there toggles the tick.
QRect TickImageRect(const QTreeWidget& tree, const QTreeWidgetItem& node);

// Whether a node of a schedule tree is ticked.
bool IsTicked(const QTreeWidgetItem& node);

// The schedule dialog that the wizard's welcome page opens.
class TForm10 : public QDialog {
  Q_OBJECT
public:
  explicit TForm10(ProgramContext& context, QWidget* parent = nullptr);
  SchedulePanel& Panel() { return *panel_; }

signals:
  // "OK" saved the schedule.
  void scheduleSaved();

private:
  SchedulePanel* panel_;
};

} // namespace corvane::shell::ui
