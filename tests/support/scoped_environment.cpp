/*
 * Saves the variable's current value on construction, sets or unsets it, and undoes that on
 * destruction, so nested scopes must end in reverse order.
 */
#include "support/scoped_environment.h"

#include <stdlib.h>

namespace corvane::testing {

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
  // previous_ stays empty for an unset variable; one set to an empty string is saved as such.
  if (const char* previous = ::getenv(name_.c_str())) previous_ = previous;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

} // namespace corvane::testing
