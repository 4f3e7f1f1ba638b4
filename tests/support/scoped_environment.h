#pragma once

// Sets (or removes) an environment variable for one scope and restores it afterwards, so
// that a test can point $XDG_RUNTIME_DIR, $PATH or $DISPLAY somewhere harmless.

#include <optional>
#include <string>

namespace corvane::testing {

class ScopedEnvironment {
public:
  // std::nullopt removes the variable for the scope.
  ScopedEnvironment(std::string name, std::optional<std::string> value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

private:
  std::string name_;
  std::optional<std::string> previous_;
};

} // namespace corvane::testing
