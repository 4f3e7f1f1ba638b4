#pragma once

// The terminal's progress line for a job of the command line. A job makes one of these
// where it starts and keeps it while the job runs; when the diagnostics stream shows on
// a terminal, the archive session reports to the line and the prompts take it away before
// they ask. Otherwise nothing changes, so that scripts and logs get the plain lines only.

#include <optional>
#include <string>

#include "clients/adapter.h"
#include "shell/terminal_progress.h"

namespace corvane::shell {

class ProgramContext;

class ProgressOnTerminal {
public:
  // `client` leads the line (ClientName of the job's client).
  ProgressOnTerminal(ProgramContext& context, std::string client);
  ProgressOnTerminal(const ProgressOnTerminal&) = delete;
  ProgressOnTerminal& operator=(const ProgressOnTerminal&) = delete;
  // Takes the line away, and the session and the prompts go back to showing no line.
  ~ProgressOnTerminal();

private:
  // A restore names its item through the wizard controls, which the command line has
  // none of: these restore straight into the client as DirectRestore does, and hand the
  // item's caption to the line.
  class ItemCaptions final : public clients::WizardControls {
  public:
    explicit ItemCaptions(TerminalProgress& line) : line_(line) {}
    bool RestoreInOtherDirectory() const override { return false; }
    std::string OtherDirectory() const override { return {}; }
    void SetRestoreBar(int) override {}
    void SetGroupCaption(const std::string& caption) override {
      line_.SetWizardGroupCaption(caption);
    }

  private:
    TerminalProgress& line_;
  };

  ProgramContext& context_;
  std::optional<TerminalProgress> line_;
  std::optional<ItemCaptions> captions_;
};

} // namespace corvane::shell
