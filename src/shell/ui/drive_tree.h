#pragma once

// A tree of the Windows environment's drives and their folders, as Windows' own file
// dialogs show them: "C:", "D:", ... at the top, each folder read when it is opened, and
// optionally the archives (".cvb") among the folders. Every row keeps its Windows path, so
// that the windows never see the host's paths.

#include <string>
#include <string_view>

#include <QTreeWidget>

#include "platform/file_system.h"

namespace corvane::shell::ui {

class DriveTree : public QTreeWidget {
  Q_OBJECT
public:
  enum class Shows { kFolders, kFoldersAndArchives };

  DriveTree(const platform::FileSystem& files, Shows shows, QWidget* parent = nullptr);
  // A tree that shows nothing until it is given the environment's files.
  explicit DriveTree(Shows shows, QWidget* parent = nullptr);

  // The environment whose drives the tree shows; lists them.
  void UseFiles(const platform::FileSystem& files);
  // Lists the drives again, every folder closed.
  void FillDrives();
  // Opens the folders down to a Windows folder or archive and makes it the current row; a
  // name that is not there leaves the deepest folder found current. False when no drive
  // holds the path.
  bool ShowPath(std::string_view windowsPath);
  // The Windows path of the current row (a folder's ends with a backslash); empty when
  // no row is current.
  std::string CurrentPath() const;
  // The folder of the current row: the row itself for a folder, its folder for an archive.
  std::string CurrentFolder() const;

  // Scrolls a row into view up and down only: scrolled sideways to a deep row, the rows
  // above it lose their icons and indentation and no longer read as a tree. The user can
  // still scroll sideways.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
  // The current row changed to this Windows path.
  void pathChosen(const QString& windowsPath);
  // An archive was double-clicked or chosen with Return.
  void archiveActivated(const QString& windowsPath);

private:
  void FillChildren(QTreeWidgetItem& item);
  QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QString& text, const std::string& path,
                          bool isFolder);

  const platform::FileSystem* files_ = nullptr;
  Shows shows_;
};

// The Windows path a row of a drive tree keeps.
std::string PathOfRow(const QTreeWidgetItem& item);

} // namespace corvane::shell::ui
