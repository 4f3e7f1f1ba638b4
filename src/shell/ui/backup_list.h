#pragma once

// The backups of one folder as a list with headings: client, date, size and file name,
// newest first, so that the backup just made is at the top. Each row keeps its archive's
// Windows path. The texts come from the language in force each time the list is filled.
// The columns fit the list's width (FittedColumns): a long file name is shortened, and
// its tooltip shows it whole.

#include <string>

#include <QDateTime>
#include <QTreeWidget>

#include "shell/backup_browsing.h"

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

// When a backup was written, in local time, as the lists show and sort it.
QDateTime WrittenAt(const FoundBackup& backup);

class FittedColumns;

class BackupList : public QTreeWidget {
  Q_OBJECT
public:
  explicit BackupList(ProgramContext& context, QWidget* parent = nullptr);

  // Lists the archives of a Windows folder (none when it cannot be read).
  void ShowFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // The Windows path of the current row; empty when none is current.
  std::string CurrentPath() const;
  // Makes the row of an archive current, without telling anyone; false when not listed.
  bool SelectPath(const std::string& windowsPath);

signals:
  // A row became current.
  void backupChosen(const QString& windowsPath);
  // A row was double-clicked or chosen with Return.
  void backupActivated(const QString& windowsPath);

private:
  void ShowHeadings();

  ProgramContext& context_;
  std::string folder_;
  // Owned by the list, as its child.
  FittedColumns* columns_ = nullptr;
};

} // namespace corvane::shell::ui
