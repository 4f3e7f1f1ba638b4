#pragma once

// The running processes as Windows programs see them: one entry per process with its
// executable name, id, parent id and full path, read from /proc.
//
// Names follow what a Windows process list would show, so that the running-client guard
// and the uninstall step find what they look for:
// - A process that runs under Wine is named by the file name of the first element of its
//   Windows command line ("C:\windows\system32\notepad.exe" gives "notepad.exe"); its
//   full path is that Windows path.
// - A native process is named by the file name of its executable ("bash"), or by its
//   kernel name (comm) when the executable cannot be read (another user's process); its
//   full path is the host path of the executable, empty when it cannot be read.
// - Our own two programs are named "Corvane.exe" and "Wendle.exe" (program_files.h).
// Kernel threads and processes that have already ended (zombies) are left out: they run
// no program. Processes that vanish while the list is taken are skipped.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

using ProcessId = std::int32_t;

struct ProcessEntry {
  std::string name; // executable file name only
  ProcessId id = 0;
  ProcessId parentId = 0;
  std::string path; // Windows path for Wine processes, host path otherwise
};

// Entries in ascending process id order. Fails only when /proc cannot be read at all.
Result<std::vector<ProcessEntry>> TakeProcessSnapshot();

// The same, from a folder laid out like /proc (tests give a fixture).
Result<std::vector<ProcessEntry>> TakeProcessSnapshot(const std::filesystem::path& procRoot);

} // namespace corvane::platform
