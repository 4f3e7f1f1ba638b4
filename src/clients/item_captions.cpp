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

std::vector<std::string> ItemSpellings(const archive::MessageSource& messages,
                                       std::string_view englishName) {
  std::vector<std::string> spellings{std::string(englishName)};
  const std::string_view key = ItemCaptionKey(englishName);
  if (key.empty()) return spellings;
  for (std::string& text : messages.TextsInEveryLanguage(key)) {
    if (text.empty() || text == kMissingText) continue;
    if (std::find(spellings.begin(), spellings.end(), text) == spellings.end())
      spellings.push_back(std::move(text));
  }
  return spellings;
}

} // namespace corvane::clients
