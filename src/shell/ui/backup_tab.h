#pragma once

// The Backup tab of the main window (`TabSheet1`): the client tree, the identity and item
// lists of the chosen client, the path field with its save dialog, and "Create BackUp!".
// The tab remembers the client last chosen, with its ticks, across runs.

#include <optional>

#include <QWidget>

#include "settings/settings.h"
#include "shell/backup_job.h"
#include "shell/ui/check_list.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class BackupTab : public QWidget {
  Q_OBJECT
public:
  explicit BackupTab(ProgramContext& context, QWidget* parent = nullptr);

  // The tree's nodes with their codes and version children, the root's text from the
  // language in force.
  void FillTree();
  // The root's text in the language in force.
  void ShowRootText();
  // The path field shows the current backup folder.
  void ShowBackupFolder();
  // Selects the client of "LastClient" and lists it with the saved ticks.
  void RestoreLastClient();
  // What the closing window saves as "LastClient".
  settings::LastClient LastClientChoice() const;

  // A click on a node of the tree.
  void ChooseClient(QTreeWidgetItem* node);
  // "Create BackUp!". The result of the last start stays for whoever asks.
  void CreateBackup();
  const std::optional<InteractiveBackupResult>& LastBackup() const { return lastBackup_; }

  // How much taller the client tree would have to be to show all its nodes at its least
  // height.
  int TreeShortfall() const;

  // Where the save dialog of "..." starts: the host folder of drive C:'s root.
  QString BrowseStartFolder() const;
  // A host file chosen in the save dialog: its Windows path goes into the path field.
  void TakeChosenFile(const QString& hostFile);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void ListClient(archive::ClientCode code, bool ticked);
  void GreyClientsNotInstalled();
  // "Create BackUp!" is enabled while the client chosen is listed.
  void UpdateCreateBackup();
  void PathFieldChanged(const QString& text);
  void CompletePathFieldOnLeaving();
  void Browse();

  ProgramContext& context_;
  QTreeWidget* tree_;
  CheckListPair lists_;
  QLineEdit* pathField_;
  QPushButton* browse_;
  QPushButton* createBackup_;
  QLabel* notInstalled_;
  std::optional<InteractiveBackupResult> lastBackup_;
};

} // namespace corvane::shell::ui
