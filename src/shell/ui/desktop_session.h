#pragma once

// What the program has when it runs on a desktop: the Qt application, the dialogs that ask
// the user, the main window and the notification-area icon shown while a command runs.
// Without a display none of it is made, and commands run with the terminal's prompts and
// no Qt at all.

#include <memory>

#include "platform/prompts.h"
#include "shell/start_sequence.h"

class QApplication;
class QSystemTrayIcon;

namespace corvane::shell::ui {

// Whether a display is in use: an X display that answers, a Wayland display named in the
// environment, or a Qt platform chosen there that needs neither (the offscreen one of the
// tests, for one).
bool DisplayInUse();

class DesktopSession {
public:
  // Makes the application; Qt takes its own options out of the arguments.
  DesktopSession(int& argc, char** argv);
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;
  ~DesktopSession();

  // The dialogs that ask the user.
  std::unique_ptr<platform::Prompts> MakePrompts() const;
  // The main window and the notification-area icon.
  void AddHooks(StartHooks& hooks);

private:
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QSystemTrayIcon> trayIcon_;
};

} // namespace corvane::shell::ui
