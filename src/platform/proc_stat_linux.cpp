#include "platform/proc_stat_linux.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/file_io.h"

namespace corvane::platform {
namespace {

template <class Number> std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

} // namespace

// The kernel name sits in parentheses and may itself hold blanks and parentheses, so the
// fields are counted from the last closing parenthesis.
std::optional<ProcStat> ParseProcStat(std::string_view stat) {
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  ProcStat fields;
  fields.comm = std::string(stat.substr(open + 1, close - open - 1));

  // After the name: state, ppid, pgrp, session, tty_nr, tpgid, flags, minflt, cminflt,
  // majflt, cmajflt, utime, stime, cutime, cstime, priority, nice, num_threads,
  // itrealvalue, starttime, ...
  constexpr size_t kState = 0, kParent = 1, kFlags = 6, kStartTime = 19;
  std::array<std::string_view, kStartTime + 1> values{};
  std::string_view rest = stat.substr(close + 1);
  size_t count = 0;
  while (count < values.size()) {
    const size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    values[count++] = rest.substr(0, end);
    rest.remove_prefix(end);
  }
  if (count < values.size() || values[kState].size() != 1) return std::nullopt;
  const auto parentId = ParseNumber<ProcessId>(values[kParent]);
  const auto flags = ParseNumber<unsigned long>(values[kFlags]);
  const auto startTime = ParseNumber<unsigned long long>(values[kStartTime]);
  if (!parentId || !flags || !startTime) return std::nullopt;
  fields.state = values[kState][0];
  fields.parentId = *parentId;
  fields.flags = *flags;
  fields.startTime = *startTime;
  return fields;
}

std::optional<ProcStat> ReadProcStat(const std::filesystem::path& statFile) {
  auto bytes = ReadFileBytes(statFile);
  if (!bytes) return std::nullopt;
  return ParseProcStat(*bytes);
}

} // namespace corvane::platform
