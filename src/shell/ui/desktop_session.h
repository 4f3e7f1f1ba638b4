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

class QtPrompts;

// Whether a display is in use: an X display that answers, a Wayland display named in the
// environment, or a Qt platform chosen there that shows its windows on a screen. The
// platforms that draw into memory only (offscreen, minimal) count as no display, so that
// a command run under them never waits on a window nobody can see.
bool DisplayInUse();

// The dialogs of prompts take their captions from the language the context has in force,
// asked at each dialog so that a language change shows at the next one, and their file
// pickers map files of the context's Windows environment. The context must outlive the
// prompts' use (it owns them in the program).
void FollowContext(QtPrompts& prompts, ProgramContext& context);

class DesktopSession {
public:
  // Makes the application; Qt takes its own options out of the arguments.
  DesktopSession(int& argc, char** argv);
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;
  ~DesktopSession();

  // The dialogs that ask the user. They follow the context made with them (AddHooks).
  std::unique_ptr<platform::Prompts> MakePrompts();
  // The main window, the notification-area icon, and the prompts' link to the context.
  void AddHooks(StartHooks& hooks);

private:
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QSystemTrayIcon> trayIcon_;
  // The prompts made last; the context they go to owns them.
  QtPrompts* prompts_ = nullptr;
};

} // namespace corvane::shell::ui
