#include "shell/job_outcome.h"

#include "archive/manifests.h"
#include "shell/shell_messages.h"

namespace corvane::shell {
namespace {

struct OutcomeKeys {
  const char* running;
  const char* failed;
  const char* aborted;
  const char* abortedSentence;
  const char* succeeded;
  const char* succeededSentence;
};

constexpr OutcomeKeys kBackupKeys{"Message25", "Message20", "Message21",
                                  "Message22", "Message18", "Message19"};
constexpr OutcomeKeys kRestoreKeys{"Message27", "Message30", "Message31",
                                   "Message32", "Message28", "Message29"};

} // namespace

JobOutcome OutcomeOf(JobKind kind, const archive::ArchiveSession& session,
                     const archive::MessageSource& messages) {
  const OutcomeKeys& keys = kind == JobKind::kBackup ? kBackupKeys : kRestoreKeys;
  JobOutcome outcome;
  // Failure is tested before abort, so a session with both flags set reports the error and its
  // text.
  if (session.ErrorOccurred()) {
    outcome.state = OutcomeState::kFailed;
    outcome.errorText = session.LastErrorText();
    outcome.statusLine = messages.Text(keys.failed) + outcome.errorText;
    outcome.sentence = messages.Text(keys.running);
  } else if (session.AbortedByUser()) {
    outcome.state = OutcomeState::kAborted;
    outcome.statusLine = messages.Text(keys.aborted);
    outcome.sentence = messages.Text(keys.abortedSentence);
  } else {
    outcome.statusLine = messages.Text(keys.succeeded);
    outcome.sentence = messages.Text(keys.succeededSentence);
  }
  return outcome;
}

void FailFor(JobOutcome& outcome, JobKind kind, std::string reason,
             const archive::MessageSource& messages) {
  if (outcome.state == OutcomeState::kFailed) {
    outcome.notes.push_back(std::move(reason));
    return;
  }
  const OutcomeKeys& keys = kind == JobKind::kBackup ? kBackupKeys : kRestoreKeys;
  outcome.state = OutcomeState::kFailed;
  outcome.errorText = std::move(reason);
  outcome.statusLine = messages.Text(keys.failed) + outcome.errorText;
  outcome.sentence = messages.Text(keys.running);
}

JobOutcome ReportedOutcome(const std::optional<JobOutcome>& outcome, JobKind kind,
                           const archive::MessageSource& messages) {
  if (outcome) return *outcome;
  JobOutcome failed;
  FailFor(failed, kind, messages.Text(kMessageJobNoOutcome), messages);
  return failed;
}

std::string ClientAndCaptions(archive::ClientCode code, const std::vector<std::string>& captions) {
  std::string text(archive::ManifestClientName(code).value_or(std::to_string(code)));
  text += ':';
  for (std::size_t i = 0; i < captions.size(); ++i)
    text += (i == 0 ? " \"" : ", \"") + captions[i] + "\"";
  return text;
}

// Clearing the notes once they are copied makes a second call return nothing, so one restore's
// notes are not repeated under the next.
std::vector<std::string> TakeRestoreNotes(clients::ClientContext& context) {
  std::vector<std::string> lines;
  for (const clients::RestoreNote& note : context.notes)
    lines.push_back(context.messages.Text(note.messageKey) + " " + note.detail);
  context.notes.clear();
  return lines;
}

} // namespace corvane::shell
