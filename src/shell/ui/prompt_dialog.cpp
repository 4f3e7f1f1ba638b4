/*
 * Gives the prompts their modal window, and lets a request's title replace the language's by
 * setting it second; null captions or an empty title skip their step.
 */
#include "shell/ui/prompt_dialog.h"

#include "shell/ui/caption_applier.h"

namespace corvane::shell::ui {

PromptDialog::PromptDialog(const char* section, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(section);
  setModal(true);
}

void PromptDialog::ShowCaptions(const CaptionSource* captions, const std::string& title) {
  if (captions != nullptr) ApplyCaptions(*this, *captions);
  if (!title.empty()) setWindowTitle(QString::fromStdString(title));
}

} // namespace corvane::shell::ui
