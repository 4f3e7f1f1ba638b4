#pragma once

// The About box `TForm4`: the product's name and version with an "OK" button. Its title
// is the main window's "About" caption followed by "...", so it reads in the language in
// force.

#include <QDialog>

class QLabel;
class QPushButton;

namespace corvane::shell::ui {

class TForm4 : public QDialog {
  Q_OBJECT
public:
  explicit TForm4(QWidget* parent = nullptr);

  // Takes its title from the caption of the button that opens it.
  void TitleAfter(const QString& aboutCaption);
};

} // namespace corvane::shell::ui
