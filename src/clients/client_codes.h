#pragma once

// The numbers the program names clients by. The user interface, the installed-client
// check and the archive lists work with families (one per client); backups, restores
// and live listings work with variants, which split the families that several client
// versions share. Families 1 to 6, 10 and 11 are their own variant.

#include <string_view>

#include "archive/backup_selection.h"

namespace corvane::clients {

using archive::ClientCode;

// Families.
inline constexpr ClientCode kOutlookExpress = 1;
inline constexpr ClientCode kOutlook = 2;
inline constexpr ClientCode kEudora = 3;
inline constexpr ClientCode kIncrediMail = 4;
inline constexpr ClientCode kPegasusMail = 5;
inline constexpr ClientCode kTheBat = 6;
inline constexpr ClientCode kPocoMail = 7;
inline constexpr ClientCode kOpera = 8;
inline constexpr ClientCode kNetscape = 9;
inline constexpr ClientCode kInternetExplorer = 10;
inline constexpr ClientCode kThunderbird = 11;

// Variants of the families with versions.
inline constexpr ClientCode kPocoMail2 = 72;
inline constexpr ClientCode kPocoMail3 = 73;
inline constexpr ClientCode kPocoMail4 = 74;
inline constexpr ClientCode kPocoMail20 = 720;
inline constexpr ClientCode kOpera6 = 86;
inline constexpr ClientCode kOpera7 = 87;
inline constexpr ClientCode kOpera9 = 88;
inline constexpr ClientCode kNetscape4 = 94;
inline constexpr ClientCode kNetscape6 = 967;

// The family a family or variant code belongs to; 0 for a code of no client.
ClientCode FamilyOf(ClientCode code);

// The answer of WindowsVersionName that changes what the program offers.
inline constexpr std::string_view kWindowsVista = "OsWinVista";

} // namespace corvane::clients
