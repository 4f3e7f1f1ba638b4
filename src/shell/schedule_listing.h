#pragma once

// A live client's identities and items as the schedule matches its stored ticks against
// them: each entry with its caption in the language in force, its id, and its caption in
// every language the program knows (the language files it offers and the built-in
// English). The schedule editor and the scheduled run both take their lists from here, so
// that a tick saved in one language is found in another.
//
// The client is listed twice: once in the language in force, and once in a context in
// which every message key reads as itself, which gives each entry its id: an entry the
// program words is then its message key, and an entry the client names (an account, a
// profile) its own name. The captions of a key in the other languages come from a
// CaptionTable, so a listing costs the same however many languages there are.

#include <string>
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

// The ids of the client's items by position, from a listing of their own that leaves
// what the client remembers for the next backup alone.
std::vector<std::string> ListItemIds(ProgramContext& context, archive::ClientCode code);

} // namespace corvane::shell
