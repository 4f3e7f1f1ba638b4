#pragma once

// The recursive folder search with which adapters find the folders of a tree that hold
// files of interest (mail folders, favorites, profiles), and the list of folders that it
// reports into.
//
// The walk is depth-first: a folder's own matches are reported before anything below it,
// and its sub-folders are visited in listing order. Every matching entry, file or
// folder, reports the folder that holds it, so a folder with several matches is reported
// several times. A walk never enters the same host folder twice: a Wine prefix links
// folders to $HOME and Z: to the whole host, and a link may lead back into the tree.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_info.h"
#include "platform/file_system.h"

namespace corvane::archive {

// The folders reported by the searches since it was last emptied, each ending with a
// backslash, one per matching entry, in report order. Adapters empty it before a search.
class FoundFolders {
public:
  void Clear() { folders_.clear(); }
  void Add(std::string folder) { folders_.push_back(std::move(folder)); }

  int Count() const { return static_cast<int>(folders_.size()); }
  // Numbered from 1, as the adapters count them.
  const std::string& operator[](int number) const { return folders_.at(number - 1); }
  const std::vector<std::string>& All() const { return folders_; }

  // Each folder once, in the order of its first report, compared exactly: what every
  // adapter takes from a search.
  std::vector<std::string> Distinct() const;

private:
  std::vector<std::string> folders_;
};

class TFileSearch {
public:
  // Called with the folder that holds a match (ending with a backslash) and the
  // match's own listing entry.
  using FileFindEvent = std::function<void(const std::string& folder, const platform::FileInfo&)>;
  // Called with each folder searched (ending with a backslash) and its listing entry.
  using ChangeFolderEvent =
      std::function<void(const std::string& folder, const platform::FileInfo&)>;
  using FinishEvent = std::function<void(TFileSearch&)>;

  explicit TFileSearch(const platform::FileSystem& files) : files_(files) {}

  // The depth limit: 0 searches the whole tree, n the start folder and n - 1 levels
  // below it.
  int Level() const { return level_; }
  void SetLevel(int level) { level_ = level; }

  // Set while a search runs (from an event) to end it at the next entry.
  bool Stop() const { return stop_; }
  void SetStop(bool stop) { stop_ = stop; }

  // A folder, a backslash and a mask ("C:\mail\*.mbx"), optionally followed by further
  // masks separated by ";" ("C:\mail\*.mbx;*.idx"). Each further mask is searched in the
  // folder of the pattern before it.
  const std::string& SearchFile() const { return searchFile_; }
  void SetSearchFile(std::string pattern) { searchFile_ = std::move(pattern); }

  bool RecurseSubFolders() const { return recurseSubFolders_; }
  void SetRecurseSubFolders(bool recurse) { recurseSubFolders_ = recurse; }

  // The full paths of the matches of the last search. Filled only while OnFileFind is
  // set: the search records what it reports and nothing else.
  const std::vector<std::string>& FilesFound() const { return filesFound_; }

  void SetOnFileFind(FileFindEvent event) { onFileFind_ = std::move(event); }
  void SetOnChangeFolder(ChangeFolderEvent event) { onChangeFolder_ = std::move(event); }
  void SetOnFinish(FinishEvent event) { onFinish_ = std::move(event); }
  // Called after every entry the search looks at, so that a window can process its
  // pending messages (and its Abort button can set Stop) during a long search.
  void SetOnProcessMessages(std::function<void()> event) { onProcessMessages_ = std::move(event); }

  bool Busy() const { return busy_; }

  // Searches every pattern of SearchFile in turn. A search started from one of its own
  // events does nothing.
  void Execute();

private:
  class Walk;

  const platform::FileSystem& files_;
  int level_ = 0;
  bool stop_ = false;
  bool busy_ = false;
  bool recurseSubFolders_ = true;
  std::string searchFile_;
  std::vector<std::string> filesFound_;
  FileFindEvent onFileFind_;
  ChangeFolderEvent onChangeFolder_;
  FinishEvent onFinish_;
  std::function<void()> onProcessMessages_;
};

// The search the adapters use: FileSearch1, searching the whole tree, whose every match
// adds its folder to FoundFolders. One lives in the process's archive context.
class FolderSearch {
public:
  explicit FolderSearch(const platform::FileSystem& files);
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  TFileSearch& FileSearch1() { return fileSearch1_; }
  FoundFolders& Found() { return foundFolders_; }
  const FoundFolders& Found() const { return foundFolders_; }

  // Searches pattern and adds the folder of every match to FoundFolders, which keeps
  // what it held before; adapters empty it first.
  void Run(std::string pattern);

  // The handler of FileSearch1's matches.
  void FileSearch1FileFind(const std::string& folder, const platform::FileInfo& entry);

private:
  TFileSearch fileSearch1_;
  FoundFolders foundFolders_;
};

} // namespace corvane::archive
