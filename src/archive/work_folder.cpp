#include "archive/work_folder.h"

#include <cstdio>
#include <random>

#include "archive/cvbzip/cvbzip.h"
#include "platform/text.h"

namespace corvane::archive {
namespace {

// Enough random bits that two processes never pick the same name in practice; a name
// that exists all the same is passed over.
std::string RandomFolderName(std::random_device& random) {
  char name[32];
  std::snprintf(name, sizeof name, "Corvane-%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return name;
}

constexpr int kAttempts = 16;

} // namespace

platform::Result<WorkFolder> WorkFolder::Create(const platform::FileSystem& files,
                                                std::string_view tempPath) {
  std::string parent(tempPath);
  while (!parent.empty() && parent.back() == '\\')
    parent.pop_back();
  if (parent.empty()) return platform::MakeError("There is no temporary folder.");
  std::random_device random;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = parent + "\\" + RandomFolderName(random);
    // The extraction options carry the folder in a field of their own, in bytes.
    if (platform::DecodeUtf8(path).size() > kMaximumLength ||
        path.size() >= sizeof(SqxExtractOptions::outputFolder)) {
      return platform::MakeError("The temporary folder \"" + parent + "\" has too long a path.");
    }
    if (files.FolderExists(path) || files.FileExists(path)) continue;
    platform::Status made = files.CreateFolder(path);
    if (!made) return made.error();
    return WorkFolder(files, std::move(path));
  }
  return platform::MakeError("Cannot find a free name for a work folder in \"" + parent + "\".");
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : files_(other.files_), path_(std::move(other.path_)) {
  other.files_ = nullptr;
  other.path_.clear();
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    files_ = other.files_;
    path_ = std::move(other.path_);
    other.files_ = nullptr;
    other.path_.clear();
  }
  return *this;
}

WorkFolder::~WorkFolder() {
  Remove();
}

void WorkFolder::Remove() {
  if (files_ == nullptr || path_.empty()) return;
  // Nothing can be done about a folder that will not go away at the end of a run.
  (void)files_->RemoveTree(path_);
  files_ = nullptr;
}

} // namespace corvane::archive
