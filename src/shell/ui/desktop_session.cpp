#include "shell/ui/desktop_session.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include "platform/display.h"
#include "shell/program_context.h"
#include "shell/ui/main_window.h"
#include "shell/ui/program_icon.h"
#include "shell/ui/qt_prompts.h"
#include "shell/ui/standard_texts.h"

namespace corvane::shell::ui {

bool DisplayInUse() {
  // Qt ends the process when the display it is to use cannot be opened, and a question on
  // a platform that draws into memory waits for ever: the platform layer decides.
  return platform::ScreenInUse();
}

DesktopSession::DesktopSession(int& argc, char** argv)
    : application_(std::make_unique<QApplication>(argc, argv)) {
  const QString title =
      QString::fromUtf8(kApplicationTitle.data(), static_cast<qsizetype>(kApplicationTitle.size()));
  QApplication::setApplicationName(title);
  QApplication::setWindowIcon(ProgramIcon());
}

DesktopSession::~DesktopSession() {
  // The icon belongs to the application and goes before it.
  trayIcon_.reset();
}

void FollowContext(QtPrompts& prompts, ProgramContext& context) {
  prompts.SetCaptionProvider([&context] { return context.Languages().Captions(); });
  prompts.SetPaths(context.Files().Paths());
}

std::unique_ptr<platform::Prompts> DesktopSession::MakePrompts() {
  auto prompts = std::make_unique<QtPrompts>();
  prompts_ = prompts.get();
  return prompts;
}

void DesktopSession::AddHooks(StartHooks& hooks) {
  hooks.showMainWindow = [](ProgramContext& context) { return ShowMainWindow(context); };
  hooks.addTrayIcon = [this](const std::string& hint) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    trayIcon_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    trayIcon_->setToolTip(QString::fromStdString(hint));
    trayIcon_->show();
  };
  hooks.removeTrayIcon = [this] { trayIcon_.reset(); };
  hooks.contextCreated = [this](ProgramContext& context) {
    if (prompts_ != nullptr) FollowContext(*prompts_, context);
    InstallStandardTexts(context);
  };
}

} // namespace corvane::shell::ui
