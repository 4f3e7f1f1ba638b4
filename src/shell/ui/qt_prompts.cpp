#include "shell/ui/qt_prompts.h"

#include <QMessageBox>

namespace corvane::shell::ui {

platform::MessageAnswer QtPrompts::ShowMessage(const platform::MessageRequest& request) {
  QMessageBox::critical(nullptr, QString::fromStdString(request.caption),
                        QString::fromStdString(request.text));
  return platform::MessageAnswer::kOk;
}

std::optional<std::string> QtPrompts::AskPassword(const platform::PasswordRequest&) {
  return std::nullopt;
}

platform::RunningProgramsChoice
QtPrompts::AskAboutRunningPrograms(const platform::RunningProgramsRequest&) {
  return platform::RunningProgramsChoice::kCancel;
}

std::optional<std::string> QtPrompts::AskForVolume(const platform::VolumeRequest& request) {
  return request.path;
}

} // namespace corvane::shell::ui
