#pragma once

// The options: language, backup mode, volumes and the backup password, shown alike on the
// main window's Options tab and in the options dialog `TForm9` (which adds "Cancel").
// Choices take effect in memory at once; "Save" writes them.

#include <QDialog>
#include <QWidget>

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class OptionsPanel : public QWidget {
  Q_OBJECT
public:
  enum class Place { kTab, kDialog };

  OptionsPanel(ProgramContext& context, Place place, QWidget* parent = nullptr);

  // Puts the options in force into the controls: each time the tab or the dialog shows,
  // and after each "Save".
  void ShowOptions();

signals:
  // The language changed: every window takes the new captions.
  void languageChanged();
  // "Save" ran (refused by the password rule or not); the dialog then closes.
  void saveFinished();

private:
  ProgramContext& context_;
  Place place_;
};

// The options dialog that the wizard's welcome page opens.
class TForm9 : public QDialog {
  Q_OBJECT
public:
  explicit TForm9(ProgramContext& context, QWidget* parent = nullptr);
  OptionsPanel& Panel() { return *panel_; }

signals:
  void languageChanged();

private:
  OptionsPanel* panel_;
};

} // namespace corvane::shell::ui
