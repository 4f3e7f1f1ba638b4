#pragma once

// The schedule: which clients, identities and items the scheduled backups take, the
// interval, the start day and time, the folder, and the switch that registers the agent.
// Shown alike on the main window's Schedule tab and in the schedule dialog `TForm10`
// (which adds "OK" and "Cancel").

#include <QDialog>
#include <QWidget>

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class SchedulePanel : public QWidget {
  Q_OBJECT
public:
  enum class Place { kTab, kDialog };

  SchedulePanel(ProgramContext& context, Place place, QWidget* parent = nullptr);

  // The tree's ticks and the root selected, as the tab or the dialog shows.
  void ShowSchedule();
  // The fields from the settings in force (folder, switch, interval, unit, day, time).
  void FillFields();
  // Saves the schedule: "LastBackupDate", the nodes' ticks, the current client's lists.
  void ScheduleMyBackup();

private:
  ProgramContext& context_;
  Place place_;
};

// The schedule dialog that the wizard's welcome page opens.
class TForm10 : public QDialog {
  Q_OBJECT
public:
  explicit TForm10(ProgramContext& context, QWidget* parent = nullptr);
  SchedulePanel& Panel() { return *panel_; }

private:
  SchedulePanel* panel_;
};

} // namespace corvane::shell::ui
