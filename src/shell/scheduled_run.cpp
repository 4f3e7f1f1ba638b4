#include "shell/scheduled_run.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "archive/manifests.h"
#include "clients/catalogue.h"
#include "platform/text.h"
#include "settings/schedule.h"
#include "settings/settings_store.h"
#include "shell/backup_job.h"
#include "shell/program_context.h"
#include "shell/schedule_listing.h"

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

// What the schedule asks of one client, put against what the client lists now.
struct ScheduledChoice {
  std::vector<archive::selected> identities;
  std::vector<archive::selected> items;
  // Ticked in the schedule, but matching nothing the client lists: by stored caption.
  std::vector<std::string> identitiesNotListed;
  std::vector<std::string> itemsNotListed;

  bool AnyItemTicked() const {
    return std::any_of(items.begin(), items.end(), [](const auto& item) { return item.Ticked; });
  }
};

// Identities keep the positions of the stored names, as the schedule always passed them:
// one the client no longer has goes as an empty, unticked entry, so that the positions
// after it keep their meaning. A stored name equal to a listed one but for letter case
// goes as stored; one found through its id or another language goes as the client lists
// it now, since the adapters look identities up by the names they list.
//
// Items go in the order the client lists them, since adapters know items by position and
// the hive keeps a key's values sorted by name, not in the order the schedule wrote them.
// A listed item without a stored tick goes unticked at its place; a ticked one that
// matches no listed item is not replaced by another.
ScheduledChoice ChooseFromSchedule(const settings::ScheduleSelection& stored,
                                   const ScheduleListing& listing) {
  ScheduledChoice choice;
  const settings::TickMatch identities =
      settings::MatchTicks(stored.Identity, listing.identities, settings::NameRule::kNoCase);
  for (std::size_t s = 0; s < stored.Identity.size(); ++s) {
    const settings::TickedName& tick = stored.Identity[s];
    const std::optional<std::size_t> listed = identities.listedOfStored[s];
    if (!listed) {
      choice.identities.push_back({});
      if (tick.Ticked) choice.identitiesNotListed.push_back(tick.Caption);
      continue;
    }
    const std::string& caption = listing.identities[*listed].Caption;
    choice.identities.push_back(
        {tick.Ticked, platform::EqualsNoCase(tick.Caption, caption) ? tick.Caption : caption});
  }

  // An item list the user cannot change holds every item, as the schedule editor stores it.
  if (!listing.itemsSelectable) {
    for (const settings::ListedEntry& item : listing.items)
      choice.items.push_back({true, item.Caption});
    return choice;
  }
  const settings::TickMatch items =
      settings::MatchTicks(stored.Items, listing.items, settings::NameRule::kExact);
  for (std::size_t e = 0; e < listing.items.size(); ++e) {
    const std::optional<std::size_t> s = items.storedOfListed[e];
    choice.items.push_back({s && stored.Items[*s].Ticked, listing.items[e].Caption});
  }
  for (std::size_t s = 0; s < stored.Items.size(); ++s) {
    if (!items.listedOfStored[s] && stored.Items[s].Ticked)
      choice.itemsNotListed.push_back(stored.Items[s].Caption);
  }
  return choice;
}

// A backup that lacks items the schedule asked for has not done its job, however its
// archive came out.
void FailForItemsNotListed(ProgramContext& context, archive::ClientCode code,
                           const ScheduledChoice& choice, JobOutcome& outcome) {
  if (choice.itemsNotListed.empty()) return;
  FailFor(outcome, JobKind::kBackup,
          context.Text(kMessageScheduledItemNotListed) + " " +
              ClientAndCaptions(code, choice.itemsNotListed),
          context.Languages());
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

    // A stored tick that is no flag counts as not ticked; the log says which it was.
    settings::LoadReport report;
    const ScheduledChoice choice = ChooseFromSchedule(
        settings::ReadStoredSelection(scheduled[i].key, report), ListForSchedule(context, code));
    for (const settings::SettingsProblem& problem : report.problems)
      context.Diagnostics() << problem.text << "\n";
    selection.Identities = choice.identities;
    selection.Items = choice.items;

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
    JobOutcome outcome;
    if (!choice.itemsNotListed.empty() && !choice.AnyItemTicked()) {
      // Nothing the schedule asked for can be found: an archive of nothing would only
      // stand beside the real ones under a name that promises a backup.
      FailForItemsNotListed(context, code, choice, outcome);
    } else {
      // Pruning would delete earlier archives that hold what this one lacks.
      const std::optional<PruneRule> prune =
          choice.itemsNotListed.empty() ? std::optional(PruneRuleOf(context)) : std::nullopt;
      outcome = RunBackupJob(context, std::move(selection), prune, userPrefix);
      FailForItemsNotListed(context, code, choice, outcome);
      if (!wineNote.empty()) outcome.notes.push_back(wineNote);
    }
    if (!choice.identitiesNotListed.empty()) {
      outcome.notes.push_back(context.Text(kMessageScheduledIdentityNotListed) + " " +
                              ClientAndCaptions(code, choice.identitiesNotListed));
    }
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
