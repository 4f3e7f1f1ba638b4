#include "clients/item_captions.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::clients {
namespace {

constexpr std::string_view kMissingText = "ERROR";

// The English names the clients and the archive item lists use, with their keys. The
// favorites' second and third items are known by short names in their archives;
// "Settings" and "Emails" are Thunderbird's, which stores them in every schedule and
// manifest made of it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kItemKeys = {{
    {"Accounts Settings", "Message58"},
    {"Mail Folders", "Message59"},
    {"Personal Store", "Message60"},
    {"Message Rules", "Message61"},
    {"Address Book", "Message62"},
    {"Signatures", "Message63"},
    {"Filters", "Message66"},
    {"Scripts", "Message67"},
    {"Favorites", "Message68"},
    {"Typed Addresses", "MessageIETU"},
    {"TypedUrl", "MessageIETU"},
    {"Internet Explorer Settings", "MessageIESettings"},
    {"IESettings", "MessageIESettings"},
    {"Stationery", "MessageStationery"},
    {"Settings", "MessageSettings"},
    {"Emails", "MessageEmails"},
}};

// The item keys, and the two that name a client's only identity ("Main Identity",
// "Default User").
constexpr std::array<std::string_view, 16> kListingKeys = {
    "Message57",         "Message58",         "Message59",       "Message60",
    "Message61",         "Message62",         "Message63",       "Message65",
    "Message66",         "Message67",         "Message68",       "MessageIETU",
    "MessageIESettings", "MessageStationery", "MessageSettings", "MessageEmails",
};

void AddOnce(std::vector<std::string>& texts, std::string text) {
  if (text.empty() || text == kMissingText) return;
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
}

} // namespace

std::string_view ItemCaptionKey(std::string_view englishName) {
  for (const auto& [name, key] : kItemKeys) {
    if (name == englishName) return key;
  }
  return {};
}

std::string ItemCaption(const archive::MessageSource& messages, std::string_view englishName) {
  const std::string_view key = ItemCaptionKey(englishName);
  if (key.empty()) return std::string(englishName);
  std::string text = messages.Text(key);
  // A language without the key would show "ERROR" in place of a caption that is known.
  if (text.empty() || text == kMissingText) return std::string(englishName);
  return text;
}

std::span<const std::string_view> ListingCaptionKeys() {
  return kListingKeys;
}

CaptionTable CaptionTable::Read(const archive::MessageSource& messages) {
  CaptionTable table;
  for (const std::string_view key : kListingKeys) {
    std::vector<std::string>& captions = table.captions_[std::string(key)];
    for (std::string& text : messages.TextsInEveryLanguage(key))
      AddOnce(captions, std::move(text));
  }
  return table;
}

std::span<const std::string> CaptionTable::Captions(std::string_view key) const {
  const auto found = captions_.find(key);
  if (found == captions_.end()) return {};
  return found->second;
}

std::vector<std::string> CaptionTable::Spellings(std::string_view englishName) const {
  std::vector<std::string> spellings{std::string(englishName)};
  for (const std::string& caption : Captions(ItemCaptionKey(englishName)))
    AddOnce(spellings, caption);
  return spellings;
}

} // namespace corvane::clients
