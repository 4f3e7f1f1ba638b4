/*
 * Pairs stored ticks with listed entries, first come first served. MatchTicks tries three tests in
 * turn over two index lists that mirror each other, and a pair once made is never undone by a
 * later pass.
 */
#include "settings/tick_matching.h"

#include <algorithm>
#include <functional>

#include "platform/text.h"

namespace corvane::settings {
namespace {

bool SameName(std::string_view a, std::string_view b, NameRule rule) {
  return rule == NameRule::kNoCase ? platform::EqualsNoCase(a, b) : a == b;
}

} // namespace

void ListedEntry::AddCaption(const std::string& caption) {
  if (std::find(Captions.begin(), Captions.end(), caption) == Captions.end())
    Captions.push_back(caption);
}

TickMatch MatchTicks(const TickList& stored, const std::vector<ListedEntry>& listed,
                     NameRule rule) {
  TickMatch match;
  // Every slot starts without a value, so an unmatched entry stays distinct from one matched to
  // position 0.
  match.storedOfListed.resize(listed.size());
  match.listedOfStored.resize(stored.size());

  // One pass per way of finding, each over the pairs still free, so that an id always
  // wins over a caption and the language in force over the others.
  using Finds = std::function<bool(const TickedName&, const ListedEntry&)>;
  const Finds byId = [&](const TickedName& tick, const ListedEntry& entry) {
    // Two empty ids would compare equal and join unrelated names, so a tick without an id is left
    // to the caption passes.
    return !tick.Id.empty() && SameName(tick.Id, entry.Id, rule);
  };
  const Finds byCaption = [&](const TickedName& tick, const ListedEntry& entry) {
    return SameName(tick.Caption, entry.Caption, rule);
  };
  const Finds byAnyLanguage = [&](const TickedName& tick, const ListedEntry& entry) {
    return std::any_of(
        entry.Captions.begin(), entry.Captions.end(),
        [&](const std::string& caption) { return SameName(tick.Caption, caption, rule); });
  };
  for (const Finds& finds : {byId, byCaption, byAnyLanguage}) {
    for (std::size_t e = 0; e < listed.size(); ++e) {
      if (match.storedOfListed[e]) continue;
      for (std::size_t s = 0; s < stored.size(); ++s) {
        if (match.listedOfStored[s] || !finds(stored[s], listed[e])) continue;
        // Both directions are set together, which keeps the pairing one to one. With two equal
        // ticks the entry takes the first, and the second stays free for a later entry.
        match.storedOfListed[e] = s;
        match.listedOfStored[s] = e;
        break;
      }
    }
  }
  return match;
}

} // namespace corvane::settings
