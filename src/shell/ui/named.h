#pragma once

// Controls are found by their object names: the language file's captions, the tests and
// the layouts all name them, so a control gets its name where it is made.

namespace corvane::shell::ui {

template <class Control> Control* Named(Control* control, const char* name) {
  control->setObjectName(name);
  return control;
}

} // namespace corvane::shell::ui
