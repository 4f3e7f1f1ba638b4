#pragma once

// What the prompts' dialogs share: each is modal, with a title bar and a close button and
// no other window buttons, named by its section of the language file. Its captions come
// from the language first; the texts the request brings are put over them where given.

#include <string>

#include <QDialog>
#include <QString>

#include "shell/caption_source.h"

namespace corvane::shell::ui {

template <class Control> void SetTextWhenGiven(Control& control, const std::string& text) {
  if (!text.empty()) control.setText(QString::fromStdString(text));
}

class PromptDialog : public QDialog {
  Q_OBJECT
protected:
  PromptDialog(const char* section, QWidget* parent);

  // Call once the controls are made: the language's captions, then the request's title
  // when it gives one.
  void ShowCaptions(const CaptionSource* captions, const std::string& title);
};

} // namespace corvane::shell::ui
