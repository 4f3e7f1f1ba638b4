/*
 * Builds a small dialog of picture, two labels and a default button, whose widgets carry object
 * names but no texts, so that ApplyCaptions can fill them from the section "Form4".
 */
#include "shell/ui/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/pictures.h"

namespace corvane::shell::ui {

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
  setObjectName("Form4");
  auto* picture = new QLabel;
  picture->setObjectName("Image1");
  picture->setPixmap(ClientPicture(0).pixmap(32, 32));
  auto* product = new QLabel;
  product->setObjectName("Label1");
  QFont large = product->font();
  // The size is relative to the label's own font: 9 points become 13.
  large.setPointSize(large.pointSize() + 4);
  large.setBold(true);
  product->setFont(large);
  auto* version = new QLabel;
  version->setObjectName("Label2");
  auto* ok = new QPushButton;
  ok->setObjectName("Button1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  for (QLabel* label : {picture, product, version}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  layout->addWidget(ok, 0, Qt::AlignCenter);
  // The dialog follows its layout's size hint, so a longer caption widens it and the user cannot
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm4::TitleAfter(const QString& aboutCaption) {
  setWindowTitle(aboutCaption + "...");
}

} // namespace corvane::shell::ui
