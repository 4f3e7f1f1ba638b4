#pragma once

// The component lists that the running-client guard and the uninstall step work from:
// TWinList, the desktop's top-level windows with their owning processes, and TProcList,
// the running processes by executable name. Both take their data through a source
// function, so that tests give them windows and processes of their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "platform/result.h"
#include "platform/top_level_windows.h"

namespace corvane::shell {

enum class TWindowFilter { id_All, id_VisOnly, id_InvisOnly };

class TWinList {
public:
  using Source = std::function<platform::Result<std::vector<platform::TopLevelWindow>>()>;

  // The refresh collects at most this many windows; the rest are left out.
  static constexpr std::size_t kMaximumWindows = 256;

  explicit TWinList(Source source = [] { return platform::ListTopLevelWindows(); })
      : source_(std::move(source)) {}

  TWindowFilter WhatDoFind = TWindowFilter::id_VisOnly;
  bool EmptyNames = false;

  // Takes the windows again. When the source fails, or the windows are the same as at the
  // last refresh (the sum of their handles), the list stays as it was.
  void Refresh();

  const std::vector<platform::TopLevelWindow>& WindowList() const { return windows_; }

private:
  Source source_;
  std::vector<platform::TopLevelWindow> windows_;
  std::uint64_t handleSum_ = 0;
  bool refreshed_ = false;
};

class TProcList {
public:
  using Source = std::function<platform::Result<std::vector<platform::ProcessEntry>>()>;

  explicit TProcList(Source source = [] { return platform::TakeProcessSnapshot(); })
      : source_(std::move(source)) {}

  // One entry per executable name, sorted by name; a second process of a name is left out.
  // A snapshot that fails leaves the list empty.
  void Refresh();

  const std::vector<platform::ProcessEntry>& ProcessList() const { return processes_; }

private:
  Source source_;
  std::vector<platform::ProcessEntry> processes_;
};

} // namespace corvane::shell
