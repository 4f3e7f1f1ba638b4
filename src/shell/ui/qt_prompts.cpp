/*
 * Turns each platform prompt request into a modal dialog and its result back into a platform
 * answer. Message boxes are driven by a table pairing Qt buttons with answers, used both to build
 * the box and to read the click. The other prompts fetch the captions anew, build their form on
 * the stack and return what its Ask() gives.
 */
#include "shell/ui/qt_prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "shell/ui/password_form.h"
#include "shell/ui/running_programs_form.h"
#include "shell/ui/volume_form.h"

namespace corvane::shell::ui {
namespace {

QMessageBox::Icon IconOf(platform::MessageIcon icon) {
  switch (icon) {
  case platform::MessageIcon::kError:
    return QMessageBox::Critical;
  case platform::MessageIcon::kWarning:
    return QMessageBox::Warning;
  case platform::MessageIcon::kInformation:
    return QMessageBox::Information;
  case platform::MessageIcon::kQuestion:
    return QMessageBox::Question;
  case platform::MessageIcon::kNone:
    break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonAnswer {
  QMessageBox::StandardButton button;
  platform::MessageAnswer answer;
};

// The order matters: ShowMessage makes the first entry the default button, and relies on the list
// never being empty.
std::vector<ButtonAnswer> ButtonsOf(platform::MessageButtons buttons) {
  using platform::MessageAnswer;
  switch (buttons) {
  case platform::MessageButtons::kOkCancel:
    return {{QMessageBox::Ok, MessageAnswer::kOk}, {QMessageBox::Cancel, MessageAnswer::kCancel}};
  case platform::MessageButtons::kYesNo:
    return {{QMessageBox::Yes, MessageAnswer::kYes}, {QMessageBox::No, MessageAnswer::kNo}};
  case platform::MessageButtons::kOk:
    break;
  }
  return {{QMessageBox::Ok, MessageAnswer::kOk}};
}

// The window the dialog belongs to: the one the user works in.
QWidget* Owner() {
  // Null when no window of the program is active; the dialog then has no parent.
  return QApplication::activeWindow();
}

} // namespace

std::optional<CaptionSource> QtPrompts::Captions() const {
  return captions_ ? captions_() : std::nullopt;
}

platform::MessageAnswer QtPrompts::ShowMessage(const platform::MessageRequest& request) {
  QMessageBox box(IconOf(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::NoButton, Owner());
  box.setObjectName("MessageBox");
  const std::vector<ButtonAnswer> buttons = ButtonsOf(request.buttons);
  for (const ButtonAnswer& entry : buttons)
    box.addButton(entry.button);
  box.setDefaultButton(buttons.front().button);
  for (const ButtonAnswer& entry : buttons) {
    // Replaces the first button as default when the request names another: for kYesNo with kNo,
    // Yes is set above and No takes over here. An answer the box lacks leaves the first in place.
    if (request.defaultAnswer == entry.answer) box.setDefaultButton(entry.button);
  }
  // Escape and the close button give the box's dismiss answer, which is one of its own.
  const platform::MessageAnswer dismissed = platform::DismissAnswer(request.buttons);
  for (const ButtonAnswer& entry : buttons) {
    if (entry.answer == dismissed) box.setEscapeButton(entry.button);
  }
  box.exec();
  for (const ButtonAnswer& entry : buttons) {
    // The click is matched by button pointer, so the return value of exec() is not needed.
    if (box.clickedButton() == box.button(entry.button)) return entry.answer;
  }
  return dismissed;
}

std::optional<std::string> QtPrompts::AskPassword(const platform::PasswordRequest& request) {
  const std::optional<CaptionSource> captions = Captions();
  // The form gets a pointer into the local optional, or null without captions, so that local is
  // declared first and outlives the form.
  Tpasswordform1 form(request, captions ? &*captions : nullptr, Owner());
  return form.Ask();
}

platform::RunningProgramsChoice
QtPrompts::AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) {
  const std::optional<CaptionSource> captions = Captions();
  TForm5 form(request, captions ? &*captions : nullptr, Owner());
  return form.Ask();
}

std::optional<std::string> QtPrompts::AskForVolume(const platform::VolumeRequest& request) {
  const std::optional<CaptionSource> captions = Captions();
  // The path mapper is passed as a pointer to the member, null when none was set.
  TVolumeForm form(request, captions ? &*captions : nullptr, paths_ ? &*paths_ : nullptr, Owner());
  return form.Ask();
}

} // namespace corvane::shell::ui
