#pragma once

// Puts a language's captions on the windows: every control whose object name is a key of
// the section named like its window takes the key's value as its caption, by the kind of
// control (button, label, check box, radio button, group box, tab page), and a key named
// like the window gives the window's title. Captioned controls take the language's font
// size rule; their design size is remembered at the first application, so that applying
// captions again, or another language, never lets a font grow twice.

#include "shell/caption_source.h"

#include <QString>

class QWidget;

namespace corvane::shell::ui {

// One window (its object name is the section) and every control below it.
void ApplyCaptions(QWidget& window, const CaptionSource& captions);

// A caption as plain text, for a place that shows no mnemonic (a window title): the "&"
// that marks the mnemonic letter dropped, a doubled "&&" kept as one.
QString WithoutMnemonic(const QString& caption);

// Every window of the program that exists now, shown or not.
void ApplyCaptionsToAllWindows(const CaptionSource& captions);

} // namespace corvane::shell::ui
