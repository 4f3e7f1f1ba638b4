#include "shell/backup_job.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "archive/archive_messages.h"
#include "clients/catalogue.h"
#include "clients/detection.h"
#include "clients/dispatch.h"
#include "platform/text.h"
#include "shell/client_names.h"
#include "shell/command_line.h"
#include "shell/job_terminal_progress.h"
#include "shell/program_context.h"
#include "shell/restore_job.h"
#include "shell/shell_messages.h"
#include "shell/verify_job.h"

namespace corvane::shell {
namespace {

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void ShowError(ProgramContext& context, std::string_view key) {
  context.ShowError(context.Text(key));
}

constexpr std::string_view kWineRunningBackupKey = "MessageWineRunningBackup";
constexpr std::string_view kMessageBackupFailedVerify = "MessageBackupFailedVerify";

// A name for the file that tries whether the backup folder takes a file; the leading dot
// and the program's name keep it apart from anything a user keeps there.
constexpr std::string_view kWriteProbeName = ".corvane-write-probe";

} // namespace

bool BackupFolderWritable(const platform::FileSystem& files, const std::string& folder) {
  if (folder.empty()) return true;
  if (!files.FolderExists(folder) && !files.CreateFolder(folder).ok()) return false;
  // A folder that exists may still refuse files (a read-only mount, a folder of another
  // user); finding out now spares the user a backup that fails at its very end.
  std::string probe = folder;
  if (probe.back() != '\\') probe += '\\';
  probe += kWriteProbeName;
  if (!files.WriteFile(probe, {}).ok()) return false;
  (void)files.DeleteFile(probe);
  return true;
}

std::string_view CheckBackupTarget(const platform::FileSystem& files, std::string_view archivePath,
                                   const FreeBytesSource& freeBytes) {
  if (archivePath.empty()) return kMessageBackupPathEmpty;
  const char drive = Upper(archivePath.front());
  // The root is the path up to its first backslash; only a drive letter names a drive
  // whose type and room can be asked, so a share or a relative path cannot be used.
  const bool hasDrive = IsDriveLetter(drive) && archivePath.size() >= 2 && archivePath[1] == ':';
  if (!hasDrive) return kMessageBackupPathNoDrive;
  const platform::DriveType type = files.GetDriveType(drive);
  if (type == platform::DriveType::kCdRom) return "Message17";
  // A drive that is not there has no room to ask about; saying the disk is full would
  // send the user looking for the wrong cause.
  if (type == platform::DriveType::kNoRootDir) return archive::kMessageDriveMissing;
  std::optional<std::uint64_t> free;
  if (freeBytes) {
    free = freeBytes(drive);
  } else if (platform::Result<std::uint64_t> asked = files.FreeBytes(drive); asked) {
    free = *asked;
  }
  // A drive whose room cannot be asked is as good as absent; only a known shortage of
  // room is a full disk.
  if (!free) return archive::kMessageDriveMissing;
  if (*free < kMinimumFreeBytes) return archive::kMessageDiskFull;
  return {};
}

std::vector<archive::selected> AllTicked(const std::vector<std::string>& captions) {
  std::vector<archive::selected> entries;
  entries.reserve(captions.size());
  for (const std::string& caption : captions)
    entries.push_back({true, caption});
  return entries;
}

PruneRule PruneRuleOf(const ProgramContext& context) {
  const settings::Settings& settings = context.Settings();
  return {settings.BackupMode, settings.BackupKeep};
}

JobOutcome RunBackupJob(ProgramContext& context, archive::BackupSelection selection,
                        std::optional<PruneRule> prune, std::string_view userPrefix,
                        bool fullBackup) {
  archive::ArchiveSession& session = context.Session();
  session.SetAbortRequested(false);
  session.SetErrorOccurred(false);
  session.SetAbortedByUser(false);
  const std::string archivePath = selection.ArchivePath;
  // Chosen before the backup and pruned only after it, so the archive copied from is
  // still there while the new one is written.
  session.SetReuseArchive(fullBackup || !context.Settings().ReuseEarlierBackup
                              ? std::string()
                              : EarlierArchiveToReuse(context.Files(), archivePath, userPrefix));
  clients::BackupClient(context.Clients(), std::move(selection));
  session.SetReuseArchive({});
  JobOutcome outcome = OutcomeOf(JobKind::kBackup, session, context.Languages());
  if (outcome.IsError()) return outcome;
  // The check comes before pruning: an archive that does not read back must not take the
  // place of the earlier ones that do.
  if (context.Settings().VerifyAfterBackup) {
    const VerifyOutcome verified = VerifyArchive(context, archivePath, true);
    if (!verified.Whole()) {
      std::string reason = context.Text(kMessageBackupFailedVerify) + " " +
                           VerifyOutcomeText(context, verified, archivePath);
      FailFor(outcome, JobKind::kBackup, std::move(reason), context.Languages());
      return outcome;
    }
  }
  if (prune) PruneEarlierArchives(context.Files(), *prune, archivePath, userPrefix);
  return outcome;
}

InteractiveBackupResult StartInteractiveBackup(ProgramContext& context, InteractiveBackup request,
                                               const FreeBytesSource& freeBytes,
                                               const BackupJobRunner& runJob) {
  InteractiveBackupResult result;
  JobState& job = context.Job();
  const settings::Settings& settings = context.Settings();
  job.currentArchivePath = request.pathField;
  job.currentClientCode = request.clientCode;
  context.Session().SetBackupPassword(settings.BackupUsePsw ? settings.StoredPassword
                                                            : std::string());
  std::string upper = job.currentArchivePath;
  for (char& c : upper)
    c = Upper(c);
  result.refusedWith = CheckBackupTarget(context.Files(), upper, freeBytes);
  if (!result.refusedWith.empty()) {
    ShowError(context, result.refusedWith);
    return result;
  }
  if (!BackupFolderWritable(context.Files(), job.currentBackupFolder)) {
    result.refusedWith = kMessageFolderNotWritable;
    context.ShowError(context.Text(kMessageFolderNotWritable) + " " + job.currentBackupFolder);
    return result;
  }
  if (platform::EqualsNoCase(job.currentBackupFolder, job.currentArchivePath)) {
    job.currentArchivePath =
        job.currentBackupFolder +
        DefaultArchiveName(job.currentClientCode, context.WindowsVersion(), context.DateText());
  }
  if (request.identities.empty()) {
    // A chosen client without identities is not installed; only with no client chosen at
    // all is the old request to choose one the right words.
    result.refusedWith = request.clientCode == 0 ? "Message4" : kMessageClientNotInstalled;
  } else if (std::none_of(request.identities.begin(), request.identities.end(),
                          [](const archive::selected& entry) { return entry.Ticked; })) {
    result.refusedWith = "Message5";
  }
  if (!result.refusedWith.empty()) {
    ShowError(context, result.refusedWith);
    return result;
  }
  job.jobClientCode = job.currentClientCode;
  if (context.Guard().GuardJob(job.jobClientCode, JobKind::kBackup, context.WindowsVersion())) {
    result.cancelled = true;
    return result;
  }
  archive::BackupSelection selection;
  selection.ArchivePath = job.currentArchivePath;
  selection.ClientCode = job.jobClientCode;
  selection.Identities = std::move(request.identities);
  selection.Items = std::move(request.items);
  result.outcome = runJob ? runJob(std::move(selection), PruneRuleOf(context))
                          : RunBackupJob(context, std::move(selection), PruneRuleOf(context));
  return result;
}

// The first pass collects the different variants of each family, the second sets the texts. Opera
// 7 and Opera 9 in one plan get "7.x" and "9.x"; the same variant listed twice counts once and
// gets no text.
void NameVersionsApart(std::vector<PlannedBackup>& plan) {
  std::map<archive::ClientCode, std::vector<archive::ClientCode>> variantsByFamily;
  for (const PlannedBackup& backup : plan) {
    std::vector<archive::ClientCode>& variants = variantsByFamily[clients::FamilyOf(backup.code)];
    if (std::find(variants.begin(), variants.end(), backup.code) == variants.end())
      variants.push_back(backup.code);
  }
  for (PlannedBackup& backup : plan) {
    if (variantsByFamily[clients::FamilyOf(backup.code)].size() < 2) {
      // Clears even a text that detection supplied, so a version backed up alone keeps the plain
      // name.
      backup.versionText.clear();
    } else if (backup.versionText.empty()) {
      backup.versionText = std::string(VariantVersionText(backup.code));
    }
  }
}

// Gives an empty text when there is no wait or Wine ends in time, otherwise a note for the user.
// The note does not stop the backup.
std::string WaitForWineBeforeBackup(ProgramContext& context) {
  if (!AnnounceWineWait(context)) return {};
  if (WaitForWineToEnd(context, context.Environment().wineWait)) return {};
  return context.Text(kWineRunningBackupKey);
}

bool BackupClientsFromCommandLine(ProgramContext& context,
                                  const std::vector<archive::ClientCode>& codes,
                                  const std::string& folder, bool fullBackup) {
  bool allSucceeded = true;
  std::ostream& out = context.Diagnostics();
  // A list that names no client is a slip of the keyboard ("outlookexpress" for
  // "oexpress"): backing up nothing and ending as if it had worked would let a script
  // believe the mail is safe.
  if (codes.empty()) {
    out << "Corvane: " << context.Text("MessageNoClientNamed") << " " << KeywordList() << "\n";
    return false;
  }
  // A command-line backup keeps the promise of the option "Protect backup file with
  // password" just as the scheduled run does: an archive the user asked to protect is never
  // written in the clear because it was started from a command line.
  const settings::Settings& settings = context.Settings();
  context.Session().SetBackupPassword(settings.BackupUsePsw ? settings.StoredPassword
                                                            : std::string());
  const std::string wineNote = WaitForWineBeforeBackup(context);
  for (const archive::ClientCode code : codes) {
    // A family keyword stands for every installed version of the family, each backed up
    // into its own archive.
    std::vector<PlannedBackup> plan;
    if (code == clients::kPocoMail || code == clients::kOpera || code == clients::kNetscape) {
      for (const clients::VersionEntry& entry : clients::DetectClientVersions(
               context.Registry(), context.Files(), context.ShellFolders(), code)) {
        if (entry.VariantCode != 0) plan.push_back({entry.VariantCode, entry.VersionText});
      }
      if (plan.empty()) {
        out << "Corvane: " << clients::FindFamily(code)->manifestName << ": "
            << context.Text(kMessageNoVersionInstalled) << "\n";
        allSucceeded = false;
        continue;
      }
    } else {
      plan.push_back({code, {}});
    }
    NameVersionsApart(plan);

    for (const PlannedBackup& backup : plan) {
      const clients::ClientVariant* variant = clients::FindVariant(backup.code);
      const std::string name = DefaultArchiveName(backup.code, context.WindowsVersion(),
                                                  context.DateText(), backup.versionText);
      if (variant == nullptr || variant->backup == nullptr || name.empty()) {
        out << "Corvane: " << clients::FindFamily(clients::FamilyOf(backup.code))->manifestName
            << ": " << context.Text(kMessageClientNotInBuild) << "\n";
        allSucceeded = false;
        continue;
      }
      archive::BackupSelection selection;
      selection.ArchivePath = folder + name;
      selection.ClientCode = backup.code;
      std::vector<std::string> identities;
      std::vector<std::string> items;
      clients::ListLiveClient(context.Clients(), backup.code, identities, items);
      // As in the window, a client that lists no identity has nothing to back up: an
      // archive of nothing that says it succeeded would let the user believe the mail is
      // safe.
      if (identities.empty()) {
        out << "Corvane: " << clients::FindFamily(clients::FamilyOf(backup.code))->manifestName
            << ": " << context.Text(kMessageClientNotInstalled) << "\n";
        allSucceeded = false;
        continue;
      }
      selection.Identities = AllTicked(identities);
      selection.Items = AllTicked(items);

      if (context.Guard().GuardJob(backup.code, JobKind::kBackup, context.WindowsVersion(),
                                   WineCheck::kLeaveToJob)) {
        out << "Corvane: " << selection.ArchivePath << ": "
            << context.Text(kMessageSkippedClientRunning) << "\n";
        allSucceeded = false;
        continue;
      }
      if (context.Prompts().CanAskUser())
        out << context.Text("Message36") << selection.ArchivePath << "\n";
      JobOutcome outcome = [&] {
        const ProgressOnTerminal progress(context,
                                          ClientName(backup.code, context.WindowsVersion()));
        return RunBackupJob(context, std::move(selection), std::nullopt, {}, fullBackup);
      }();
      if (!wineNote.empty()) outcome.notes.push_back(wineNote);
      out << outcome.statusLine << " " << folder + name << "\n";
      for (const std::string& note : outcome.notes)
        out << note << "\n";
      if (outcome.IsError()) allSucceeded = false;
    }
  }
  return allSucceeded;
}

} // namespace corvane::shell
