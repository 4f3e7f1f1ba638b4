/*
 * Fills the window and process lists from their source functions. TWinList filters into a separate
 * vector and swaps it in only when the sum of handles differs, so a failed source costs nothing;
 * TProcList empties its list first and then inserts each process at its sorted place.
 */
#include "shell/window_list.h"

#include <algorithm>

namespace corvane::shell {

void TWinList::Refresh() {
  platform::Result<std::vector<platform::TopLevelWindow>> listed = source_();
  if (!listed) return;
  std::vector<platform::TopLevelWindow> taken;
  std::uint64_t sum = 0;
  for (platform::TopLevelWindow& window : *listed) {
    if (taken.size() == kMaximumWindows) break;
    if (window.title.empty() && !EmptyNames) continue;
    if (WhatDoFind == TWindowFilter::id_VisOnly && !window.visible) continue;
    if (WhatDoFind == TWindowFilter::id_InvisOnly && window.visible) continue;
    sum += window.handle;
    taken.push_back(std::move(window));
  }
  // Windows that come and go between two refreshes rarely leave the same sum; the list is
  // rebuilt only when it changes, as the component always did.
  if (refreshed_ && sum == handleSum_) return;
  refreshed_ = true;
  handleSum_ = sum;
  windows_ = std::move(taken);
}

void TProcList::Refresh() {
  processes_.clear();
  platform::Result<std::vector<platform::ProcessEntry>> snapshot = source_();
  if (!snapshot) return;
  for (platform::ProcessEntry& process : *snapshot) {
    auto place = std::lower_bound(processes_.begin(), processes_.end(), process.name,
                                  [](const platform::ProcessEntry& entry, const std::string& name) {
                                    return entry.name < name;
                                  });
    // lower_bound stops at an equal name if there is one, so this finds duplicates. A snapshot of
    // b, a, b gives a, b, with the first b's entry kept.
    if (place != processes_.end() && place->name == process.name) continue;
    processes_.insert(place, std::move(process));
  }
}

} // namespace corvane::shell
