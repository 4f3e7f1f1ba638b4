#pragma once

// The ticks of a client's identities and items as the settings keep them: a subkey
// ("Identity" or "Items") with one flag per entry, named after the entry's caption, in
// the order they were written. The last client of the Backup tab and each client of the
// schedule keep their choice this way.
//
// A caption is worded by the language in force when the ticks were written, so the
// schedule also keeps what each entry stands for whatever the language (its id) in a
// second subkey beside the flags: one string per entry, named after the same caption.
// The flags stay as they always were, so that older versions of the program still read
// and write them; the ids only tell which entry a caption meant.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"
#include "settings/setting_values.h"

namespace corvane::settings {

struct TickedName {
  std::string Caption;
  bool Ticked = false;
  // What the entry stands for in every language (see ListedEntry); empty when unknown.
  std::string Id = {};

  bool operator==(const TickedName&) const = default;
};

using TickList = std::vector<TickedName>;

// The flags of `key` in the registry's order; a missing key gives an empty list. A value
// that is not a flag is reported and counts as not ticked, so that positions keep their
// meaning.
TickList ReadTicks(const platform::RegistryKey& key, LoadReport& report);

// Replaces `key` with one flag per entry. Run it inside a batch, so that the old list is
// never gone without the new one.
platform::Status WriteTicks(const platform::RegistryKey& key, const TickList& ticks);

// Gives each tick the id that `key` stores under its caption; a tick without one keeps an
// empty id. A missing key or a value that is no string gives no id.
void ReadTickIds(const platform::RegistryKey& key, TickList& ticks);

// Replaces `key` with one string per tick that has an id. Run it inside a batch, beside
// WriteTicks of the same list.
platform::Status WriteTickIds(const platform::RegistryKey& key, const TickList& ticks);

// The tick stored for a listed caption: identities match without regard to case, items
// exactly. Nothing when no stored name matches.
std::optional<bool> FindTickNoCase(const TickList& ticks, std::string_view caption);
std::optional<bool> FindTickExact(const TickList& ticks, std::string_view caption);

} // namespace corvane::settings
