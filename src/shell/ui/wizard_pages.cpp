#include "shell/ui/wizard_pages.h"

namespace corvane::shell::ui {

WizardPages::WizardPages(ProgramContext& context, WizardButtons buttons, QWidget* parent)
    : QStackedWidget(parent), context_(context), buttons_(buttons) {
  setObjectName("PageControl2");
}

void WizardPages::ShowWelcome() {}
void WizardPages::OpenArchive() {}

} // namespace corvane::shell::ui
