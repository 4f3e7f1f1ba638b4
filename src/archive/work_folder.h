#pragma once

// The folder where manifests and registry exports are written before they are added to
// an archive, and where they land when extracted.
//
// Each process gets a folder of its own below the system temporary folder, removed with
// everything in it when the object goes. A window job and a scheduled run started by the
// agent may run at the same time; with one shared folder each could put the other's
// manifest into its archive. And registry exports of mail accounts hold the accounts'
// settings, which must not stay behind in a temporary folder.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/result.h"

namespace corvane::archive {

class WorkFolder {
public:
  // The longest path the engine accepts: what the program has always allowed, and short
  // enough for the library's records with a file name below it.
  static constexpr std::size_t kMaximumLength = 255;

  // Makes a new folder below tempPath (a Windows folder, with or without a trailing
  // backslash), which is made when missing. files must outlive the object.
  static platform::Result<WorkFolder> Create(const platform::FileSystem& files,
                                             std::string_view tempPath);

  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&& other) noexcept;
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  // Removes the folder with everything in it.
  ~WorkFolder();

  // The Windows path, without a trailing backslash.
  const std::string& Path() const { return path_; }

private:
  WorkFolder(const platform::FileSystem& files, std::string path)
      : files_(&files), path_(std::move(path)) {}
  void Remove();

  const platform::FileSystem* files_ = nullptr;
  std::string path_;
};

} // namespace corvane::archive
