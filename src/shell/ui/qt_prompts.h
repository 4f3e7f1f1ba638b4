#pragma once

// The questions to the user as dialogs: message boxes, the password prompt
// `Tpasswordform1`, the running-programs dialog `TForm5` and the volume requests. Used
// whenever the program has a display.

#include <functional>
#include <optional>

#include "platform/path_mapper.h"
#include "platform/prompts.h"
#include "shell/caption_source.h"

namespace corvane::shell::ui {

class QtPrompts final : public platform::Prompts {
public:
  // The captions of the language in use, asked for at each dialog; none when unset.
  using CaptionProvider = std::function<std::optional<CaptionSource>()>;

  QtPrompts() = default;
  // paths lets the volume request offer a file picker in the Windows environment.
  explicit QtPrompts(CaptionProvider captions,
                     std::optional<platform::PathMapper> paths = std::nullopt)
      : captions_(std::move(captions)), paths_(std::move(paths)) {}

  // The context that knows the language is made after its prompts, so the provider can
  // come later.
  void SetCaptionProvider(CaptionProvider captions) { captions_ = std::move(captions); }
  void SetPaths(platform::PathMapper paths) { paths_ = std::move(paths); }

  platform::MessageAnswer ShowMessage(const platform::MessageRequest& request) override;
  std::optional<std::string> AskPassword(const platform::PasswordRequest& request) override;
  platform::RunningProgramsChoice
  AskAboutRunningPrograms(const platform::RunningProgramsRequest& request) override;
  std::optional<std::string> AskForVolume(const platform::VolumeRequest& request) override;

private:
  std::optional<CaptionSource> Captions() const;

  CaptionProvider captions_;
  std::optional<platform::PathMapper> paths_;
};

} // namespace corvane::shell::ui
