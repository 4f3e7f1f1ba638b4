#pragma once

// The About box `TForm4`: the product's picture, name and version, the libraries the
// program is built on with their licences, and an "OK" button that Return and Escape
// press too. Its title comes from the language file; without one it is the main window's
// "About" caption followed by "...", so it reads in the language in force.

#include <QDialog>

namespace corvane::shell::ui {

class TForm4 : public QDialog {
  Q_OBJECT
public:
  explicit TForm4(QWidget* parent = nullptr);

  // Takes its title from the caption of the button that opens it, without its mnemonic,
  // unless the language gave the box a title of its own.
  void TitleAfter(const QString& aboutCaption);
};

} // namespace corvane::shell::ui
