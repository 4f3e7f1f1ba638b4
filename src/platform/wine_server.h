#pragma once

// Whether Wine is running for a prefix, and ending it. A running Wine server holds the
// prefix's registry in memory and writes it back over the hive files from time to time
// (about every half minute) and when it ends, so any change made underneath it is lost
// and a copy of the hives may lack its latest changes; the registry refuses to write
// meanwhile.
//
// The server works in a folder named after the prefix's device and inode
// ("server-<dev>-<inode>", hexadecimal) and holds a POSIX lock on the "lock" file there
// for as long as it runs. Where that folder lies depends on the Wine build and on the
// temporary folder Wine had when it started, which need not be ours: so the places Wine
// may have chosen are looked at, and so are the running server processes of this user,
// whose working folder is the server folder.

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/processes.h"
#include "platform/result.h"

namespace corvane::platform {

// Where a Wine server would keep its lock file, and how to end one. The defaults are
// Wine's own; tests point them at a temporary folder.
struct WineServerFolders {
  // Upstream Wine: "/tmp/.wine-<uid>", holding "server-<dev>-<inode>/lock".
  std::filesystem::path userFolder;
  // Debian's Wine makes a randomly named folder in its $TMPDIR (or /tmp) and writes its
  // name into the prefix's "wineserver" file; the folders to look for that name in.
  std::vector<std::filesystem::path> tempFolders;
  // Whether the running server processes of this user are looked at as well; they find
  // a server that Wine started with a temporary folder none of the above names.
  bool scanProcesses = true;
  // The program that ends a server the way the user would ("wineserver", looked up in
  // $PATH); empty, or not found, ends it with signals instead.
  std::filesystem::path serverProgram;

  static WineServerFolders Default();
};

// A server found running for a prefix.
struct RunningWineServer {
  // Its "server-<dev>-<inode>" folder.
  std::filesystem::path folder;
  // Its process, 0 when it could not be told.
  ProcessId processId = 0;
};

std::optional<RunningWineServer>
FindWineServer(const std::filesystem::path& prefixRoot,
               const WineServerFolders& folders = WineServerFolders::Default());

bool WineServerRunning(const std::filesystem::path& prefixRoot,
                       const WineServerFolders& folders = WineServerFolders::Default());

// Ends the prefix's Wine, server and programs, as "wineserver -k" does, and waits up to
// `patience` for the server to be gone; the server writes the hives as it ends. A server
// that ignores that is asked with SIGTERM (on which it writes the hives too), and killed
// as a last resort. Succeeds when no server of the prefix runs any more.
Status EndWineServer(const std::filesystem::path& prefixRoot, const WineServerFolders& folders,
                     std::chrono::milliseconds patience);

} // namespace corvane::platform
