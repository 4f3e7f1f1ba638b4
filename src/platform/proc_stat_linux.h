#pragma once

// The fields of /proc/<pid>/stat that the process snapshot and process handles read.
// Internal to the platform layer's Linux implementation.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processes.h"

namespace corvane::platform {

struct ProcStat {
  std::string comm; // the kernel's short name of the process
  char state = '?'; // 'Z' and 'X' mean the process has ended
  ProcessId parentId = 0;
  unsigned long flags = 0;
  unsigned long long startTime = 0; // clock ticks after boot; tells a reused id apart

  bool Ended() const { return state == 'Z' || state == 'X'; }
};

std::optional<ProcStat> ParseProcStat(std::string_view stat);

// Nothing when the file cannot be read, for instance because the process is gone.
std::optional<ProcStat> ReadProcStat(const std::filesystem::path& statFile);

} // namespace corvane::platform
