#include "archive/folder_search.h"

#include <set>
#include <unordered_set>

#include "platform/wildcard.h"

namespace corvane::archive {
namespace {

// The folder part of a pattern, with its final separator: "C:\mail\" of "C:\mail\*.mbx".
std::string_view FolderPart(std::string_view pattern) {
  const size_t separator = pattern.find_last_of("\\/:");
  return separator == std::string_view::npos ? std::string_view()
                                             : pattern.substr(0, separator + 1);
}

bool IsDotEntry(const platform::FileInfo& entry) {
  return entry.name == "." || entry.name == "..";
}

// The patterns that one SearchFile stands for, in search order.
std::vector<std::string> SplitPatterns(std::string_view searchFile) {
  std::vector<std::string> patterns;
  size_t start = 0;
  for (;;) {
    const size_t end = searchFile.find(';', start);
    const std::string_view piece = searchFile.substr(start, end - start);
    if (patterns.empty()) {
      patterns.emplace_back(piece);
    } else {
      patterns.push_back(std::string(FolderPart(patterns.back())) + std::string(piece));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return patterns;
}

} // namespace

std::vector<std::string> FoundFolders::Distinct() const {
  std::vector<std::string> distinct;
  std::unordered_set<std::string_view> seen;
  for (const std::string& folder : folders_) {
    if (seen.insert(folder).second) distinct.push_back(folder);
  }
  return distinct;
}

// One pattern's walk through its tree.
class TFileSearch::Walk {
public:
  Walk(TFileSearch& search, std::string_view pattern)
      : search_(search), mask_(pattern.substr(FolderPart(pattern).size())) {}

  // Searches the folder and, unless the depth limit or Stop ends it, everything below.
  void Visit(const std::string& folder, const platform::FileInfo& record) {
    ++depth_;
    if (search_.level_ == 0 || search_.level_ >= depth_) Search(folder, record);
    --depth_;
  }

private:
  // `record` is the folder's entry in the listing of its parent; the start folder has
  // none and is described by its own "." entry.
  void Search(const std::string& folder, const platform::FileInfo& record) {
    // One listing serves both the matches and the sub-folders: filtering it by the mask
    // gives exactly what a listing by the mask would, without reading the folder twice.
    const platform::Result<std::vector<platform::FileInfo>> entries =
        search_.files_.List(folder + "*.*");
    const bool startFolder = record.name.empty();
    const platform::FileInfo& self =
        startFolder && entries && !entries->empty() && entries->front().name == "."
            ? entries->front()
            : record;
    if (!startFolder || &self != &record) entered_.insert(self.identity);
    if (search_.onChangeFolder_) search_.onChangeFolder_(folder, self);
    if (!entries) return; // a folder that cannot be read holds no matches

    for (const platform::FileInfo& entry : *entries) {
      if (search_.stop_) return;
      if (IsDotEntry(entry) || !platform::MatchesWildcard(mask_, entry.name)) continue;
      if (search_.onFileFind_) {
        search_.onFileFind_(folder, entry);
        search_.filesFound_.push_back(folder + entry.name);
      }
      ProcessMessages();
    }

    if (!search_.recurseSubFolders_) return;
    for (const platform::FileInfo& entry : *entries) {
      if (search_.stop_) return;
      if (entry.IsFolder() && !IsDotEntry(entry) && entered_.count(entry.identity) == 0) {
        Visit(folder + entry.name + "\\", entry);
      }
      ProcessMessages();
    }
  }

  void ProcessMessages() {
    if (search_.onProcessMessages_) search_.onProcessMessages_();
  }

  TFileSearch& search_;
  std::string mask_;
  int depth_ = 0;
  // The host folders this walk has entered, by device and inode. A folder is marked
  // only once it is searched, so one that the depth limit skipped on one way may still
  // be searched when another way reaches it higher up.
  std::set<platform::FileIdentity> entered_;
};

void TFileSearch::Execute() {
  if (busy_) return;
  stop_ = false;
  busy_ = true;
  filesFound_.clear();
  for (const std::string& pattern : SplitPatterns(searchFile_)) {
    if (stop_) break;
    Walk walk(*this, pattern);
    walk.Visit(std::string(FolderPart(pattern)), platform::FileInfo{});
  }
  if (onFinish_) onFinish_(*this);
  busy_ = false;
}

FolderSearch::FolderSearch(const platform::FileSystem& files) : fileSearch1_(files) {
  fileSearch1_.SetLevel(0);
  fileSearch1_.SetOnFileFind([this](const std::string& folder, const platform::FileInfo& entry) {
    FileSearch1FileFind(folder, entry);
  });
}

void FolderSearch::Run(std::string pattern) {
  fileSearch1_.SetSearchFile(std::move(pattern));
  fileSearch1_.Execute();
}

void FolderSearch::FileSearch1FileFind(const std::string& folder, const platform::FileInfo&) {
  foundFolders_.Add(folder);
}

} // namespace corvane::archive
