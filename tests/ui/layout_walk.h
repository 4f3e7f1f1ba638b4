#pragma once

// Looks at a window as a user sees it: every control it shows, walked down the widget tree,
// is at least as large as it says it needs, and no caption is cut. A caption is cut when a
// label's text is wider than the label (or a wrapped text taller), a button's, check box's
// or radio button's caption with its box or icon wider than the button, a group box's
// title wider than the group, a tab's text wider than its tab, or a list of choices narrower
// than its longest choice.

#include <string>
#include <vector>

class QWidget;

namespace corvane::shell::ui {

// One control that does not show whole: its path of object names in the window and why.
struct LayoutFault {
  std::string control;
  std::string fault;
};

std::vector<LayoutFault> LayoutFaults(const QWidget& window);

// Mnemonics that do not work: two controls shown at once with the same letter (the key
// then only moves between them), or a label that shows its "&" since it leads to no field.
std::vector<LayoutFault> MnemonicFaults(const QWidget& window);

// The faults as lines, for a test's failure message.
std::string Describe(const std::vector<LayoutFault>& faults);

} // namespace corvane::shell::ui
