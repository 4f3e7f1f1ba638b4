#pragma once

// "/uninstall", the clean-up step of an uninstaller: the scheduler agent is ended and its
// executable deleted, its start entries (the Run-key value and the desktop's autostart
// entry) are removed so that nothing starts a program that is gone, and one question
// offers the program's own documentation.

#include <filesystem>
#include <functional>
#include <string_view>

namespace corvane::shell {

class ProgramContext;

// The documentation offered at the end, in the program folder.
inline constexpr std::string_view kDocumentationFile = "README.md";

struct UninstallHooks {
  // Opens a host path with the desktop's associated program.
  std::function<void(const std::filesystem::path&)> open;
};

void RunUninstall(ProgramContext& context, const UninstallHooks& hooks);

} // namespace corvane::shell
