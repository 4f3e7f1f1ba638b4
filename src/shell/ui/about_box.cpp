#include "shell/ui/about_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/command_help.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/pictures.h"

namespace corvane::shell::ui {
namespace {

// The libraries the program and its archiver are built on, each under its own licence.
// Their names and licences are no words to translate: each licence is written as its SPDX
// identifier, which reads alike in every language; the line above them is a caption.
constexpr const char* kLibraries = "Qt %1 \u2013 LGPL-3.0-only\n"
                                   "libarchive \u2013 BSD-2-Clause\n"
                                   "Nettle \u2013 LGPL-3.0-or-later OR GPL-2.0-or-later\n"
                                   "libdeflate \u2013 MIT\n"
                                   "zlib \u2013 Zlib";

QLabel* NamedLabel(const char* name, const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  return label;
}

} // namespace

TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Form4");
  auto* picture = NamedLabel("Image1", {});
  picture->setPixmap(ClientPicture(0).pixmap(QSize(64, 64), devicePixelRatioF()));
  // The product facts stand here too, for a program folder without language files.
  QLabel* product = NamedLabel("Label1", "Corvane");
  QFont large = product->font();
  large.setPointSize(large.pointSize() + 6);
  large.setBold(true);
  product->setFont(large);
  // The version is the build's own, the one "--version" and the package state.
  const std::string_view programVersion = ProgramVersion();
  QLabel* version = NamedLabel(
      "Label2", "Version " + QString::fromUtf8(programVersion.data(),
                                               static_cast<qsizetype>(programVersion.size())));
  QLabel* purpose = NamedLabel("Label3", "Backs up and restores the data of your e-mail programs.");
  QLabel* librariesLine =
      NamedLabel("Label4", "Built with these libraries, each under its own licence:");
  QLabel* libraries = NamedLabel("Label5", QString::fromUtf8(kLibraries).arg(qVersion()));
  libraries->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* ok = new QPushButton;
  ok->setObjectName("Button1");
  ok->setText("OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->setHorizontalSpacing(16);
  layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(product, 0, 1);
  layout->addWidget(version, 1, 1);
  layout->addWidget(purpose, 2, 1);
  layout->addWidget(librariesLine, 3, 1);
  layout->addWidget(libraries, 4, 1);
  layout->addWidget(ok, 5, 0, 1, 2, Qt::AlignRight);
  layout->setRowMinimumHeight(3, 0);
  // The dialog opens at the size its texts need and may be made larger, never smaller.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

void TForm4::TitleAfter(const QString& aboutCaption) {
  if (!windowTitle().isEmpty()) return;
  setWindowTitle(WithoutMnemonic(aboutCaption) + "...");
}

} // namespace corvane::shell::ui
