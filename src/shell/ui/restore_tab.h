#pragma once

// The Restore tab of the main window (`TabSheet2`): the environment's drives, folders and
// archives, where the user picks an archive, with the backups of the backup folder below
// them and "Open backup..." for an archive elsewhere; the archive's identities and items;
// where to restore (into the client, or into a folder of the user's choice); and
// "Restore". A restore into the client asks first, since it replaces the client's data.

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "shell/job_outcome.h"
#include "shell/ui/check_list.h"
#include "shell/verify_job.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class BackupList;
class DriveTree;

class RestoreTab : public QWidget {
  Q_OBJECT
public:
  explicit RestoreTab(ProgramContext& context, QWidget* parent = nullptr);

  // Each time the tab shows: "Restore" waits for an archive, the tree opens at the
  // "RestoreDir" folder (or, when that is gone, the backup folder), and the backup folder's
  // archives are listed anew.
  void OpenAtRestoreFolder();
  // An archive (or a folder) chosen by its Windows path, in the tree, the list or the file
  // dialog. An archive that offers nothing says why.
  void ChooseArchive(const std::string& windowsPath);
  // "Open backup...".
  void OpenBackup();
  // "Restore". The outcome of the last restore that ran stays for whoever asks.
  void Restore();
  const std::optional<JobOutcome>& LastRestore() const { return lastRestore_; }
  // "Verify": reads the chosen archive back in the verify dialog, which can stop it, and
  // shows in a message what is damaged, or that it is whole. An archive that offers
  // nothing can still be verified, to learn what is wrong.
  void Verify();
  const std::optional<VerifyOutcome>& LastVerify() const { return lastVerify_; }

  // The folder of a restore into a folder, as a host folder chosen with "Browse" gives it.
  void TakeChosenFolder(const QString& hostFolder);
  // What "RestoreDir" becomes when the window closes: the chosen path's folder when it is
  // a file, the path itself otherwise, or the value in force when nothing was chosen.
  std::string RestoreFolderOnClose() const;

  // The folder whose archives the list shows: the current backup folder.
  std::string BackupFolder() const;

private:
  void BrowseForFolder();
  void ShowOwnTexts();

  ProgramContext& context_;
  DriveTree* tree_;
  QLabel* backupsLabel_;
  BackupList* backups_;
  QPushButton* openBackup_;
  CheckListPair lists_;
  // Under the items: the archive's items that the client cannot take back.
  QLabel* notPlaced_;
  // Those items of the archive chosen last, which its restore reports.
  std::vector<std::string> itemsNotPlaced_;
  QRadioButton* intoClient_;
  QRadioButton* intoFolder_;
  QLineEdit* folderField_;
  QPushButton* browse_;
  QPushButton* restore_;
  QPushButton* verify_;
  // The Windows path last chosen, if any.
  std::optional<std::string> chosenPath_;
  std::optional<JobOutcome> lastRestore_;
  std::optional<VerifyOutcome> lastVerify_;
};

} // namespace corvane::shell::ui
