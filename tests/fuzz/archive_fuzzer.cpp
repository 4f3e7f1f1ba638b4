// The archiver library on any archive: listing and extracting everything (with a password
// at hand for encrypted entries) either succeeds or fails with a code, and nothing is
// ever written outside the output folder, whatever names the archive holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "archive/cvbzip/cvbzip.h"

namespace {

namespace fs = std::filesystem;

// A Windows environment of its own in a temporary folder: drive C: and nothing else.
const fs::path& PrefixRoot() {
  static const fs::path root = [] {
    std::random_device random;
    fs::path folder =
        fs::temp_directory_path() / ("corvane-archive-fuzz-" + std::to_string(random()));
    fs::create_directories(folder / "drive_c");
    fs::create_directories(folder / "dosdevices");
    fs::create_directory_symlink("../drive_c", folder / "dosdevices" / "c:");
    setenv("WINEPREFIX", folder.c_str(), 1);
    return folder;
  }();
  return root;
}

int Answer(void*, SqxCallbackInfo* info) {
  switch (info->notification) {
  case SQX_NOTIFY_PASSWORD:
    std::strcpy(info->outputPath, "password");
    return SQX_ANSWER_CONTINUE;
  case SQX_NOTIFY_VOLUME:
    return SQX_ANSWER_ABORT; // a missing volume would otherwise be asked for again
  case SQX_NOTIFY_QUESTION:
    return SQX_ANSWER_QUESTION;
  default:
    return SQX_ANSWER_CONTINUE;
  }
}

struct FileList {
  SqxFileList list{};
  explicit FileList(const char* mask) {
    SqxInitFileList(&list);
    SqxAddFileList(mask, &list);
  }
  ~FileList() { SqxDoneFileList(&list); }
};

// Every file of the environment must be the archive itself or lie in the output folder.
void CheckNothingOutside(const fs::path& root) {
  const fs::path archive = root / "drive_c" / "in.cvb";
  const fs::path output = root / "drive_c" / "out";
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_symlink() && it->path().parent_path() == root / "dosdevices") continue;
    const fs::path path = it->path();
    if (path == archive || path == output || path == root / "drive_c" ||
        path == root / "dosdevices")
      continue;
    const auto [end, unused] = std::mismatch(output.begin(), output.end(), path.begin());
    (void)unused;
    if (end != output.end()) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = PrefixRoot();
  std::ofstream(root / "drive_c" / "in.cvb", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  SqxExtractOptions options{};
  options.size = sizeof options;
  options.overwrite = 1;
  options.keepFolderNames = 1;
  std::strcpy(options.outputFolder, "C:\\out");

  FileList masks("*.*");
  SqxArcFileList entries{};
  SqxInitArcFileList(&entries);
  SqxArchiveInfo info{};
  info.size = sizeof info;
  (void)SqxListFiles("C:\\in.cvb", &masks.list, &entries, &info, &options, Answer, nullptr);
  SqxDoneArcFileList(&entries);

  FileList everything("*.*");
  (void)SqxExtractFiles("C:\\in.cvb", &everything.list, &options, Answer, nullptr);
  CheckNothingOutside(root);
  fs::remove_all(root / "drive_c" / "out");
  return 0;
}
