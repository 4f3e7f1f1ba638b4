#pragma once

// The captions of the items that the clients list, in the language in force. The clients
// and the archive item lists name their items in English ("Accounts Settings"), and the
// manifests of older backups hold those names; a window shows each item under the text of
// its message key instead, the same caption at backup and at restore, and an archive or a
// schedule is recognised by any caption a language has for it.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/message_source.h"

namespace corvane::clients {

// The caption of an item named in English; a name without a message key, or a key the
// language lacks, keeps the English name.
std::string ItemCaption(const archive::MessageSource& messages, std::string_view englishName);

// The message key of an item named in English; empty when it has none.
std::string_view ItemCaptionKey(std::string_view englishName);

// Every message key whose text a client's listing shows as an identity or an item.
std::span<const std::string_view> ListingCaptionKeys();

// Every caption each listing key has in the languages at hand: the language in force,
// every language file and the built-in English. It is read once, and then tells what a
// caption written in any language stands for without listing the client once per
// language or reading the language files once per caption.
class CaptionTable {
public:
  CaptionTable() = default;
  // Reads the keys of ListingCaptionKeys in every language messages knows.
  static CaptionTable Read(const archive::MessageSource& messages);

  // The captions of a listing key in every language, the language in force first, each
  // once; none for a text that is no listing key (an account's own name).
  std::span<const std::string> Captions(std::string_view key) const;

  // Every caption under which a manifest may hold the item named in English: that name
  // and the captions of its key.
  std::vector<std::string> Spellings(std::string_view englishName) const;

private:
  std::map<std::string, std::vector<std::string>, std::less<>> captions_;
};

} // namespace corvane::clients
