/*
 * Shows a message in a modal box once a QApplication exists, and otherwise hands it to the
 * fallback. ToolkitReady decides this anew for each message, so a display that was out of reach
 * for one message can still serve a later one.
 */
#include "agent/error_box_prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace corvane::agent {

ErrorBoxPrompts::ErrorBoxPrompts(std::function<bool()> displayReachable,
                                 platform::Prompts& fallback)
    : displayReachable_(std::move(displayReachable)), fallback_(fallback) {}

// Defined here because the header only declares QApplication, and deleting it needs the full type.
ErrorBoxPrompts::~ErrorBoxPrompts() = default;

bool ErrorBoxPrompts::ToolkitReady() {
  if (QApplication::instance() != nullptr) return true;
  if (!displayReachable_ || !displayReachable_()) return false;
  application_ = std::make_unique<QApplication>(argc_, argv_);
  // The agent has no window of its own: closing a box must not end anything.
  QApplication::setQuitOnLastWindowClosed(false);
  return true;
}

platform::MessageAnswer ErrorBoxPrompts::ShowMessage(const platform::MessageRequest& request) {
  if (!ToolkitReady()) return fallback_.ShowMessage(request);
  QMessageBox box(request.icon == platform::MessageIcon::kError ? QMessageBox::Critical
                                                                : QMessageBox::Warning,
                  QString::fromStdString(request.caption), QString::fromStdString(request.text),
                  QMessageBox::Ok);
  // Blocks the caller until the user closes the box.
  box.exec();
  return platform::DismissAnswer(request.buttons);
}

} // namespace corvane::agent
