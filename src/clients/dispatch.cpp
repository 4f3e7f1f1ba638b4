#include "clients/dispatch.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "archive/manifests.h"
#include "clients/catalogue.h"
#include "platform/text.h"

namespace corvane::clients {
namespace {

// The dispatcher has no fallback from a variant to its family: a variant without an
// adapter for the direction does nothing.
bool Dispatch(ClientContext& context, archive::BackupSelection& selection,
              ArchiveAdapter ClientVariant::*direction) {
  const ClientVariant* variant = FindVariant(selection.ClientCode);
  if (variant == nullptr || variant->*direction == nullptr) return false;
  return (variant->*direction)(context, selection);
}

constexpr std::string_view kOutlookExpressName = "Outlook Express";
constexpr std::string_view kWindowsMailName = "Windows Mail";

// The manifests of the family's archives: what a restore reads to find the data, not
// data of the user's.
constexpr std::array<std::string_view, 4> kFamilyManifests{
    archive::kClientManifestName, archive::kDirectoryManifestName, "others.ini", "stationery.ini"};
// Only Windows Mail keeps its store as a folder tree with a tree manifest, and exports
// its settings under this name; only Outlook Express records its stationery folder.
constexpr std::array<std::string_view, 2> kWindowsMailMarks{archive::kDirectoryManifestName,
                                                            "WMSettings.reg"};
constexpr std::string_view kOutlookExpressMark = "stationery.ini";

bool Holds(const std::vector<std::string>& listing, std::string_view name) {
  return std::any_of(listing.begin(), listing.end(), [name](const std::string& entry) {
    return platform::EqualsNoCase(entry, name);
  });
}

bool IsManifest(std::string_view entry) {
  return std::any_of(
      kFamilyManifests.begin(), kFamilyManifests.end(),
      [entry](std::string_view name) { return platform::EqualsNoCase(entry, name); });
}

} // namespace

std::optional<VariantMismatch> DirectRestoreMismatch(ClientContext& context,
                                                     const archive::BackupSelection& selection) {
  if (FamilyOf(selection.ClientCode) != kOutlookExpress) return std::nullopt;
  context.session.ListArchive(selection.ArchivePath);
  // An archive that cannot be listed fails the restore itself, with its own error.
  if (context.session.ErrorOccurred()) return std::nullopt;
  const std::vector<std::string>& listing = context.session.ArchiveListing();
  if (std::all_of(listing.begin(), listing.end(), IsManifest)) return std::nullopt;

  const bool madeByWindowsMail =
      std::any_of(kWindowsMailMarks.begin(), kWindowsMailMarks.end(),
                  [&](std::string_view mark) { return Holds(listing, mark); });
  const bool madeByOutlookExpress = Holds(listing, kOutlookExpressMark);
  if (madeByWindowsMail == madeByOutlookExpress) return std::nullopt;
  const bool restoredByWindowsMail = context.windowsVersion == kWindowsVista;
  if (madeByWindowsMail == restoredByWindowsMail) return std::nullopt;
  if (madeByWindowsMail)
    return VariantMismatch{std::string(kWindowsMailName), std::string(kOutlookExpressName)};
  return VariantMismatch{std::string(kOutlookExpressName), std::string(kWindowsMailName)};
}

bool BackupClient(ClientContext& context, archive::BackupSelection selection) {
  return Dispatch(context, selection, &ClientVariant::backup);
}

bool RestoreClient(ClientContext& context, archive::BackupSelection selection) {
  return Dispatch(context, selection, &ClientVariant::restore);
}

bool RestoreClientToFolder(ClientContext& context, archive::BackupSelection selection) {
  return Dispatch(context, selection, &ClientVariant::restoreToFolder);
}

} // namespace corvane::clients
