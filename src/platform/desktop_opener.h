#pragma once

// Opening a file, a folder or an address with the program the desktop associates with it
// (the help file, a backup folder, the support page). The desktop's opener (xdg-open) is
// started detached like any program start, with the target as one argument and never
// through a shell, so no character of a name can change what is run.

#include <string_view>

#include "platform/program_start.h"

namespace corvane::platform {

// `target` is a host path or an address. The outcome says whether the opener was
// started, not whether it found a program for the target: that happens after we return.
StartOutcome OpenWithAssociatedProgram(std::string_view target);

} // namespace corvane::platform
