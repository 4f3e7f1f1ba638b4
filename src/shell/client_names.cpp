/*
 * Turns a client code into display text by reducing it to its family, looking that up in a fixed
 * table and appending the variant's version text.
 */
#include "shell/client_names.h"

#include <array>
#include <utility>

#include "clients/client_codes.h"
#include "shell/archive_naming.h"

namespace corvane::shell {

std::string ClientName(archive::ClientCode code, std::string_view windowsVersion) {
  using namespace clients;
  // The size must match the list: a larger one would leave trailing pairs of code 0 with an empty
  // name.
  static constexpr std::array<std::pair<archive::ClientCode, std::string_view>, 11> kNames{{
      {kOutlookExpress, "Outlook Express"},
      {kOutlook, "MS Outlook"},
      {kEudora, "Eudora"},
      {kIncrediMail, "IncrediMail"},
      {kPegasusMail, "PegasusMail"},
      {kTheBat, "The Bat"},
      {kPocoMail, "Poco Mail"},
      {kOpera, "Opera Mail"},
      {kNetscape, "Netscape Messenger"},
      {kInternetExplorer, "Internet Explorer Favorites"},
      {kThunderbird, "Thunderbird"},
  }};
  const archive::ClientCode family = FamilyOf(code);
  // Returns ahead of the table, so this name never carries a version text.
  if (family == kOutlookExpress && windowsVersion == kWindowsVista) return "Windows Mail";
  for (const auto& [known, name] : kNames) {
    if (known != family) continue;
    std::string text(name);
    // Asks with the full code, since the family no longer tells variants apart; an empty answer
    // adds no trailing space.
    if (const std::string_view version = VariantVersionText(code); !version.empty())
      text += " " + std::string(version);
    return text;
  }
  return {};
}

} // namespace corvane::shell
