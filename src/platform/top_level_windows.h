#pragma once

// The desktop's top-level windows with their titles and owning processes: the
// running-client guard looks for windows of an e-mail client before it touches the
// client's files.
//
// With an X display ($DISPLAY set and reachable) the windows are the window manager's
// client list (_NET_CLIENT_LIST), or the root window's children when no window manager
// keeps one; titles come from _NET_WM_NAME or WM_NAME and owners from _NET_WM_PID. A
// window that does not name its process has process id 0. Without a display there are
// no windows to ask about, so every running process stands for one visible window titled
// with its name: a client that runs is then still found, and terminating its process
// closes "its window".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"
#include "platform/result.h"

namespace corvane::platform {

struct TopLevelWindow {
  std::uint64_t handle = 0; // the X window id, or the process id of a stand-in window
  std::string title;        // UTF-8
  ProcessId processId = 0;
  std::string processName; // as the process snapshot names the owner; empty if unknown
  bool visible = true;     // mapped, or minimized (which Windows still counts as visible)
};

// From the display named by $DISPLAY, else the stand-ins for the running processes.
// Fails only when neither the display nor the process list can be read.
Result<std::vector<TopLevelWindow>> ListTopLevelWindows();

// The same with the display named here; an empty name means no display.
Result<std::vector<TopLevelWindow>> ListTopLevelWindows(std::string_view display);

// The stand-in windows: one per process, titled with its name, in snapshot order.
std::vector<TopLevelWindow> StandInWindows(const std::vector<ProcessEntry>& processes);

} // namespace corvane::platform
