#include "shell/ui/options_panel.h"

#include <QVBoxLayout>

namespace corvane::shell::ui {

OptionsPanel::OptionsPanel(ProgramContext& context, Place place, QWidget* parent)
    : QWidget(parent), context_(context), place_(place) {}

void OptionsPanel::ShowOptions() {}

TForm9::TForm9(ProgramContext& context, QWidget* parent)
    : QDialog(parent), panel_(new OptionsPanel(context, OptionsPanel::Place::kDialog, this)) {
  setObjectName("Form9");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_);
  connect(panel_, &OptionsPanel::languageChanged, this, &TForm9::languageChanged);
  connect(panel_, &OptionsPanel::saveFinished, this, &QDialog::accept);
}

} // namespace corvane::shell::ui
