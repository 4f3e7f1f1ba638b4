#include "shell/ui/desktop_session.h"

#include <cstdlib>
#include <string_view>

#include <QApplication>
#include <QSystemTrayIcon>

#include "platform/display.h"
#include "shell/program_context.h"
#include "shell/ui/main_window.h"
#include "shell/ui/pictures.h"
#include "shell/ui/qt_prompts.h"

namespace corvane::shell::ui {
namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

} // namespace

bool DisplayInUse() {
  // Qt ends the process when the display it is to use cannot be opened, so an X display
  // counts only when it answers. A Wayland display is taken at its word; a platform that
  // draws elsewhere (offscreen, a framebuffer) needs no display at all.
  const std::string_view chosen = Variable("QT_QPA_PLATFORM");
  const std::string_view qtPlatform = chosen.substr(0, chosen.find(':'));
  if (qtPlatform == "xcb") return platform::DisplayReachable();
  if (qtPlatform.starts_with("wayland")) return !Variable("WAYLAND_DISPLAY").empty();
  if (!qtPlatform.empty()) return true;
  return !Variable("WAYLAND_DISPLAY").empty() || platform::DisplayReachable();
}

DesktopSession::DesktopSession(int& argc, char** argv)
    : application_(std::make_unique<QApplication>(argc, argv)) {
  const QString title =
      QString::fromUtf8(kApplicationTitle.data(), static_cast<qsizetype>(kApplicationTitle.size()));
  QApplication::setApplicationName(title);
  QApplication::setWindowIcon(ClientPicture(0));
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
    trayIcon_ = std::make_unique<QSystemTrayIcon>(ClientPicture(0));
    trayIcon_->setToolTip(QString::fromStdString(hint));
    trayIcon_->show();
  };
  hooks.removeTrayIcon = [this] { trayIcon_.reset(); };
  hooks.contextCreated = [this](ProgramContext& context) {
    if (prompts_ != nullptr) FollowContext(*prompts_, context);
  };
}

} // namespace corvane::shell::ui
