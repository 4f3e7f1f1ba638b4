/*
 * Asks the user to close running programs before a job and answers whether the job must be
 * dropped. GuardJob takes the names from WatchedExecutables, runs the loop of GuardExecutable for
 * each in turn and comes to Wine last. Each turn of a loop looks afresh at what runs, shows it
 * through Request and acts on the choice; a true result means cancelled all the way up. The window
 * list belongs to the caller and is refreshed before titles are gathered and again before
 * processes are ended.
 */
#include "shell/running_client_guard.h"

#include "clients/client_codes.h"
#include "platform/process_handle.h"
#include "platform/text.h"

namespace corvane::shell {
namespace {

// Compared with a case-folded title, so it has to stay in folded form to match at all.
constexpr std::string_view kMciWindow = "mci command handling window";

} // namespace

// Letter case in these names makes no difference to MatchingTitles, which folds both sides. Each
// name gets a loop and a dialog of its own, so IncrediMail can ask about four programs one after
// another. A code outside the table gives an empty list, which leaves GuardJob with the Wine
// question alone.
std::vector<std::string> WatchedExecutables(archive::ClientCode code, JobKind kind,
                                            std::string_view windowsVersion) {
  using namespace clients;
  const bool restore = kind == JobKind::kRestore;
  switch (code) {
  case kOutlookExpress:
    return {windowsVersion == kWindowsVista ? "WinMail.exe" : "msimn.exe"};
  case kOutlook:
    return {"outlook.exe"};
  case kEudora:
    return {restore ? "eudora.exe" : "Eudora.exe"};
  case kIncrediMail:
    if (restore) return {"incredimail.exe", "incred~1.exe", "incmail.exe", "imapp.exe"};
    return {};
  case kPegasusMail:
    if (restore) return {"winpm-32.exe"};
    return {};
  case kTheBat:
    if (restore) return {"thebat.exe"};
    return {};
  case kThunderbird:
    return {"thunderbird.exe"};
  case kPocoMail2:
  case kPocoMail3:
  case kPocoMail4:
  case kPocoMail20:
    if (restore) return {"poco.exe"};
    return {};
  case kOpera6:
  case kOpera7:
  case kOpera9:
    if (restore) return {"opera.exe"};
    return {};
  case kNetscape4:
    return {restore ? "netscp.exe" : "netscape.exe"};
  case kNetscape6:
    if (restore) return {"netscp.exe"};
    return {};
  default:
    return {};
  }
}

// One handle serves both steps, so the wait is for the very process that was told to end. A failed
// Terminate returns before the wait, which could otherwise hang on a process that keeps running.
platform::Status TerminateAndWait(platform::ProcessId id) {
  platform::Result<platform::ProcessHandle> handle =
      platform::ProcessHandle::OpenForTermination(id);
  if (!handle) return handle.error();
  if (platform::Status terminated = handle->Terminate(); !terminated) return terminated;
  return handle->WaitForExit();
}

WineWatch WatchWineOf(const std::filesystem::path& prefixRoot,
                      const platform::WineServerFolders& folders) {
  WineWatch watch;
  watch.title = "Wine (" + prefixRoot.string() + ")";
  // Both functions hold their own copies of the prefix and folders, so the watch stays usable
  // after the arguments are gone.
  watch.running = [prefixRoot, folders] {
    return platform::WineServerRunning(prefixRoot, folders);
  };
  watch.end = [prefixRoot, folders] {
    return platform::EndWineServer(prefixRoot, folders, kWineEndPatience);
  };
  return watch;
}

RunningClientGuard::RunningClientGuard(TWinList& windows, platform::Prompts& prompts,
                                       std::function<std::optional<CaptionSource>()> captions,
                                       TerminateProcess terminate, WineWatch wine)
    : windows_(windows), prompts_(prompts), captions_(std::move(captions)),
      terminate_(std::move(terminate)), wine_(std::move(wine)) {
  // Set on the caller's list object, so the settings hold for its other users too; later refreshes
  // count on them.
  windows_.WhatDoFind = TWindowFilter::id_All;
  windows_.EmptyNames = false;
}

bool RunningClientGuard::GuardJob(archive::ClientCode code, JobKind kind,
                                  std::string_view windowsVersion, WineCheck wine) {
  // Cleared first so that an earlier job's answer does not carry over. The loops only ever set it,
  // so one "Close all" among several names is enough.
  closedAll_ = false;
  for (const std::string& executable : WatchedExecutables(code, kind, windowsVersion)) {
    if (GuardExecutable(executable)) return true;
  }
  // Every client keeps something in the registry, so Wine is asked about before any job.
  // It comes after the client's own programs: closing those may end Wine by itself.
  return wine == WineCheck::kAsk && GuardWine();
}

bool RunningClientGuard::GuardWine() {
  if (!wine_.running || !wine_.end) return false;
  bool closed = false;
  while (wine_.running()) {
    // Wine that "Close all" did not end is shown again rather than taken as gone; nobody
    // is there to see it when the prompts cannot ask, so the job is cancelled then.
    if (closed && !prompts_.CanAskUser()) return true;
    switch (prompts_.AskAboutRunningPrograms(Request({wine_.title}))) {
    case platform::RunningProgramsChoice::kCloseAll:
      (void)wine_.end();
      closed = true;
      continue;
    case platform::RunningProgramsChoice::kCheckAgain:
      if (!prompts_.CanAskUser()) return true;
      continue;
    case platform::RunningProgramsChoice::kCancel:
      return true;
    }
    return true;
  }
  // Reached only when Wine no longer runs. If the user ended it by hand and pressed "OK",
  // closedAll_ keeps what the client loops left.
  if (closed) closedAll_ = true;
  return false;
}

// Gives one entry per matching window, in list order with equal titles kept, because CloseAll
// pairs titles with windows in that order.
std::vector<std::string> RunningClientGuard::MatchingTitles(std::string_view executable) {
  windows_.Refresh();
  const std::string watched = platform::FoldCase(executable);
  std::vector<std::string> titles;
  for (const platform::TopLevelWindow& window : windows_.WindowList()) {
    // A substring test on folded text: "C:\Poco\POCO.EXE" is found by "poco.exe". An empty name
    // would match every window.
    if (platform::FoldCase(window.processName).find(watched) == std::string::npos) continue;
    // A process whose only window is this one counts as not running.
    if (platform::FoldCase(window.title) == kMciWindow) continue;
    titles.push_back(window.title);
  }
  return titles;
}

bool RunningClientGuard::GuardExecutable(std::string_view executable) {
  for (;;) {
    std::vector<std::string> titles = MatchingTitles(executable);
    if (titles.empty()) return false;
    const platform::RunningProgramsChoice choice =
        prompts_.AskAboutRunningPrograms(Request(titles));
    switch (choice) {
    case platform::RunningProgramsChoice::kCloseAll:
      CloseAll(titles);
      closedAll_ = true;
      // Goes on without a second look, unlike GuardWine, so a program that could not be ended does
      // not hold up the job.
      return false;
    case platform::RunningProgramsChoice::kCheckAgain:
      // Nobody is there to close the windows by hand: asking again would ask forever.
      if (!prompts_.CanAskUser()) return true;
      continue;
    case platform::RunningProgramsChoice::kCancel:
      return true;
    }
    return true;
  }
}

void RunningClientGuard::CloseAll(const std::vector<std::string>& titles) {
  windows_.Refresh();
  std::size_t next = 0;
  for (const platform::TopLevelWindow& window : windows_.WindowList()) {
    // Keeps titles[next] in range once every title has been used up.
    if (next == titles.size()) break;
    if (window.title != titles[next]) continue;
    // A process that cannot be opened is passed over; the job goes on all the same.
    (void)terminate_(window.processId);
    ++next;
  }
}

platform::RunningProgramsRequest
RunningClientGuard::Request(std::vector<std::string> titles) const {
  platform::RunningProgramsRequest request;
  request.caption = "Active windows...";
  request.label = "To backup you must close these programs:";
  request.checkAgainCaption = "OK";
  request.closeAllCaption = "Close all";
  request.cancelCaption = "Cancel";
  // The built-in texts are in place first, so they stand both when no caption function is set and
  // when it returns nothing. The source is fetched anew for each dialog.
  if (captions_) {
    if (std::optional<CaptionSource> captions = captions_()) {
      auto take = [&](std::string_view control, std::string& text) {
        if (std::optional<std::string> caption = captions->Caption("Form5", control))
          text = *caption;
      };
      take("Form5", request.caption);
      take("Label1", request.label);
      take("Button1", request.checkAgainCaption);
      take("Button3", request.closeAllCaption);
      take("Button4", request.cancelCaption);
    }
  }
  request.windowTitles = std::move(titles);
  return request;
}

} // namespace corvane::shell
