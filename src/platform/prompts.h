#pragma once

// The one way the program asks the user something: message boxes, the password request,
// the choice about running programs and the request for a further archive volume. The
// user interface implements it with dialogs when a display is in use; here are the
// terminal's implementation and the answers given when nobody can be asked.
//
// Every text shown comes from the caller, who takes it from the language files; an
// implementation adds only its own keys and hints (such as "[y/n]").

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

enum class MessageButtons { kOk, kOkCancel, kYesNo };
enum class MessageIcon { kNone, kError, kWarning, kInformation, kQuestion };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

struct MessageRequest {
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kNone;
  // The button that Return presses: the first one when unset. A question whose Yes
  // destroys data makes No the default, so that a hurried Return loses nothing.
  std::optional<MessageAnswer> defaultAnswer = std::nullopt;
};

// The answer of a box that is dismissed without a button: Cancel when the box offers it,
// otherwise No, otherwise OK. Every answer is thus one of the box's own buttons.
MessageAnswer DismissAnswer(MessageButtons buttons);

struct PasswordRequest {
  std::string caption;
  std::string label;
};

// The running-programs dialog. The values are the dialog's results, which callers store.
enum class RunningProgramsChoice {
  kCancel = 0,     // cancel the job (also: the dialog closed any other way)
  kCloseAll = 1,   // terminate the programs listed, then go on
  kCheckAgain = 3, // "OK": the user closed them by hand; look again
};

struct RunningProgramsRequest {
  std::string caption;
  std::string label;
  std::vector<std::string> windowTitles;
  // Captions of the three buttons.
  std::string checkAgainCaption;
  std::string closeAllCaption;
  std::string cancelCaption;
};

enum class VolumeDirection { kReading, kWriting };

struct VolumeRequest {
  VolumeDirection direction = VolumeDirection::kReading;
  int volumeNumber = 0;
  std::string text;
  std::string caption;
  // Where the volume is expected (reading) or will be written (writing).
  std::string path;
};

class Prompts {
public:
  virtual ~Prompts() = default;

  virtual MessageAnswer ShowMessage(const MessageRequest& request) = 0;

  // The password typed, which may be empty; nullopt when the user cancels.
  virtual std::optional<std::string> AskPassword(const PasswordRequest& request) = 0;

  virtual RunningProgramsChoice AskAboutRunningPrograms(const RunningProgramsRequest& request) = 0;

  // The path of the volume to go on with (the proposed one, or another the user names
  // when reading); nullopt when the user cancels. A request while writing only confirms:
  // whether the drive has room is the caller's check, which shows its own error and asks
  // again when it has not.
  virtual std::optional<std::string> AskForVolume(const VolumeRequest& request) = 0;

  // A Yes/No question; true for Yes.
  bool Confirm(const std::string& text, const std::string& caption);

  // False when nobody answers (the unattended answers): a caller that would repeat a
  // question until the situation changes must give up instead of asking again.
  virtual bool CanAskUser() const { return true; }
};

// Prompts on the process's controlling terminal (/dev/tty), whatever its standard
// streams are redirected to; an Error when the process has no controlling terminal.
Result<std::unique_ptr<Prompts>> MakeTerminalPrompts();

// The answers when nobody can be asked: every prompt takes its cancel answer, except a
// request for a further volume while writing, which is confirmed, since volumes are
// files beside the archive.
std::unique_ptr<Prompts> MakeUnattendedPrompts();

// How this process asks: `displayPrompts` when the caller has a display in use and
// passes its dialogs, otherwise the terminal when there is one, otherwise the
// unattended answers.
std::unique_ptr<Prompts> MakePrompts(std::unique_ptr<Prompts> displayPrompts = nullptr);

} // namespace corvane::platform
