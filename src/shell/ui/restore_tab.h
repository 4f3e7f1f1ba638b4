#pragma once

// The Restore tab of the main window (`TabSheet2`): the host's folders and files, where
// the user picks an archive; the archive's identities and items; where to restore (into
// the client, or into a folder of the user's choice); and "Restore".

#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "shell/job_outcome.h"
#include "shell/ui/check_list.h"

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class RestoreTab : public QWidget {
  Q_OBJECT
public:
  explicit RestoreTab(ProgramContext& context, QWidget* parent = nullptr);

  // Each time the tab shows: "Restore" waits for an archive, and the tree opens at the
  // "RestoreDir" folder.
  void OpenAtRestoreFolder();
  // A file or folder chosen in the tree (a host path).
  void ChooseArchive(const QString& hostPath);
  // "Restore". The outcome of the last restore that ran stays for whoever asks.
  void Restore();
  const std::optional<JobOutcome>& LastRestore() const { return lastRestore_; }

  // The folder of a restore into a folder, as a host folder chosen with "Browse" gives it.
  void TakeChosenFolder(const QString& hostFolder);
  // What "RestoreDir" becomes when the window closes: the chosen path's folder when it is
  // a file, the path itself otherwise, or the value in force when nothing was chosen.
  std::string RestoreFolderOnClose() const;

private:
  void BrowseForFolder();

  ProgramContext& context_;
  QFileSystemModel* model_;
  QTreeView* tree_;
  CheckListPair lists_;
  QRadioButton* intoClient_;
  QRadioButton* intoFolder_;
  QLineEdit* folderField_;
  QPushButton* browse_;
  QPushButton* restore_;
  // The host folder the tree is opening at, until it has been read.
  QString openingFolder_;
  // The Windows path last chosen in the tree, if any.
  std::optional<std::string> chosenPath_;
  std::optional<JobOutcome> lastRestore_;
};

} // namespace corvane::shell::ui
