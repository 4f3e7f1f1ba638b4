#pragma once

// Stands in for a running Wine server of a prefix: a child process that holds the lock
// Wine's server holds, where the registry options given by IsolatedRegistryOptions look
// for it, or, placed elsewhere, a process that runs as Wine's server runs. While it lives,
// the registry of that prefix refuses every change, as it does while Wine itself runs.
// The child is killed and collected when the object goes away.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace corvane::testing {

class FakeWineServer {
public:
  // A server started with a temporary folder that no lookup names: the child holds the
  // lock in "<tempFolder>/wine-fake/server-<dev>-<inode>", works in that folder, and runs
  // under the name `processName` (the first word of its command line), as Debian's Wine
  // runs "/usr/lib/wine/wineserver64".
  struct Elsewhere {
    std::filesystem::path tempFolder;
    std::string processName = "wineserver64";
  };

  // `prefixRoot` must exist; `options` says where a server's lock is looked for.
  FakeWineServer(const std::filesystem::path& prefixRoot, const platform::RegistryOptions& options);
  FakeWineServer(const std::filesystem::path& prefixRoot, const Elsewhere& where);
  FakeWineServer(const FakeWineServer&) = delete;
  FakeWineServer& operator=(const FakeWineServer&) = delete;
  ~FakeWineServer();

  // Whether the child holds the lock (the registry sees Wine running).
  bool locked() const { return locked_; }
  // Whether the child has ended, or ends within a second (it ends on SIGTERM, as Wine's
  // server does); an ended child is collected. A process lets its locks and folder go a
  // moment before it has quite ended, so the check allows for that moment.
  bool EndsSoon();
  // The child's process id.
  pid_t pid() const { return child_; }
  // The server folder, "server-<dev>-<inode>".
  const std::filesystem::path& folder() const { return folder_; }
  // Ends the child: Wine is no longer running.
  void Stop();

private:
  void Start(const std::string& processName);

  std::filesystem::path folder_;
  pid_t child_ = -1;
  bool locked_ = false;
};

// The name Wine gives the server folder of a prefix.
std::string ServerFolderName(const std::filesystem::path& prefixRoot);

} // namespace corvane::testing
