#include "shell/restore_job.h"

#include <ostream>
#include <thread>

#include "archive/archive_messages.h"
#include "clients/catalogue.h"
#include "clients/dispatch.h"
#include "platform/text.h"
#include "shell/archive_item_places.h"
#include "shell/client_names.h"
#include "shell/command_line.h"
#include "shell/job_terminal_progress.h"
#include "shell/program_context.h"

namespace corvane::shell {
namespace {

constexpr std::string_view kWineRunningKey = "MessageWineRunning";
constexpr std::string_view kRestoredNothingKey = "MessageRestoredNothing";
constexpr std::string_view kOpenToRestoreIntoFolderKey = "MessageOpenToRestoreIntoFolder";
constexpr std::string_view kConfirmReplaceKey = "MessageConfirmReplaceClientData";
constexpr std::string_view kItemNotRestoredKey = "MessageArchiveItemNotRestored";
constexpr std::chrono::milliseconds kWinePoll{100};

// The dialogs' restore texts are worded like the backup's in the built-in language; the
// command line uses the wizard's, which say "restore". The built-in language has no
// wizard texts, so a program folder without language files falls back on the dialog's
// words rather than print "ERROR" before the reason.
std::string WizardText(ProgramContext& context, std::string_view wizardKey,
                       std::string_view dialogKey) {
  std::string text = context.Text(wizardKey);
  return text != "ERROR" ? text : context.Text(dialogKey);
}

std::string CommandLineRestoreLine(ProgramContext& context, const JobOutcome& outcome) {
  switch (outcome.state) {
  case OutcomeState::kSucceeded:
    return WizardText(context, "Message43", "Message28");
  case OutcomeState::kAborted:
    return WizardText(context, "Message44", "Message31");
  case OutcomeState::kFailed:
    return WizardText(context, "Message45", "Message30") + outcome.errorText;
  }
  return outcome.statusLine;
}

void ClearFlags(archive::ArchiveSession& session) {
  session.SetAbortRequested(false);
  session.SetErrorOccurred(false);
  session.SetAbortedByUser(false);
}

JobOutcome RefusedRestore(ProgramContext& context, std::string errorText) {
  JobOutcome outcome;
  FailFor(outcome, JobKind::kRestore, std::move(errorText), context.Languages());
  return outcome;
}

bool HasArchiveExtension(std::string_view path) {
  constexpr std::string_view kExtension = ".cvb";
  return path.size() >= kExtension.size() &&
         platform::FoldCase(path.substr(path.size() - kExtension.size())) == kExtension;
}

} // namespace

ArchiveForRestore ReadArchiveForRestore(ProgramContext& context, std::string_view archivePath) {
  ArchiveForRestore contents;
  if (!HasArchiveExtension(archivePath) || !context.Files().FileExists(archivePath))
    return contents;
  archive::ArchiveSession& session = context.Session();
  session.SetBackupPassword({});
  ClearFlags(session);
  contents.clientCode = clients::ArchiveClientCode(context.Clients(), archivePath);
  if (contents.clientCode == 0) return contents;

  clients::ArchiveContents listed;
  contents.itemsSelectable =
      clients::ListArchiveContents(context.Clients(), contents.clientCode, archivePath, listed);
  ArchiveItemPlaces places;
  if (!listed.mismatch) places = PlaceArchiveItems(context, contents.clientCode, listed);
  places.held.resize(listed.items.size(), false);
  contents.identities = std::move(listed.identities);
  contents.items = std::move(listed.items);
  contents.available = std::move(places.held);
  contents.itemsNotPlaced = std::move(places.notPlaced);
  return contents;
}

archive::BackupSelection RestoreSelectionOf(const ArchiveForRestore& contents,
                                            std::string_view archivePath) {
  archive::BackupSelection selection;
  selection.ArchivePath = std::string(archivePath);
  selection.ClientCode = contents.clientCode;
  for (const std::string& identity : contents.identities)
    selection.Identities.push_back({true, identity});
  for (std::size_t i = 0; i < contents.items.size(); ++i)
    selection.Items.push_back({contents.available[i], contents.items[i]});
  return selection;
}

bool AnnounceWineWait(ProgramContext& context) {
  if (!context.Registry().WineRunning()) return false;
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(context.Environment().wineWait);
  context.Diagnostics() << "Corvane: "
                        << archive::FillPlaceholders(context.Text(kMessageWaitingForWine),
                                                    {std::to_string(seconds.count())})
                        << "\n";
  return true;
}

bool WaitForWineToEnd(ProgramContext& context, std::chrono::milliseconds patience) {
  // Wine's server keeps the hives for a few seconds after its last program ends, and
  // writes them back when it goes: a restore that wrote underneath it would be lost.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (context.Registry().WineRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kWinePoll);
  }
  return true;
}

JobOutcome RunRestoreJob(ProgramContext& context, archive::BackupSelection selection,
                         RestoreTarget target, std::vector<std::string> itemsNotPlaced) {
  archive::ArchiveSession& session = context.Session();
  ClearFlags(session);
  if (target == RestoreTarget::kClient) {
    // A restore that would bring back nothing of the archive must not end as a success:
    // the user would take the data for restored. Into a folder, every variant's archive
    // comes out, but for items that this environment's item list has no place for, which
    // the job names below.
    if (const std::optional<clients::VariantMismatch> mismatch =
            clients::DirectRestoreMismatch(context.Clients(), selection)) {
      JobOutcome outcome = RefusedRestore(
          context,
          archive::FillPlaceholders(context.Text(kRestoredNothingKey),
                                    {mismatch->archiveClient, mismatch->environmentClient}));
      outcome.restoreIntoFolderInstead = true;
      return outcome;
    }
    if (!WaitForWineToEnd(context, context.Environment().wineWait))
      return RefusedRestore(context, context.Text(kWineRunningKey));
  }
  const archive::ClientCode code = selection.ClientCode;
  if (target == RestoreTarget::kClient) {
    clients::RestoreClient(context.Clients(), std::move(selection));
  } else {
    clients::RestoreClientToFolder(context.Clients(), std::move(selection));
  }
  JobOutcome outcome = OutcomeOf(JobKind::kRestore, session, context.Languages());
  outcome.notes = TakeRestoreNotes(context.Clients());
  // The restore brings back what it can place; an item of the archive that it cannot place
  // is not restored, and the job must not then say that it succeeded.
  if (!itemsNotPlaced.empty()) {
    FailFor(outcome, JobKind::kRestore,
            context.Text(kItemNotRestoredKey) + " " + ClientAndCaptions(code, itemsNotPlaced),
            context.Languages());
  }
  return outcome;
}

std::string UnreadArchiveText(ProgramContext& context, std::string_view archivePath) {
  // A volume request cancelled while the archive was being read stops the restore: that
  // is the user's abort, not an archive the program cannot read.
  if (context.Session().AbortedByUser()) return WizardText(context, "Message44", "Message31");
  std::string reason;
  if (context.Session().ErrorOccurred()) {
    reason = context.Session().LastErrorText();
  } else if (!context.Files().FileExists(archivePath)) {
    reason = context.Text(archive::kMessageArchiveNotFound);
  } else {
    reason = context.Text(archive::kMessageArchiveUnsupported);
  }
  return WizardText(context, "Message45", "Message30") + reason;
}

platform::MessageRequest DirectRestoreQuestion(ProgramContext& context,
                                               const archive::BackupSelection& selection) {
  std::string items;
  for (const archive::selected& item : selection.Items) {
    if (!item.Ticked) continue;
    if (!items.empty()) items += ", ";
    items += item.Caption;
  }
  platform::MessageRequest question;
  question.text = archive::FillPlaceholders(
      context.Text(kConfirmReplaceKey),
      {ClientName(selection.ClientCode, context.WindowsVersion()), items});
  question.caption = std::string(kApplicationTitle);
  question.buttons = platform::MessageButtons::kYesNo;
  question.icon = platform::MessageIcon::kWarning;
  question.defaultAnswer = platform::MessageAnswer::kNo;
  return question;
}

bool ConfirmDirectRestore(ProgramContext& context, const archive::BackupSelection& selection) {
  return context.Prompts().ShowMessage(DirectRestoreQuestion(context, selection)) ==
         platform::MessageAnswer::kYes;
}

bool RestoreFromCommandLine(ProgramContext& context, const std::string& archivePath,
                            const std::string& folder) {
  std::ostream& out = context.Diagnostics();
  context.Job().currentArchivePath = archivePath;
  const ArchiveForRestore contents = ReadArchiveForRestore(context, archivePath);
  if (contents.clientCode == 0) {
    out << UnreadArchiveText(context, archivePath) << " " << archivePath << "\n";
    return false;
  }
  context.Job().jobClientCode = contents.clientCode;
  archive::BackupSelection selection = RestoreSelectionOf(contents, archivePath);
  selection.TargetFolder = folder;

  // A user who keeps the client open gets the archive in the folder instead, where
  // nothing the client holds is touched.
  const bool keepClient = context.Guard().GuardJob(
      contents.clientCode, JobKind::kRestore, context.WindowsVersion(), WineCheck::kLeaveToJob);
  const RestoreTarget target = keepClient ? RestoreTarget::kFolder : RestoreTarget::kClient;
  if (context.Prompts().CanAskUser()) out << context.Text("Message36") << archivePath << "\n";
  if (target == RestoreTarget::kClient) AnnounceWineWait(context);
  const JobOutcome outcome = [&] {
    const ProgressOnTerminal progress(context,
                                      ClientName(contents.clientCode, context.WindowsVersion()));
    return RunRestoreJob(context, std::move(selection), target, contents.itemsNotPlaced);
  }();
  out << CommandLineRestoreLine(context, outcome) << " " << archivePath;
  if (target == RestoreTarget::kFolder) out << " -> " << folder;
  out << "\n";
  // The command line extracts into its folder only while the client runs; the window's
  // restore page restores into any folder, so the user is sent there.
  if (outcome.restoreIntoFolderInstead)
    out << context.Text(kOpenToRestoreIntoFolderKey) << " \"" << archivePath << "\"\n";
  for (const std::string& note : outcome.notes)
    out << note << "\n";
  return !outcome.IsError();
}

} // namespace corvane::shell
