#pragma once

// The main window `TForm1`: the banner, the standard mode's tabs (Backup, Restore,
// Schedule, Options) and the wizard's pages in the same place, and the bottom panel.

#include <QWidget>

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class TForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TForm1(ProgramContext& context, QWidget* parent = nullptr);

private:
  ProgramContext& context_;
};

// Shows the main window and runs until it closes; the exit status.
int ShowMainWindow(ProgramContext& context);

} // namespace corvane::shell::ui
