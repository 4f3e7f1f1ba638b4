#pragma once

// The options: language, backup mode, volumes and the backup password, shown alike on the
// main window's Options tab and in the options dialog `TForm9` (which adds "Cancel").
// Choices take effect in memory at once; "Save" writes them.

#include <memory>

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Ui {
class OptionsPanelForm;
}

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class OptionsPanel : public QWidget {
  Q_OBJECT
public:
  enum class Place { kTab, kDialog };

  OptionsPanel(ProgramContext& context, Place place, QWidget* parent = nullptr);
  ~OptionsPanel() override;

  // Puts the options in force into the controls: each time the tab or the dialog shows,
  // and after each "Save".
  void ShowOptions();

  // "Save": refused with "Message23" when protection is ticked and the password is shorter
  // than five characters; otherwise the options are written. The controls show the
  // options in force afterwards either way.
  void Save();
  // "Restore to default": the default options in memory and in the controls, the
  // language kept; nothing is written.
  void RestoreDefaults();

signals:
  // The language changed: every window takes the new captions.
  void languageChanged();
  // "Save" ran (refused by the password rule or not); the dialog then closes.
  void saveFinished();
  // The dialog's "Cancel" was pressed.
  void cancelled();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FillLanguageList();
  void UpdateEnabled();
  void ChooseLanguage(int index);
  void LeaveKeepField();
  void LeaveRetypeField();
  // The mode the controls choose: 1 overwrite, 3 new file keeping some, 2 new file.
  int ChosenMode() const;

  ProgramContext& context_;
  Place place_;
  std::unique_ptr<Ui::OptionsPanelForm> ui_;
  // The dialog's "Cancel"; the tab has none.
  QPushButton* cancelButton_ = nullptr;
  // The rule for a password, beside the fields before anything is typed (Label67).
  QLabel* passwordRule_ = nullptr;
  // "Verify each backup after writing it", below the volumes.
  QCheckBox* verifyAfterBackup_ = nullptr;
  QCheckBox* reuseEarlierBackup_ = nullptr;
  // Set while a mismatch message is up, so that the focus moving to the message box does
  // not check the retyped password a second time.
  bool checkingRetype_ = false;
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
