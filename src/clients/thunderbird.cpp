#include "clients/thunderbird.h"

#include <algorithm>

#include "clients/adapter_steps.h"
#include "platform/ini_document.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients::thunderbird {
namespace {

constexpr std::string_view kSubfolder = "Thunderbird";
constexpr std::size_t kWholeTree = 1;
constexpr std::string_view kProfilesFile = "profiles.ini";
constexpr std::string_view kProfileSection = "Profile";

// "Profile0", "Profile1", …; profiles.ini also holds "General" and "Install…" sections.
bool IsProfileSection(std::string_view section) {
  if (section.size() <= kProfileSection.size() ||
      !platform::EqualsNoCase(section.substr(0, kProfileSection.size()), kProfileSection))
    return false;
  const std::string_view number = section.substr(kProfileSection.size());
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string DataFolder(const ClientContext& context) {
  // The value itself, without a default: a user without it has no Thunderbird data, and
  // the search then finds nothing.
  platform::Result<std::optional<std::string>> appData =
      context.registry
          .Key(platform::RootKey::kCurrentUser,
               "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")
          .ReadString("Appdata");
  const std::string root = appData.ok() && *appData ? **appData : std::string();
  return root + "\\" + std::string(kSubfolder);
}

// The identities are the profiles that profiles.ini names, in its order. The backup
// takes the whole data folder whichever are ticked, so the list only shows what it holds;
// a data folder without profiles lists none, and then has nothing worth backing up.
void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  const platform::Result<std::string> profiles =
      context.files.ReadFile(DataFolder(context) + "\\" + std::string(kProfilesFile));
  if (profiles) {
    const platform::IniDocument ini(*profiles);
    for (const std::string& section : ini.ReadSections()) {
      if (!IsProfileSection(section)) continue;
      std::string name = ini.ReadString(section, "Name", "");
      if (name.empty()) name = ini.ReadString(section, "Path", "");
      if (!name.empty()) identities.push_back(std::move(name));
    }
  }
  // The same two items as an archive of it lists, in the language's words.
  items.emplace_back("Settings");
  items.emplace_back("Emails");
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  // Every profile goes into the archive whichever were ticked (or stored ticked by an
  // older schedule), and the manifest says so: a restore then lists all of them.
  std::vector<std::string> profiles;
  std::vector<std::string> items;
  ListLive(context, profiles, items);
  selection.Identities.clear();
  for (std::string& profile : profiles)
    selection.Identities.push_back({true, std::move(profile)});
  BeginBackup(context, selection);
  if (selection.ItemTicked(kWholeTree)) {
    selection.GroupCount = 0;
    selection.GroupStart = 0;
    BackupFolderTree(context, selection, DataFolder(context), "*.*", "*",
                     selection.Items[kWholeTree - 1].Caption);
  }
  return FinishBackup(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  if (selection.ItemTicked(kWholeTree)) {
    selection.ClientFolder = RestoreFolder(context, DataFolder(context), kSubfolder);
    const std::vector<std::string> folders = FetchFolderTree(context, selection.ArchivePath);
    context.wizard.SetRestoreBar(30);
    ExtractFolderTreeBelow(context, selection.ArchivePath, folders, selection.ClientFolder);
  }
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

// The tree goes below the chosen folder as it lay below the data folder, whichever
// items are ticked, so that the profiles can be imported from there by hand.
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  RestoreFolderTree(context, selection.ArchivePath, selection.TargetFolder);
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::thunderbird
