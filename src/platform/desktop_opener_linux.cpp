#include "platform/desktop_opener.h"

#include <string>
#include <vector>

namespace corvane::platform {

StartOutcome OpenWithAssociatedProgram(std::string_view target) {
  std::string argument(target);
  // A relative name that starts with a dash would read as an option to the opener.
  if (argument.starts_with('-')) argument.insert(0, "./");
  return StartProgram("xdg-open", std::vector<std::string>{std::move(argument)});
}

} // namespace corvane::platform
