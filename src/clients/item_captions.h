#pragma once

// The captions of the items that the clients list, in the language in force. The clients
// and the archive item lists name their items in English ("Accounts Settings"), and the
// manifests of older backups hold those names; a window shows each item under the text of
// its message key instead, the same caption at backup and at restore, and an archive is
// recognised by any spelling a language has for it.

#include <string>
#include <string_view>
#include <vector>

#include "archive/message_source.h"

namespace corvane::clients {

// The caption of an item named in English; a name without a message key, or a key the
// language lacks, keeps the English name.
std::string ItemCaption(const archive::MessageSource& messages, std::string_view englishName);

// Every caption under which a manifest may hold the item: the English name and the texts
// of its key in every language.
std::vector<std::string> ItemSpellings(const archive::MessageSource& messages,
                                       std::string_view englishName);

// The message key of an item named in English; empty when it has none.
std::string_view ItemCaptionKey(std::string_view englishName);

} // namespace corvane::clients
