#pragma once

// Whether Wine is running for a prefix. A running Wine server holds the prefix's
// registry in memory and writes it back over the hive files from time to time and when
// it ends, so any change made underneath it is lost; the registry refuses to write
// meanwhile. The server holds a lock on a file in a folder named after the prefix's
// device and inode; finding that lock held is the sign.

#include <filesystem>
#include <vector>

namespace corvane::platform {

// Where a Wine server would keep its lock file. The defaults are the folders Wine
// uses; tests point them at a temporary folder.
struct WineServerFolders {
  // Upstream Wine: "/tmp/.wine-<uid>", holding "server-<dev>-<inode>/lock".
  std::filesystem::path userFolder;
  // Debian's Wine makes a randomly named folder in $TMPDIR (or /tmp) and writes its
  // name into the prefix's "wineserver" file; the folders to look for that name in.
  std::vector<std::filesystem::path> tempFolders;

  static WineServerFolders Default();
};

bool WineServerRunning(const std::filesystem::path& prefixRoot,
                       const WineServerFolders& folders = WineServerFolders::Default());

} // namespace corvane::platform
