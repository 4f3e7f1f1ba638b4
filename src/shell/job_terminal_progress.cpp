#include "shell/job_terminal_progress.h"

#include "shell/program_context.h"

namespace corvane::shell {

ProgressOnTerminal::ProgressOnTerminal(ProgramContext& context, std::string client)
    : context_(context) {
  const TerminalProgress::Columns& columns = context.Environment().diagnosticsColumns;
  if (!columns || !columns()) return;
  line_.emplace(context.Diagnostics(), TerminalProgressTextsOf(context.Languages()),
                std::move(client), columns);
  context.Session().SetProgress(&*line_);
  context.PromptsOverLine().SetLine(&*line_);
  captions_.emplace(*line_);
  context.WizardControls().Use(&*captions_);
}

ProgressOnTerminal::~ProgressOnTerminal() {
  if (!line_) return;
  context_.WizardControls().Use(nullptr);
  context_.PromptsOverLine().SetLine(nullptr);
  context_.Session().SetProgress(nullptr);
}

} // namespace corvane::shell
