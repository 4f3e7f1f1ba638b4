#include "shell/ui/desktop_session.h"

#include <cstdlib>
#include <string_view>

#include <QApplication>
#include <QSystemTrayIcon>

#include "shell/ui/main_window.h"
#include "shell/ui/pictures.h"
#include "shell/ui/qt_prompts.h"

namespace corvane::shell::ui {
namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

} // namespace

bool DisplayInUse() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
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

std::unique_ptr<platform::Prompts> DesktopSession::MakePrompts() const {
  return std::make_unique<QtPrompts>();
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
}

} // namespace corvane::shell::ui
