#pragma once

// "Open backup...": a file dialog for archives in the Windows environment's terms. The
// drives and folders on the left, the backups of the folder chosen on the right (client,
// date, size, file name), a file name field that also takes a typed path, and the filter
// "Corvane file (*.cvb)". A host file dialog would show the host's root and host paths,
// which a user of a Windows program cannot relate to the drives the program names.

#include <optional>
#include <string>

#include <QDialog>

class QLineEdit;

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class BackupList;
class DriveTree;

class OpenBackupDialog : public QDialog {
  Q_OBJECT
public:
  OpenBackupDialog(ProgramContext& context, const std::string& startFolder,
                   QWidget* parent = nullptr);

  // Shows the dialog modally; the Windows path of the archive chosen, nothing when the
  // user cancels.
  static std::optional<std::string> Ask(ProgramContext& context, const std::string& startFolder,
                                        QWidget* parent);

  // "Open": the archive the file name field names, as a name in the folder shown or as a
  // whole Windows or host path. A folder is opened in the tree; a name that is no
  // archive says so and keeps the dialog open.
  void Open();
  const std::optional<std::string>& Chosen() const { return chosen_; }

  DriveTree& Folders() { return *folders_; }
  BackupList& Backups() { return *backups_; }
  QLineEdit& FileName() { return *fileName_; }

private:
  ProgramContext& context_;
  DriveTree* folders_;
  BackupList* backups_;
  QLineEdit* fileName_;
  std::optional<std::string> chosen_;
};

} // namespace corvane::shell::ui
