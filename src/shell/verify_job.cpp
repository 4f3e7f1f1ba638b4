/*
 * Tests an archive through the shared session and turns what it reports into text for the user.
 * VerifyArchive settles the state; when entries are damaged it reads the manifests into an
 * ArchiveManifestView, from which DamagedLine, AffectedPart and ReasonText build one line per
 * entry. VerifyOutcomeText joins the verdict, the path and those lines, and VerifyFromCommandLine
 * prints them. The session's flags carry the test's result, so they are cleared before the test
 * and read straight after it, ahead of the manifest reads that use the same session.
 */
#include "shell/verify_job.h"
#include "shell/backup_browsing.h"
#include "shell/job_terminal_progress.h"

#include <charconv>
#include <ostream>

#include "archive/archive_messages.h"
#include "archive/folder_tree.h"
#include "archive/manifests.h"
#include "clients/catalogue.h"
#include "platform/text.h"
#include "shell/program_context.h"
#include "shell/shell_messages.h"

namespace corvane::shell {
namespace {

// Keys for context.Text. The folder, identity and items texts go through FillPlaceholders, which
// puts the quoted captions in; the others are joined on as they stand.
constexpr std::string_view kVerifyWholeKey = "MessageVerifyWhole";
constexpr std::string_view kVerifyDamagedKey = "MessageVerifyDamaged";
constexpr std::string_view kVerifyFailedKey = "MessageVerifyFailed";
constexpr std::string_view kVerifyAffectsKey = "MessageVerifyAffects";
constexpr std::string_view kAffectsManifestKey = "MessageVerifyAffectsManifest";
constexpr std::string_view kAffectsIdentityKey = "MessageVerifyAffectsIdentity";
constexpr std::string_view kAffectsFolderKey = "MessageVerifyAffectsFolder";
constexpr std::string_view kAffectsItemsKey = "MessageVerifyAffectsItems";

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Two captions Inbox and Rules give "Inbox", "Rules" with the quotes kept; no captions give an
// empty string.
std::string QuotedList(const std::vector<std::string>& captions) {
  std::string list;
  for (const std::string& caption : captions)
    list += (list.empty() ? "" : ", ") + Quoted(caption);
  return list;
}

// The number k of an entry stored below "Dir<k>\", 0 for any other name.
std::size_t TreeFolderNumber(std::string_view firstFolder) {
  constexpr std::string_view kPrefix = "dir";
  // A bare "Dir" has no digits after the prefix and counts as an ordinary name.
  if (firstFolder.size() <= kPrefix.size() ||
      !platform::EqualsNoCase(firstFolder.substr(0, kPrefix.size()), kPrefix)) {
    return 0;
  }
  const std::string_view digits = firstFolder.substr(kPrefix.size());
  std::size_t number = 0;
  // The digits must fill the whole rest of the name: "Dir12" gives 12, while "Dir1x" stops early
  // and a number too large for size_t sets an error, so both give 0. "Dir0" gives 0 as well, which
  // is why 0 can stand for no folder.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() ? number : 0;
}

// Why the library failed an entry, in the user's words, with what more it said.
std::string ReasonText(ProgramContext& context, const archive::DamagedEntry& entry) {
  // An unsupported method gets a wording of its own for a single entry, instead of the one
  // MessageKeyForResult would choose for that code.
  const std::string_view key = entry.code == SQX_ERROR_UNSUPPORTED_ARCHIVE
                                   ? archive::kMessageEntryMethodUnsupported
                                   : archive::MessageKeyForResult(entry.code);
  std::string reason = key.empty() ? std::string() : context.Text(key);
  // For an entry without a name, DamagedLine has already put the detail into the text that
  // replaces the name, so adding it here would say it twice.
  if (!entry.name.empty() && !entry.detail.empty()) reason += " (" + entry.detail + ")";
  return reason;
}

std::string DamagedLine(ProgramContext& context, const archive::DamagedEntry& entry,
                        const ArchiveManifestView& manifest) {
  std::string line = entry.name.empty()
                         ? archive::FillPlaceholders(
                               context.Text(archive::kMessageEntryNameUnreadable), {entry.detail})
                         : entry.name;
  if (const std::string affected = AffectedPart(context, entry, manifest); !affected.empty())
    line += " (" + context.Text(kVerifyAffectsKey) + " " + affected + ")";
  if (const std::string reason = ReasonText(context, entry); !reason.empty()) line += ": " + reason;
  return line;
}

// The manifests, read after the test: they are only wanted when something is damaged,
// and a manifest that is itself damaged then reads as empty.
ArchiveManifestView ReadManifestView(ProgramContext& context, std::string_view archivePath) {
  ArchiveManifestView view;
  const archive::ClientCode code = clients::ArchiveClientCode(context.Clients(), archivePath);
  // With no client code the view stays empty, so AffectedPart can then name only the manifests
  // themselves.
  if (code == 0) return view;
  clients::ArchiveContents listed;
  clients::ListArchiveContents(context.Clients(), code, archivePath, listed);
  view.identities = std::move(listed.identities);
  view.items = std::move(listed.manifestItems);
  view.treeFolders =
      archive::FetchDirectoryManifest(context.Session(), context.Files(), archivePath);
  return view;
}

// Keeps the session's error flags and text across the reads of a verify, so that a
// backup checked after it was written keeps its own outcome.
class SessionFlagsKept {
public:
  // The text is copied, not referenced, because the session overwrites its own during the test.
  explicit SessionFlagsKept(archive::ArchiveSession& session)
      : session_(session), errorOccurred_(session.ErrorOccurred()),
        abortedByUser_(session.AbortedByUser()), errorText_(session.LastErrorText()) {}
  // A copy would write the saved flags back a second time, at a moment of its own, over whatever
  // the session held by then.
  SessionFlagsKept(const SessionFlagsKept&) = delete;
  SessionFlagsKept& operator=(const SessionFlagsKept&) = delete;
  ~SessionFlagsKept() {
    session_.SetErrorOccurred(errorOccurred_);
    session_.SetAbortedByUser(abortedByUser_);
    session_.SetLastErrorText(errorText_);
  }

private:
  archive::ArchiveSession& session_;
  bool errorOccurred_;
  bool abortedByUser_;
  std::string errorText_;
};

} // namespace

// Goes from the surest answer to the vaguest: manifest, numbered folder, identity, then the whole
// list of items. An empty result means nothing can be said, and DamagedLine then leaves the
// brackets out.
std::string AffectedPart(ProgramContext& context, const archive::DamagedEntry& entry,
                         const ArchiveManifestView& manifest) {
  const std::string_view name = entry.name;
  if (platform::EqualsNoCase(name, archive::kClientManifestName) ||
      platform::EqualsNoCase(name, archive::kDirectoryManifestName)) {
    return context.Text(kAffectsManifestKey);
  }
  const std::size_t split = name.find('\\');
  if (!name.empty() && split != std::string_view::npos) {
    const std::string_view firstFolder = name.substr(0, split);
    const std::size_t number = TreeFolderNumber(firstFolder);
    // Folder numbers start at 1 and the vector at 0: with three folders, "Dir3" reads
    // treeFolders[2]. "Dir4", or a number whose folder is blank, falls through to the identities.
    if (number >= 1 && number <= manifest.treeFolders.size() &&
        !manifest.treeFolders[number - 1].empty()) {
      return archive::FillPlaceholders(context.Text(kAffectsFolderKey),
                                       {Quoted(manifest.treeFolders[number - 1])});
    }
    for (const std::string& identity : manifest.identities) {
      if (platform::EqualsNoCase(identity, firstFolder))
        return archive::FillPlaceholders(context.Text(kAffectsIdentityKey), {Quoted(identity)});
    }
  }
  // Most clients store an item's files under names of their own, which say nothing of the
  // item; the user is told which items the file may belong to rather than a guess.
  if (manifest.items.empty()) return {};
  return archive::FillPlaceholders(context.Text(kAffectsItemsKey), {QuotedList(manifest.items)});
}

VerifyOutcome VerifyArchive(ProgramContext& context, std::string_view archivePath,
                            bool keepPassword) {
  VerifyOutcome outcome;
  archive::ArchiveSession& session = context.Session();
  // Must come before the flags are cleared below, since it saves what they hold now. Its
  // destructor puts them back on every return, so results have to be copied into the outcome
  // before then.
  const SessionFlagsKept kept(session);
  if (!context.Files().FileExists(archivePath)) {
    // The state is still the default kFailed here, so a missing file is reported as a failure with
    // this text.
    outcome.errorText = context.Text(archive::kMessageArchiveNotFound);
    return outcome;
  }
  if (!keepPassword) session.SetBackupPassword({});
  // The checks after the test read these flags, so one left set by an earlier job could pass for
  // this test's result.
  session.SetAbortRequested(false);
  session.SetErrorOccurred(false);
  session.SetAbortedByUser(false);

  const std::vector<archive::DamagedEntry> damaged = session.TestArchive(archivePath);
  // An abort is looked at first: entries found damaged before the user stopped are dropped, as the
  // test did not run to its end.
  if (session.AbortedByUser()) {
    outcome.state = VerifyState::kAborted;
    return outcome;
  }
  const bool failed = session.ErrorOccurred();
  std::string errorText = failed ? session.LastErrorText() : std::string();
  if (!failed && damaged.empty()) {
    outcome.state = VerifyState::kWhole;
    return outcome;
  }
  // Named damage outranks a general error. If the session flags an error and two entries are
  // damaged, the state is kDamaged with two lines and errorText stays empty; an error with no
  // entries gives kFailed and the session's text.
  outcome.state = damaged.empty() ? VerifyState::kFailed : VerifyState::kDamaged;
  // The entries' own reasons say what the call's result says, when some are named.
  if (damaged.empty()) outcome.errorText = std::move(errorText);
  if (damaged.empty()) return outcome;
  const ArchiveManifestView manifest = ReadManifestView(context, archivePath);
  for (const archive::DamagedEntry& entry : damaged)
    outcome.damaged.push_back(DamagedLine(context, entry, manifest));
  return outcome;
}

// Only kFailed adds errorText, between verdict and path. Damaged lines follow the path, each
// indented by two spaces.
std::string VerifyOutcomeText(ProgramContext& context, const VerifyOutcome& outcome,
                              std::string_view archivePath) {
  std::string text;
  switch (outcome.state) {
  case VerifyState::kWhole:
    text = context.Text(kVerifyWholeKey);
    break;
  case VerifyState::kDamaged:
    text = context.Text(kVerifyDamagedKey);
    break;
  case VerifyState::kFailed:
    text = context.Text(kVerifyFailedKey) + " " + outcome.errorText;
    break;
  case VerifyState::kAborted:
    text = context.Text(kMessageVerifyAborted);
    break;
  }
  text += " " + std::string(archivePath);
  for (const std::string& line : outcome.damaged)
    text += "\n  " + line;
  return text;
}

bool VerifyFromCommandLine(ProgramContext& context, const std::string& archivePath) {
  context.Job().currentArchivePath = archivePath;
  // The lambda ends the progress display before the outcome is written. In a path without a
  // backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is taken as
  // the file name.
  const VerifyOutcome outcome = [&] {
    // The client is not read from the archive before the check: its file name says it.
    const ProgressOnTerminal progress(
        context, ClientOfArchiveName(archivePath.substr(archivePath.find_last_of('\\') + 1)));
    // keepPassword keeps its default of false, so a password left in the session is cleared first.
    return VerifyArchive(context, archivePath);
  }();
  context.Diagnostics() << VerifyOutcomeText(context, outcome, archivePath) << "\n";
  return outcome.Whole();
}

} // namespace corvane::shell
