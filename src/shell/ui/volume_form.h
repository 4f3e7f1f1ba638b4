#pragma once

// The request for a further volume of a multi-volume archive: while reading, where the
// next volume lies (a path the user may change, by hand or with a file picker); while
// writing, a confirmation before the next volume is written.

#include <optional>
#include <string>

#include "platform/path_mapper.h"
#include "platform/prompts.h"
#include "shell/ui/prompt_dialog.h"

class QLineEdit;

namespace corvane::shell::ui {

class TVolumeForm : public PromptDialog {
  Q_OBJECT
public:
  // paths maps the picker's host files to Windows paths; without it there is no picker.
  TVolumeForm(const platform::VolumeRequest& request, const CaptionSource* captions,
              const platform::PathMapper* paths, QWidget* parent = nullptr);

  // Shows the request modally: the path to go on with, nothing on Cancel.
  std::optional<std::string> Ask();

private:
  void Browse();

  const platform::PathMapper* paths_;
  QLineEdit* edit1_ = nullptr;
};

} // namespace corvane::shell::ui
