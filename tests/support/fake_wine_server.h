#pragma once

// Stands in for a running Wine server of a prefix: a child process that holds the lock
// Wine's server holds, where the registry options given by IsolatedRegistryOptions look
// for it. While it lives, the registry of that prefix refuses every change, as it does
// while Wine itself runs. The child is killed and collected when the object goes away.

#include <sys/types.h>

#include <filesystem>

#include "platform/registry.h"

namespace corvane::testing {

class FakeWineServer {
public:
  // `prefixRoot` must exist; `options` says where a server's lock is looked for.
  FakeWineServer(const std::filesystem::path& prefixRoot, const platform::RegistryOptions& options);
  FakeWineServer(const FakeWineServer&) = delete;
  FakeWineServer& operator=(const FakeWineServer&) = delete;
  ~FakeWineServer();

  // Whether the child holds the lock (the registry sees Wine running).
  bool locked() const { return locked_; }
  // Ends the child: Wine is no longer running.
  void Stop();

private:
  pid_t child_ = -1;
  bool locked_ = false;
};

} // namespace corvane::testing
