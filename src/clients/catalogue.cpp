#include "clients/catalogue.h"

#include <algorithm>
#include <array>

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/eudora.h"
#include "clients/favorites.h"
#include "clients/incredimail.h"
#include "clients/item_captions.h"
#include "clients/netscape.h"
#include "clients/opera.h"
#include "clients/outlook.h"
#include "clients/outlook_express.h"
#include "clients/pegasus_mail.h"
#include "clients/poco_mail.h"
#include "clients/the_bat.h"
#include "clients/thunderbird.h"
#include "platform/text.h"

namespace corvane::clients {
namespace {

// The count of 11 must change with the table: an extra row does not compile, and a missing one
// leaves a value-initialized entry that FindFamily still visits. "Favorites" and "Thunderbird"
// must keep this exact case, because ReadArchiveManifest picks their special handling with ==,
// although its mismatch check ignores case.
constexpr std::array<ClientFamily, 11> kFamilies{{
    {kOutlookExpress, "OutlookExpress", "outlook express", "outlook express", true},
    {kOutlook, "Outlook", "microsoft outlook", "microsoft outlook", false},
    {kEudora, "Eudora", "eudora", "eudora", true},
    {kIncrediMail, "IncrediMail", "incredimail", "incredimail", true},
    {kPegasusMail, "PegasusMail", "pegasus mail", "pegasus mail", false},
    {kTheBat, "TheBat", "the bat", "the bat!", true},
    {kPocoMail, "PocoMail", "poco", "poco", true},
    {kOpera, "Opera", "opera", "opera", true},
    {kNetscape, "Netscape", "netscape", "netscape", false},
    {kInternetExplorer, "Favorites", "", "", true},
    {kThunderbird, "Thunderbird", "thunderbird", "", true},
}};

// What exists for each variant. A client joins the program with its unit and one row
// here; a missing operation stays null.
// One row per line, by family and then variant.
// clang-format off
constexpr ClientVariant kVariants[] = {
    {kOutlookExpress, outlook_express::ListLive, true, outlook_express::Backup, outlook_express::Restore, outlook_express::RestoreToFolder},
    {kOutlook, outlook::ListLive, false, outlook::Backup, outlook::Restore, outlook::RestoreToFolder},
    {kEudora, eudora::ListLive, true, eudora::Backup, eudora::Restore, eudora::RestoreToFolder},
    {kIncrediMail, incredimail::ListLive, true, incredimail::Backup, incredimail::Restore, incredimail::RestoreToFolder},
    {kPegasusMail, pegasus_mail::ListLive, false, pegasus_mail::Backup, pegasus_mail::Restore, pegasus_mail::RestoreToFolder},
    {kTheBat, the_bat::ListLive, true, the_bat::Backup, the_bat::Restore, the_bat::RestoreToFolder},
    {kPocoMail2, poco_mail::ListLive2, true, poco_mail::Backup, poco_mail::Restore, poco_mail::RestoreToFolder},
    {kPocoMail3, poco_mail::ListLive3, true, poco_mail::Backup, poco_mail::Restore, poco_mail::RestoreToFolder},
    {kPocoMail4, nullptr, false, poco_mail::Backup, poco_mail::Restore, poco_mail::RestoreToFolder},
    {kPocoMail20, poco_mail::ListLive20, true, poco_mail::Backup, poco_mail::Restore, poco_mail::RestoreToFolder},
    {kOpera6, opera::ListLive6, true, opera::Backup6, opera::Restore6, opera::RestoreToFolder6},
    {kOpera7, opera::ListLiveProfile, false, opera::Backup7, opera::Restore7, opera::RestoreToFolder7},
    {kOpera9, opera::ListLiveProfile, false, opera::Backup9, opera::Restore9, opera::RestoreToFolder9},
    {kNetscape4, netscape4::ListLive, false, netscape4::Backup, netscape4::Restore, netscape4::RestoreToFolder},
    {kNetscape6, netscape6::ListLive, false, netscape6::Backup, netscape6::Restore, netscape6::RestoreToFolder},
    {kInternetExplorer, favorites::ListLive, true, favorites::Backup, favorites::Restore, favorites::RestoreToFolder},
    {kThunderbird, thunderbird::ListLive, true, thunderbird::Backup, thunderbird::Restore, thunderbird::RestoreToFolder, false},
};
// clang-format on

// The family name an archive's "EmailClient" value stands for: versions of a family
// count as the family.
std::string FamilyManifestName(std::string_view emailClient) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kVersions{{
      {"Opera7", "Opera"},
      {"Opera9", "Opera"},
      {"PocoMail2", "PocoMail"},
      {"PocoMail20", "PocoMail"},
      {"PocoMail3", "PocoMail"},
      {"PocoMail4", "PocoMail"},
      {"Netscape4", "Netscape"},
  }};
  // The whole value is compared, so "PocoMail20" is never caught by the "PocoMail2" row and the
  // order of rows does not matter. For example, "opera9" gives "Opera".
  for (const auto& [version, family] : kVersions) {
    if (platform::EqualsNoCase(emailClient, version)) return std::string(family);
  }
  // A name without a row, including an empty one, passes through unchanged and is left for the
  // caller's comparison to accept or reject.
  return std::string(emailClient);
}

// Extracts the archive's "infobak.ini" into the work folder in a cycle of its own and
// reads it; an archive without one reads as empty.
archive::ClientManifest FetchClientManifest(ClientContext& context, std::string_view archivePath) {
  const std::string path =
      archive::WorkFolderFile(context.session.WorkFolder(), archive::kClientManifestName);
  // What an earlier archive left there must not answer for this one.
  if (context.files.FileExists(path)) (void)context.files.DeleteFile(path);
  archive::ExtractFiles(context.session, archivePath, {std::string(archive::kClientManifestName)},
                        context.session.WorkFolder() + "\\");
  platform::Result<platform::IniFile> manifest = archive::OpenManifest(context.files, path);
  // A manifest that cannot be opened is not reported as an error here; ReadArchiveManifest then
  // sees an empty client name, which it treats as a mismatch.
  if (!manifest) return {};
  return archive::ReadClientManifest(*manifest);
}

// Which of the favorites' three items ("Favorites", "TypedUrl", "IESettings") an archive
// holds, by its entries. Its manifest names the items by the captions of the language the
// backup ran in, which never equal those names: read by name alone, no archive of the
// favorites would offer its typed addresses or settings for a restore.
std::vector<bool> FavoritesItemsHeld(ClientContext& context, std::string_view archivePath) {
  // Listing replaces what the session's ArchiveListing returns, so it has to come before the loop.
  // The slots follow the order of ArchiveItemList for kInternetExplorer: an archive with
  // "directory.ini" and "IESettings2.reg" but no "Tu.reg" gives true, false, true.
  context.session.ListArchive(archivePath);
  std::vector<bool> held(3, false);
  for (const std::string& entry : context.session.ArchiveListing()) {
    if (platform::EqualsNoCase(entry, "directory.ini")) held[0] = true;
    if (platform::EqualsNoCase(entry, "Tu.reg")) held[1] = true;
    if (platform::EqualsNoCase(entry, "IESettings1.reg") ||
        platform::EqualsNoCase(entry, "IESettings2.reg") ||
        platform::EqualsNoCase(entry, "IESettings3.reg"))
      held[2] = true;
  }
  return held;
}

} // namespace

std::span<const ClientFamily> Families() {
  return kFamilies;
}

// Expects a family code, so a variant's code has to go through FamilyOf first, as
// ListArchiveContents does. The pointer refers to the constant table: it stays valid for the whole
// run and is not to be freed.
const ClientFamily* FindFamily(ClientCode family) {
  for (const ClientFamily& entry : kFamilies) {
    if (entry.family == family) return &entry;
  }
  return nullptr;
}

std::span<const ClientVariant> Variants() {
  return kVariants;
}

// Null means the code has no row. A row that is found can still hold null operations, as
// kPocoMail4 does for listLive, so test the pointer to be called as well.
const ClientVariant* FindVariant(ClientCode code) {
  for (const ClientVariant& entry : kVariants) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

std::vector<std::string> ArchiveItemList(ClientCode family, std::string_view windowsVersion) {
  switch (family) {
  case kOutlookExpress:
    // Windows Mail keeps signatures, rules, contacts and stationery where the backup
    // does not reach them.
    if (windowsVersion == kWindowsVista) return {"Accounts Settings", "Mail Folders"};
    return {"Accounts Settings", "Mail Folders", "Signatures",
            "Message Rules",     "Address Book", "Stationery"};
  case kOutlook:
    return {"Accounts Settings", "Mail Folders", "Personal Store",
            "Message Rules",     "Address Book", "Signatures"};
  case kEudora:
    return {"Accounts Settings", "Mail Folders", "Filters", "Signatures", "Address Book"};
  case kIncrediMail:
    return {"Accounts Settings", "Mail Folders", "Message Rules", "Address Book", "Stationery"};
  case kPegasusMail:
    return {"Accounts Settings", "Mail Folders", "Signatures", "Address Book"};
  case kTheBat:
    return {"Accounts Settings", "Mail Folders", "Filters", "Address Book"};
  case kPocoMail:
    return {"Accounts Settings", "Mail Folders", "Filters",
            "Signatures",        "Address Book", "Scripts"};
  case kOpera:
    return {"Accounts Settings", "Mail Folders", "Filters", "Signatures", "Address Book"};
  case kNetscape:
    return {"Accounts Settings", "Mail Folders", "Filters", "Address Book"};
  case kInternetExplorer:
    return {"Favorites", "TypedUrl", "IESettings"};
  case kThunderbird:
    // The same two items as the live listing, so that an archive shows the captions it
    // was made with.
    return {"Settings", "Emails"};
  default:
    return {};
  }
}

bool ListLiveClient(ClientContext& context, ClientCode code, std::vector<std::string>& identities,
                    std::vector<std::string>& items) {
  const ClientVariant* variant = FindVariant(code);
  if (variant == nullptr || variant->listLive == nullptr) return false;
  const std::size_t first = items.size();
  variant->listLive(context, identities, items);
  for (std::size_t i = first; i < items.size(); ++i)
    items[i] = ItemCaption(context.messages, items[i]);
  return variant->itemsSelectable;
}

bool IdentitiesSelectable(ClientCode code) {
  const ClientVariant* variant = FindVariant(code);
  return variant == nullptr || variant->identitiesSelectable;
}

bool ListArchiveContents(ClientContext& context, ClientCode code, std::string_view archivePath,
                         ArchiveContents& contents) {
  const ClientFamily* family = FindFamily(FamilyOf(code));
  if (family == nullptr) {
    contents.mismatch = true;
    return false;
  }
  const std::size_t first = contents.items.size();
  for (std::string& item : ArchiveItemList(family->family, context.windowsVersion))
    contents.items.push_back(std::move(item));
  ReadArchiveManifest(context, archivePath, family->manifestName, contents);
  for (std::size_t i = first; i < contents.items.size(); ++i)
    contents.items[i] = ItemCaption(context.messages, contents.items[i]);
  return family->archiveItemsSelectable;
}

void ReadArchiveManifest(ClientContext& context, std::string_view archivePath,
                         std::string_view expectedName, ArchiveContents& contents) {
  const archive::ClientManifest manifest = FetchClientManifest(context, archivePath);
  contents.mismatch = false;
  contents.itemCount = 0;
  if (!platform::EqualsNoCase(FamilyManifestName(manifest.emailClient), expectedName)) {
    contents.mismatch = true;
    return;
  }
  for (const std::string& identity : manifest.identities)
    contents.identities.push_back(identity);
  contents.manifestItems = manifest.items;
  // Thunderbird's items all stand for the one tree, so any item means all are there.
  const bool allPresent = expectedName == "Thunderbird" && !manifest.items.empty();
  const std::vector<bool> favoritesHeld =
      expectedName == "Favorites" ? FavoritesItemsHeld(context, archivePath) : std::vector<bool>{};
  contents.present.assign(contents.items.size() + 1, false);
  contents.itemSpellings.clear();
  // A manifest holds the captions the backup showed, in the language it ran in.
  contents.captions = CaptionTable::Read(context.messages);
  for (const std::string& item : contents.items) {
    const auto position = static_cast<std::size_t>(contents.itemCount);
    ++contents.itemCount;
    std::vector<std::string> spellings = contents.captions.Spellings(item);
    const bool held = std::any_of(spellings.begin(), spellings.end(), [&](const std::string& name) {
      return manifest.HoldsItem(name);
    });
    contents.present[position + 1] =
        allPresent || held || (position < favoritesHeld.size() && favoritesHeld[position]);
    contents.itemSpellings.push_back(std::move(spellings));
  }
}

// Extracts and reads the manifest anew on each call, leaving that archive's copy in the work
// folder. The code is returned as the manifest gives it, without a check against either table, so
// a caller must still expect FindVariant to answer null for it.
ClientCode ArchiveClientCode(ClientContext& context, std::string_view archivePath) {
  return FetchClientManifest(context, archivePath).clientCode;
}

} // namespace corvane::clients
