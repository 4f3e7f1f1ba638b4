#pragma once

// What a finished backup or restore tells the user: the status line and the sentence
// above the archive path, by the archive session's flags (first match wins: failure,
// abort, success), and what a restore did not do as the archive asked.

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_session.h"
#include "archive/message_source.h"
#include "clients/adapter.h"
#include "shell/running_client_guard.h"

namespace corvane::shell {

enum class OutcomeState { kSucceeded, kFailed, kAborted };

struct JobOutcome {
  OutcomeState state = OutcomeState::kSucceeded;
  std::string statusLine;
  std::string sentence;
  // A failure's own text (the engine's error text), without the status line's lead-in.
  std::string errorText;
  // Restore notes, one line each: the note's text and what it concerns.
  std::vector<std::string> notes;
  // A direct restore was refused since it would have restored none of the archive's
  // items; the archive can still be restored into a folder.
  bool restoreIntoFolderInstead = false;
  // Shown in red by the dialogs.
  bool IsError() const { return state != OutcomeState::kSucceeded; }
};

// The outcome of the job that just returned, from the session's flags. The sentence of a
// failure stays the running one (`Message25` or `Message27`), as the dialogs leave it.
JobOutcome OutcomeOf(JobKind kind, const archive::ArchiveSession& session,
                     const archive::MessageSource& messages);

// Makes a job that has not failed a failure for `reason`, worded as the job's own
// failures are; one that failed already keeps its own error and notes the reason, so that
// neither is lost.
void FailFor(JobOutcome& outcome, JobKind kind, std::string reason,
             const archive::MessageSource& messages);

// The outcome a job reported, or, when it reported none, a failure that says so: a job
// whose result nobody knows has not been shown to be done, so it never reads as success
// (kMessageJobNoOutcome).
JobOutcome ReportedOutcome(const std::optional<JobOutcome>& outcome, JobKind kind,
                           const archive::MessageSource& messages);

// The client's name and the captions concerned, to follow a message that ends with a colon:
// `Eudora: "Filters", "Scripts"`.
std::string ClientAndCaptions(archive::ClientCode code, const std::vector<std::string>& captions);

// The restore notes as lines, emptying the list.
std::vector<std::string> TakeRestoreNotes(clients::ClientContext& context);

} // namespace corvane::shell
