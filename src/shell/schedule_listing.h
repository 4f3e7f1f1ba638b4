#pragma once

// A live client's identities and items as the schedule matches its stored ticks against
// them: each entry with its caption in the language in force, its id, and its caption in
// every language the program knows (the language files of the program folder and the
// built-in English). The schedule editor and the scheduled run both take their lists from
// here, so that a tick saved in one language is found in another.
//
// The client's listing is run once per language. Its id comes from one more listing in
// which every message key reads as itself: an entry the program words is then its message
// key, and an entry the client names (an account, a profile) its own name.

#include <vector>

#include "archive/backup_selection.h"
#include "settings/tick_matching.h"

namespace corvane::shell {

class ProgramContext;

struct ScheduleListing {
  std::vector<settings::ListedEntry> identities;
  std::vector<settings::ListedEntry> items;
  // Whether the items may be chosen one by one, as the client's listing answers.
  bool itemsSelectable = false;
};

ScheduleListing ListForSchedule(ProgramContext& context, archive::ClientCode code);

// The client's items as ListForSchedule gives them, but with the listing in the language
// in force run in a context of its own too: a restore reads what an archive's captions
// mean without changing what the client remembers for the next backup.
std::vector<settings::ListedEntry> ListItemsInEveryLanguage(ProgramContext& context,
                                                            archive::ClientCode code);

} // namespace corvane::shell
