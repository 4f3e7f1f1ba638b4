#include "shell/ui/schedule_panel.h"

#include <QVBoxLayout>

namespace corvane::shell::ui {

SchedulePanel::SchedulePanel(ProgramContext& context, Place place, QWidget* parent)
    : QWidget(parent), context_(context), place_(place) {}

void SchedulePanel::ShowSchedule() {}
void SchedulePanel::FillFields() {}
void SchedulePanel::ScheduleMyBackup() {}

TForm10::TForm10(ProgramContext& context, QWidget* parent)
    : QDialog(parent), panel_(new SchedulePanel(context, SchedulePanel::Place::kDialog, this)) {
  setObjectName("Form10");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_);
}

} // namespace corvane::shell::ui
