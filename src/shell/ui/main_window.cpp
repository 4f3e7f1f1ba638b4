#include "shell/ui/main_window.h"

namespace corvane::shell::ui {

TForm1::TForm1(ProgramContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName("Form1");
}

int ShowMainWindow(ProgramContext&) { return 0; }

} // namespace corvane::shell::ui
