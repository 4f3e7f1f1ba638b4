/*
 * Builds the volume prompt in code and turns the user's answer into a path. The constructor sets
 * the field up by the request's direction, Browse may replace its text through the file picker,
 * and Ask runs the dialog and reads the field. Paths stay in Windows form in the field and are
 * host paths only around the picker.
 */
#include "shell/ui/volume_form.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::shell::ui {

TVolumeForm::TVolumeForm(const platform::VolumeRequest& request, const CaptionSource* captions,
                         const platform::PathMapper* paths, QWidget* parent)
    : PromptDialog("volumeform1", parent), paths_(paths) {
  const bool reading = request.direction == platform::VolumeDirection::kReading;
  auto* layout = new QVBoxLayout(this);
  // The dialog opens at the size its texts need and may be made larger, never smaller.
  layout->setSizeConstraint(QLayout::SetMinimumSize);

  auto* label1 = new QLabel(this);
  label1->setObjectName("Label1");
  label1->setWordWrap(true);
  layout->addWidget(label1);

  auto* pathRow = new QHBoxLayout;
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setMinimumWidth(360);
  edit1_->setText(QString::fromStdString(request.path));
  // A volume to be written goes where the archive's volumes go; only a volume to read
  // may lie elsewhere.
  edit1_->setReadOnly(!reading);
  pathRow->addWidget(edit1_);
  auto* button2 = new QPushButton(this);
  button2->setObjectName("Button2");
  button2->setAutoDefault(false);
  // Browse uses paths_ without a check, so the picker button must stay hidden when there is no
  // mapper.
  button2->setVisible(reading && paths_ != nullptr);
  pathRow->addWidget(button2);
  layout->addLayout(pathRow);
  connect(button2, &QPushButton::clicked, this, &TVolumeForm::Browse);

  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* button1 = new QPushButton(this);
  button1->setObjectName("Button1");
  button1->setDefault(true);
  auto* button3 = new QPushButton(this);
  button3->setObjectName("Button3");
  button3->setAutoDefault(false);
  row->addWidget(button1);
  row->addWidget(button3);
  layout->addLayout(row);
  connect(button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(button3, &QPushButton::clicked, this, &QDialog::reject);

  ShowCaptions(captions, request.caption);
  // Set after ShowCaptions, so that the request's own text stands whatever the captions put on the
  // label.
  label1->setText(QString::fromStdString(request.text));
}

// The text is answered as it stands, unchecked and possibly empty; closing the window counts as
// Cancel.
std::optional<std::string> TVolumeForm::Ask() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  return edit1_->text().toStdString();
}

void TVolumeForm::Browse() {
  // Stays empty when the field's text has no host path; the picker then chooses where to open.
  QString start;
  if (platform::Result<std::filesystem::path> host =
          paths_->ToHostPath(edit1_->text().toStdString());
      host) {
    start = QString::fromStdString(host->string());
  }
  const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), start);
  if (chosen.isEmpty()) return;
  // A chosen file without a Windows path leaves the field as it was.
  if (platform::Result<platform::WindowsPath> windows =
          paths_->ToWindowsPath(std::filesystem::path(chosen.toStdString()));
      windows) {
    edit1_->setText(QString::fromStdString(windows->ToString()));
  }
}

} // namespace corvane::shell::ui
