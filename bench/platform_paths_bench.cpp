// How fast Windows paths resolve to host paths and how fast a folder lists. The tree
// has twelve levels below C:, each folder holding 64 other entries beside the next
// level, so that a lookup without regard to case has something to search.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "platform/file_system.h"
#include "platform/path_mapper.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using corvane::platform::FileSystem;
using corvane::platform::PathMapper;
using corvane::platform::Prefix;

constexpr int kLevels = 12;
constexpr int kSiblings = 64;
constexpr int kListedFiles = 1000;

// One file tree and three Windows paths into it: the deep file as spelled on disk, the same in
// capitals, and a path whose last names do not exist.
struct Tree {
  Tree() : files(temp.path() / "prefix") {
    exact = "C:";
    fs::path folder = files.DriveC();
    for (int level = 0; level < kLevels; ++level) {
      const std::string name = "Level" + std::to_string(level) + "Folder";
      for (int i = 0; i < kSiblings; ++i) {
        // The unnamed stream creates an empty file and closes it at the end of the statement.
        std::ofstream(folder / ("Sibling" + std::to_string(i) + ".dat"));
      }
      // Stepping down comes after the siblings are made, so they lie beside the next level;
      // Level11Folder, the deepest, holds only Message.eml.
      folder /= name;
      fs::create_directory(folder);
      exact += "\\" + name;
    }
    std::ofstream(folder / "Message.eml") << "x";
    exact += "\\Message.eml";
    // Subtracting 32 turns ASCII a to z into capitals and leaves digits and backslashes alone:
    // "Level0Folder" becomes "LEVEL0FOLDER".
    for (char c : exact)
      otherCase += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    // Keeps the path up to the backslash after Level5Folder, so six levels exist and the four
    // names after them do not.
    missingTail = exact.substr(0, exact.find("Level6")) + "New\\Deeper\\Still\\File.txt";

    fs::create_directory(files.DriveC() / "Listed");
    for (int i = 0; i < kListedFiles; ++i) {
      std::ofstream(files.DriveC() / "Listed" / ("File" + std::to_string(i) + ".dbx"));
    }
  }

  // Must stay ahead of files, whose root is a folder inside it.
  corvane::testing::TempFolder temp;
  corvane::testing::PrefixFiles files;
  std::string exact;
  std::string otherCase;
  std::string missingTail;
};

// Built on the first call and then shared, so the 1769 files are created once for all benchmarks
// here.
const Tree& SharedTree() {
  static const Tree tree;
  return tree;
}

// The mapper is made before the loop, so only ToHostPath is timed.
void Resolve(benchmark::State& state, const std::string& path) {
  const PathMapper paths{Prefix(SharedTree().files.Root())};
  for (auto _ : state)
    benchmark::DoNotOptimize(paths.ToHostPath(path));
}

void BM_ResolveDeepPathAsSpelled(benchmark::State& state) {
  Resolve(state, SharedTree().exact);
}
BENCHMARK(BM_ResolveDeepPathAsSpelled);

void BM_ResolveDeepPathInOtherCase(benchmark::State& state) {
  Resolve(state, SharedTree().otherCase);
}
BENCHMARK(BM_ResolveDeepPathInOtherCase);

void BM_ResolveDeepPathWithMissingTail(benchmark::State& state) {
  Resolve(state, SharedTree().missingTail);
}
BENCHMARK(BM_ResolveDeepPathWithMissingTail);

void BM_ListFolderOf1000Files(benchmark::State& state) {
  const FileSystem fileSystem{Prefix(SharedTree().files.Root())};
  // Both the folder and the extension differ in case from the names on disk, "Listed" and ".dbx".
  for (auto _ : state)
    benchmark::DoNotOptimize(fileSystem.List("C:\\listed\\*.DBX"));
}
BENCHMARK(BM_ListFolderOf1000Files);

} // namespace
