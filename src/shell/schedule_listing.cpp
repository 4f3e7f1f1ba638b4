#include "shell/schedule_listing.h"

#include <string>
#include <string_view>
#include <utility>

#include "archive/message_source.h"
#include "clients/catalogue.h"
#include "clients/item_captions.h"
#include "shell/program_context.h"

namespace corvane::shell {
namespace {

// Every key reads as itself: what a listing then gives is the same in every language.
class KeyNames final : public archive::MessageSource {
public:
  std::string Text(std::string_view key) const override { return std::string(key); }
};

struct Lists {
  std::vector<std::string> identities;
  std::vector<std::string> items;
};

// The client's lists in which each entry reads as what it stands for: the message key of
// an entry the program words, and its own name where the client gives one. The listing
// runs in a context of its own with nothing remembered, so that what it finds does not
// replace what the client remembers from the listing in the language in force.
Lists ListIds(const clients::ClientContext& live, archive::ClientCode code) {
  const KeyNames keys;
  clients::ClientContext other{.session = live.session,
                               .registry = live.registry,
                               .files = live.files,
                               .shellFolders = live.shellFolders,
                               .folderSearch = live.folderSearch,
                               .registryExporter = live.registryExporter,
                               .messages = keys,
                               .wizard = live.wizard,
                               .windowsVersion = live.windowsVersion};
  Lists lists;
  clients::ListLiveClient(other, code, lists.identities, lists.items);
  return lists;
}

// The entries of one list: ids by position, as long as the listing of ids has the same
// length (a client whose list changed between the two listings keeps only its captions in
// force), and each id's captions in every language.
std::vector<settings::ListedEntry> EntriesOf(std::vector<std::string> captions,
                                             const std::vector<std::string>& ids,
                                             const clients::CaptionTable& table) {
  std::vector<settings::ListedEntry> entries;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    settings::ListedEntry entry;
    entry.Id = ids.size() == captions.size() ? ids[i] : captions[i];
    entry.Captions.push_back(captions[i]);
    for (const std::string& caption : table.Captions(entry.Id))
      entry.AddCaption(caption);
    entry.Caption = std::move(captions[i]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

} // namespace

ScheduleListing ListForSchedule(ProgramContext& context, archive::ClientCode code) {
  Lists inForce;
  ScheduleListing listing;
  listing.itemsSelectable =
      clients::ListLiveClient(context.Clients(), code, inForce.identities, inForce.items);
  const Lists ids = ListIds(context.Clients(), code);
  const clients::CaptionTable table = clients::CaptionTable::Read(context.Clients().messages);
  listing.identities = EntriesOf(std::move(inForce.identities), ids.identities, table);
  listing.items = EntriesOf(std::move(inForce.items), ids.items, table);
  return listing;
}

std::vector<std::string> ListItemIds(ProgramContext& context, archive::ClientCode code) {
  return ListIds(context.Clients(), code).items;
}

} // namespace corvane::shell
