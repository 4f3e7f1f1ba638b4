#include "shell/archive_item_places.h"

#include <algorithm>

#include "clients/item_captions.h"
#include "settings/tick_matching.h"
#include "shell/program_context.h"
#include "shell/schedule_listing.h"

namespace corvane::shell {

ArchiveItemPlaces PlaceArchiveItems(ProgramContext& context, archive::ClientCode code,
                                    const clients::ArchiveContents& listed) {
  // An item is placed by any caption of its English name's key, and by those of the key
  // the client's listing gives the same position: a client may word an item with the
  // caption of another (PocoMail 2 lists its filters as the personal store). A client that
  // lists no items here, or other ones than the archive item list has, lends no keys.
  const std::vector<std::string> ids = ListItemIds(context, code);
  const bool sameItems = ids.size() == listed.items.size();
  std::vector<settings::ListedEntry> entries;
  for (std::size_t p = 0; p < listed.items.size(); ++p) {
    settings::ListedEntry entry{
        .Caption = listed.items[p], .Id = listed.items[p], .Captions = {listed.items[p]}};
    if (p < listed.itemSpellings.size()) {
      for (const std::string& caption : listed.itemSpellings[p])
        entry.AddCaption(caption);
    }
    if (sameItems) {
      for (const std::string& caption : listed.captions.Captions(ids[p]))
        entry.AddCaption(caption);
    }
    entries.push_back(std::move(entry));
  }

  // A caption the manifest repeats stands for one item, not for a second one to find.
  settings::TickList captions;
  for (const std::string& caption : listed.manifestItems) {
    const bool repeated = std::any_of(captions.begin(), captions.end(),
                                      [&](const auto& tick) { return tick.Caption == caption; });
    if (!repeated) captions.push_back({caption, true});
  }
  const settings::TickMatch match =
      settings::MatchTicks(captions, entries, settings::NameRule::kExact);

  ArchiveItemPlaces places;
  for (std::size_t p = 0; p < entries.size(); ++p) {
    const bool present = p + 1 < listed.present.size() && listed.present[p + 1];
    places.held.push_back(present || match.storedOfListed[p].has_value());
  }
  for (std::size_t s = 0; s < captions.size(); ++s) {
    if (!match.listedOfStored[s]) places.notPlaced.push_back(captions[s].Caption);
  }
  return places;
}

} // namespace corvane::shell
