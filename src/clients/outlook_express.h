#pragma once

// Outlook Express and its successor Windows Mail share one client code; every operation
// picks the variant afresh from the Windows version it runs on, since an archive does
// not say which of the two made it.
//
// Outlook Express keeps one registry subtree and one mail store folder per identity, one
// address book for all identities and one stationery folder; its archives hold each
// identity's registry exports under the identity's name, its store under the identity's
// key name, and three manifests that say where the stores and the stationery lay.
// Windows Mail keeps everything in one folder tree and one registry key, stored as a
// numbered folder tree with one registry export.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::outlook_express {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// The identity list's one entry when the user has no identity key at all.
inline constexpr std::string_view kNoIdentity = "Idendities";

// The items by position, in the order every list of this client holds them. Windows
// Mail lists the first two only.
inline constexpr std::size_t kAccountsSettings = 1;
inline constexpr std::size_t kMailFolders = 2;
inline constexpr std::size_t kSignatures = 3;
inline constexpr std::size_t kMessageRules = 4;
inline constexpr std::size_t kAddressBook = 5;
inline constexpr std::size_t kStationery = 6;

} // namespace corvane::clients::outlook_express
