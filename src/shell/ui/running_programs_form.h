#pragma once

// The running-programs dialog `TForm5`: the titles of the open windows of the client a
// job is about to touch, and the three ways on: "OK" once the user closed them by hand
// (the caller looks again), "Close all" to have them ended, "Cancel" to leave the job.

#include "platform/prompts.h"
#include "shell/ui/prompt_dialog.h"

class QListWidget;

namespace corvane::shell::ui {

class TForm5 : public PromptDialog {
  Q_OBJECT
public:
  // The request's texts win over the language's captions when they are given.
  TForm5(const platform::RunningProgramsRequest& request, const CaptionSource* captions,
         QWidget* parent = nullptr);

  // Shows the dialog modally. Closing it without a button cancels.
  platform::RunningProgramsChoice Ask();

protected:
  void reject() override;

private:
  void Choose(platform::RunningProgramsChoice choice);

  platform::RunningProgramsChoice choice_ = platform::RunningProgramsChoice::kCancel;
  QListWidget* listBox1_ = nullptr;
};

} // namespace corvane::shell::ui
