#pragma once

// How the ticks that a schedule stored find the entries that a client lists now. The
// stored ticks are named by the captions of the language in force when they were saved,
// and the program's older versions stored nothing else; a caption changes with the
// language, and a client's list may gain or lose entries from one version to the next.
// A stored tick therefore finds its entry by what the entry stands for (the id stored
// beside the ticks) first, then by the entry's caption in the language in force, and then
// by its caption in any language the program knows. Each stored tick belongs to at most
// one listed entry and each listed entry to at most one stored tick.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "settings/tick_list.h"

namespace corvane::settings {

// One entry of a client's identity or item list as the schedule matches against it.
struct ListedEntry {
  // As the language in force words it.
  std::string Caption;
  // What the entry stands for in every language: the message key of a caption that the
  // program's language files word, and the caption itself where the client gives it.
  std::string Id;
  // The entry's caption in every language the program knows, the one in force included.
  std::vector<std::string> Captions = {};

  // Adds a caption to Captions unless it is there already.
  void AddCaption(const std::string& caption);
};

// Identities compare without regard to case, items exactly.
enum class NameRule { kNoCase, kExact };

struct TickMatch {
  // By listed entry: the position in the stored list of its tick.
  std::vector<std::optional<std::size_t>> storedOfListed;
  // By stored tick: the position in the listed entries of the entry it belongs to.
  std::vector<std::optional<std::size_t>> listedOfStored;
};

TickMatch MatchTicks(const TickList& stored, const std::vector<ListedEntry>& listed, NameRule rule);

} // namespace corvane::settings
