#include "shell/scheduled_run.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "clients/catalogue.h"
#include "platform/text.h"
#include "settings/schedule.h"
#include "settings/settings_store.h"
#include "shell/backup_job.h"
#include "shell/program_context.h"

namespace corvane::shell {
namespace {

struct ScheduledClient {
  PlannedBackup plan;
  platform::RegistryKey key;
};

std::optional<archive::ClientCode> CodeOf(std::string_view name) {
  archive::ClientCode code = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), code);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return code;
}

// Flags are REG_DWORD values, true when not 0; anything else counts as false.
bool FlagOf(const platform::RegistryValue& value) {
  const std::optional<uint32_t> number = value.AsDword();
  return value.type == platform::ValueType::kDword && number && *number != 0;
}

bool SelectedFlag(const platform::RegistryKey& key, std::string_view name) {
  platform::Result<std::optional<platform::RegistryValue>> value = key.ReadValue(name);
  if (!value || !*value) return false;
  return FlagOf(**value);
}

// The stored ticks of a subkey, in registry order: name and flag.
std::vector<std::pair<std::string, bool>> StoredTicks(const platform::RegistryKey& key) {
  std::vector<std::pair<std::string, bool>> ticks;
  platform::Result<std::vector<platform::NamedValue>> values = key.Values();
  if (!values) return ticks;
  for (const platform::NamedValue& value : *values)
    ticks.emplace_back(value.name, FlagOf(value.value));
  return ticks;
}

// Adapters know items by position. The hive keeps a key's values sorted by name, not in
// the order the schedule wrote them, so the stored ticks are put back into the order the
// client lists its items; stored names the client no longer lists follow in stored order.
std::vector<archive::selected> ItemsInListingOrder(std::vector<std::pair<std::string, bool>> stored,
                                                   const std::vector<std::string>& listed) {
  std::vector<archive::selected> items;
  for (const std::string& caption : listed) {
    const auto found = std::find_if(stored.begin(), stored.end(),
                                    [&](const auto& tick) { return tick.first == caption; });
    if (found == stored.end()) continue;
    items.push_back({found->second, found->first});
    stored.erase(found);
  }
  for (auto& [name, ticked] : stored)
    items.push_back({ticked, std::move(name)});
  return items;
}

} // namespace

bool RunScheduledBackups(ProgramContext& context) {
  const settings::Settings& settings = context.Settings();
  archive::ArchiveSession& session = context.Session();
  session.SetBackupPassword(settings.BackupUsePsw ? settings.StoredPassword : std::string());

  std::string folder = settings.AutoBackupDir;
  if (!context.Files().FolderExists(folder)) (void)context.Files().CreateFolder(folder);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  const std::string userPrefix = context.LogonUserPrefix();

  const platform::RegistryKey clientsKey =
      context.Registry()
          .Key(platform::RootKey::kCurrentUser, settings::SettingsStore::kKeyPath)
          .Subkey(settings::kScheduleClientsKey);
  std::vector<ScheduledClient> scheduled;
  if (platform::Result<std::vector<std::string>> names = clientsKey.SubkeyNames(); names) {
    for (const std::string& name : *names) {
      const platform::RegistryKey key = clientsKey.Subkey(name);
      if (!SelectedFlag(key, "Selected")) continue;
      scheduled.push_back({{CodeOf(name).value_or(0), {}}, key});
    }
  }
  // Two ticked versions of one client share a name stem; each archive then carries its
  // version, or the second would replace the first.
  std::vector<PlannedBackup> plan;
  for (const ScheduledClient& client : scheduled)
    plan.push_back(client.plan);
  NameVersionsApart(plan);

  const std::string wineNote = scheduled.empty() ? std::string() : WaitForWineBeforeBackup(context);
  bool allSucceeded = true;
  for (std::size_t i = 0; i < scheduled.size(); ++i) {
    const archive::ClientCode code = plan[i].code;
    archive::BackupSelection selection;
    selection.ClientCode = code;
    selection.ArchivePath =
        folder + userPrefix +
        DefaultArchiveName(code, context.WindowsVersion(), context.DateText(), plan[i].versionText);

    // An identity the client no longer has keeps its position, empty and unticked, so
    // that the positions after it keep their meaning.
    std::vector<std::string> liveIdentities;
    std::vector<std::string> liveItems;
    clients::ListLiveClient(context.Clients(), code, liveIdentities, liveItems);
    for (const auto& stored : StoredTicks(scheduled[i].key.Subkey("Identity"))) {
      const std::string& name = stored.first;
      const bool live = std::any_of(
          liveIdentities.begin(), liveIdentities.end(),
          [&](const std::string& caption) { return platform::EqualsNoCase(caption, name); });
      selection.Identities.push_back(live ? archive::selected{stored.second, name}
                                          : archive::selected{});
    }
    selection.Items = ItemsInListingOrder(StoredTicks(scheduled[i].key.Subkey("Items")), liveItems);

    if (context.Guard().GuardJob(code, JobKind::kBackup, context.WindowsVersion(),
                                 WineCheck::kLeaveToJob)) {
      allSucceeded = false;
      continue;
    }
    const clients::ClientVariant* variant = clients::FindVariant(code);
    if (variant == nullptr || variant->backup == nullptr) {
      // A family node ticked without a version runs nothing and prunes nothing.
      allSucceeded = false;
      continue;
    }
    const std::string archivePath = selection.ArchivePath;
    JobOutcome outcome =
        RunBackupJob(context, std::move(selection), PruneRuleOf(context), userPrefix);
    if (!wineNote.empty()) outcome.notes.push_back(wineNote);
    context.Diagnostics() << outcome.statusLine << " " << archivePath << "\n";
    for (const std::string& note : outcome.notes)
      context.Diagnostics() << note << "\n";
    if (outcome.IsError()) allSucceeded = false;
  }

  context.Prompts().ShowMessage({kScheduledRunCompleted, std::string(kApplicationTitle),
                                 platform::MessageButtons::kOk,
                                 platform::MessageIcon::kInformation});
  if (!context.Prompts().CanAskUser()) context.Diagnostics() << kScheduledRunCompleted << "\n";
  return allSucceeded;
}

} // namespace corvane::shell
