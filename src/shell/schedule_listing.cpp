#include "shell/schedule_listing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "archive/message_source.h"
#include "clients/catalogue.h"
#include "platform/ini_document.h"
#include "platform/ini_file.h"
#include "shell/builtin_english.h"
#include "shell/language_files.h"
#include "shell/program_context.h"

namespace corvane::shell {
namespace {

constexpr std::string_view kMissingText = "ERROR";

// Every key reads as itself: what a listing then gives is the same in every language.
class KeyNames final : public archive::MessageSource {
public:
  std::string Text(std::string_view key) const override { return std::string(key); }
};

// The messages of one language, read from a file or from the built-in text, as the
// language files give them to the rest of the program.
template <class Ini> class LanguageMessages final : public archive::MessageSource {
public:
  explicit LanguageMessages(Ini ini) : ini_(std::move(ini)) {}
  std::string Text(std::string_view key) const override {
    return SplitMessageLines(ini_.ReadString("Messages", key, kMissingText));
  }

private:
  Ini ini_;
};

struct Lists {
  std::vector<std::string> identities;
  std::vector<std::string> items;
};

// The client's lists with another language's texts. The listing runs in a context of its
// own with nothing remembered, so that what it finds does not replace what the client
// remembers from the listing in the language in force.
Lists ListWith(const clients::ClientContext& live, const archive::MessageSource& messages,
               archive::ClientCode code) {
  clients::ClientContext other{.session = live.session,
                               .registry = live.registry,
                               .files = live.files,
                               .shellFolders = live.shellFolders,
                               .folderSearch = live.folderSearch,
                               .registryExporter = live.registryExporter,
                               .messages = messages,
                               .wizard = live.wizard,
                               .windowsVersion = live.windowsVersion};
  Lists lists;
  clients::ListLiveClient(other, code, lists.identities, lists.items);
  return lists;
}

// The entries of one list: ids and captions of the other languages by position, as long
// as the other listing has the same length (a client whose list changed between two
// listings keeps only its captions in force).
std::vector<settings::ListedEntry> EntriesOf(std::vector<std::string> captions,
                                             const std::vector<std::string>& ids,
                                             const std::vector<std::vector<std::string>>& others) {
  std::vector<settings::ListedEntry> entries;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    settings::ListedEntry entry;
    entry.Id = ids.size() == captions.size() ? ids[i] : captions[i];
    entry.Captions.push_back(captions[i]);
    for (const std::vector<std::string>& other : others) {
      if (other.size() != captions.size() || other[i] == kMissingText) continue;
      if (std::find(entry.Captions.begin(), entry.Captions.end(), other[i]) == entry.Captions.end())
        entry.Captions.push_back(other[i]);
    }
    entry.Caption = std::move(captions[i]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The entries of a listing already made in the language in force, with their ids and
// their captions in every other language.
ScheduleListing InEveryLanguage(ProgramContext& context, archive::ClientCode code, Lists inForce,
                                bool itemsSelectable) {
  const clients::ClientContext& live = context.Clients();
  std::vector<Lists> languages;
  languages.push_back(
      ListWith(live, LanguageMessages(platform::IniDocument(BuiltInEnglishText())), code));
  // Every language file the program offers: the installed data folder's and the user's
  // own, not the folder the program runs from.
  for (const std::filesystem::path& file : context.Languages().LanguageFilePaths())
    languages.push_back(ListWith(live, LanguageMessages(platform::IniFile(file)), code));
  std::vector<std::vector<std::string>> identities;
  std::vector<std::vector<std::string>> items;
  for (Lists& language : languages) {
    identities.push_back(std::move(language.identities));
    items.push_back(std::move(language.items));
  }
  const Lists ids = ListWith(live, KeyNames(), code);
  ScheduleListing listing;
  listing.identities = EntriesOf(std::move(inForce.identities), ids.identities, identities);
  listing.items = EntriesOf(std::move(inForce.items), ids.items, items);
  listing.itemsSelectable = itemsSelectable;
  return listing;
}

} // namespace

ScheduleListing ListForSchedule(ProgramContext& context, archive::ClientCode code) {
  Lists inForce;
  const bool itemsSelectable =
      clients::ListLiveClient(context.Clients(), code, inForce.identities, inForce.items);
  return InEveryLanguage(context, code, std::move(inForce), itemsSelectable);
}

std::vector<settings::ListedEntry> ListItemsInEveryLanguage(ProgramContext& context,
                                                            archive::ClientCode code) {
  const clients::ClientContext& live = context.Clients();
  Lists inForce = ListWith(live, live.messages, code);
  return InEveryLanguage(context, code, std::move(inForce), false).items;
}

} // namespace corvane::shell
