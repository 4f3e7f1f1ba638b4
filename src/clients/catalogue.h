#pragma once

// The catalogue of the clients the program serves: the families with their names and
// archive item lists, the variants with the operations that exist for each, and the
// questions asked of an archive before it is restored (which client made it, which
// identities and items it holds).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clients/adapter.h"
#include "clients/client_codes.h"
#include "clients/item_captions.h"

namespace corvane::clients {

struct ClientFamily {
  ClientCode family = 0;
  // The "EmailClient" name an archive of the family carries, versions aside.
  std::string_view manifestName;
  // What the subkeys of the mail-clients key are searched for; empty: no check.
  std::string_view installedKeyword;
  // What the default value of the mail-clients key must equal; empty: never default.
  std::string_view defaultClientText;
  // Whether a restore may offer the archive's items one by one.
  bool archiveItemsSelectable = true;
};

// Families 1 to 11 in order.
std::span<const ClientFamily> Families();
const ClientFamily* FindFamily(ClientCode family);

// The variants with their operations, in code order: the matrix of what exists.
std::span<const ClientVariant> Variants();
// nullptr for a code without a row.
const ClientVariant* FindVariant(ClientCode code);

// The items a restore offers for a family, in the order restore adapters count them.
std::vector<std::string> ArchiveItemList(ClientCode family, std::string_view windowsVersion);

// Whether a variant's identities may be ticked one by one (Thunderbird's profiles are all
// in every backup of it, so its list only shows them).
bool IdentitiesSelectable(ClientCode code);

// Calls the variant's listing adapter; returns whether its items may be chosen one by
// one. A code without a listing leaves the lists alone and answers false.
bool ListLiveClient(ClientContext& context, ClientCode code, std::vector<std::string>& identities,
                    std::vector<std::string>& items);

// What a restore is offered from an archive.
struct ArchiveContents {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  // By item position (from 1, [0] unused): the item is in the archive.
  std::vector<bool> present = std::vector<bool>(1, false);
  int itemCount = 0;
  // The captions of the archive's own manifest ("Items"), as its backup wrote them in the
  // language then in force; the presence flags above only compare them with `items`.
  std::vector<std::string> manifestItems = {};
  // By item position (from 0): every caption under which a manifest may hold the item,
  // in any language the program knows (CaptionTable::Spellings of its English name).
  std::vector<std::vector<std::string>> itemSpellings = {};
  // The captions of every language as they were read for the spellings, for whoever
  // places the manifest's captions further.
  CaptionTable captions = {};
  // The archive was made for another client (or is no archive of the program).
  bool mismatch = false;
};

// Appends the item list of the code's family (variant codes count as their family) and
// reads the archive's manifest against the family's name. Answers whether items may be
// chosen; an unknown code sets the mismatch flag and answers false.
bool ListArchiveContents(ClientContext& context, ClientCode code, std::string_view archivePath,
                         ArchiveContents& contents);

// Fetches "infobak.ini" in a reading cycle of its own and checks that it names the
// family of expectedName; then appends its identities and marks which of the listed
// items it holds.
void ReadArchiveManifest(ClientContext& context, std::string_view archivePath,
                         std::string_view expectedName, ArchiveContents& contents);

// The client variant an archive was made for; 0 when it names none (or has no manifest).
ClientCode ArchiveClientCode(ClientContext& context, std::string_view archivePath);

} // namespace corvane::clients
