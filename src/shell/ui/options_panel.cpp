#include "shell/ui/options_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/setting_values.h"
#include "settings/settings.h"
#include "shell/program_context.h"
#include "shell/shell_messages.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/volume_sizes.h"
#include "ui_options_panel.h"

namespace corvane::shell::ui {
namespace {

constexpr std::string_view kMessageVerifyAfterBackup = "MessageVerifyAfterBackup";
constexpr std::string_view kMessageReuseEarlierBackup = "MessageReuseEarlierBackup";

// A field is left when the user moves on within the window; focus taken by another
// window (a message box, a menu) is no leaving.
bool LeavesField(const QEvent& event) {
  // Only a focus-out event may be cast to QFocusEvent, so the type is tested first.
  if (event.type() != QEvent::FocusOut) return false;
  const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

OptionsPanel::OptionsPanel(ProgramContext& context, Place place, QWidget* parent)
    : QWidget(parent), context_(context), place_(place),
      ui_(std::make_unique<Ui::OptionsPanelForm>()) {
  ui_->setupUi(this);
  if (place_ == Place::kDialog) {
    cancelButton_ = new QPushButton(this);
    cancelButton_->setObjectName("Button2");
    cancelButton_->setAutoDefault(false);
    ui_->buttonRow->addWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, &OptionsPanel::cancelled);
  }
  // The rule stands below the fields from the start, so that nobody learns it from a
  // refusal. It is one short line in every language, and a line that does not wrap
  // widens the panel instead of squeezing the fields above it at the smallest size.
  passwordRule_ = new QLabel(ui_->GroupBox4);
  passwordRule_->setObjectName("Label67");
  ui_->securityLayout->addWidget(passwordRule_, 3, 1);
  // Checking reads every archive a second time, so it is the user's choice, and stands
  // with the other choices about the archives written.
  verifyAfterBackup_ = new QCheckBox(ui_->GroupBox3);
  verifyAfterBackup_->setObjectName("CheckBoxVerifyAfterBackup");
  ui_->volumesLayout->addWidget(verifyAfterBackup_, 2, 0, 1, 2);
  // Copying what did not change from the folder's earlier archive is proven byte for
  // byte, and on by default; a user who wants every byte compressed anew turns it off.
  reuseEarlierBackup_ = new QCheckBox(ui_->GroupBox3);
  reuseEarlierBackup_->setObjectName("CheckBoxReuseEarlierBackup");
  ui_->volumesLayout->addWidget(reuseEarlierBackup_, 3, 0, 1, 2);
  // The keep field takes digits only; the "no more than two" is its length.
  ui_->Edit5->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ui_->Edit5));
  for (QWidget* field : {static_cast<QWidget*>(ui_->Edit5), static_cast<QWidget*>(ui_->Edit6),
                         static_cast<QWidget*>(ui_->Edit7)}) {
    field->installEventFilter(this);
  }

  connect(ui_->ComboBox2, &QComboBox::currentIndexChanged, this, &OptionsPanel::ChooseLanguage);
  // The mode itself changes only with "Save"; the radio buttons only grey the keep field.
  connect(ui_->RadioButton3, &QRadioButton::toggled, this, &OptionsPanel::UpdateEnabled);
  connect(ui_->RadioButton15, &QRadioButton::toggled, this, [this](bool split) {
    context_.Settings().MultipleVolumes = split;
    UpdateEnabled();
  });
  connect(ui_->ComboBox4, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) context_.Settings().Volumes = index;
  });
  connect(ui_->CheckBox5, &QCheckBox::toggled, this, [this](bool protect) {
    context_.Settings().BackupUsePsw = protect;
    UpdateEnabled();
  });
  connect(verifyAfterBackup_, &QCheckBox::toggled, this,
          [this](bool verify) { context_.Settings().VerifyAfterBackup = verify; });
  connect(reuseEarlierBackup_, &QCheckBox::toggled, this,
          [this](bool reuse) { context_.Settings().ReuseEarlierBackup = reuse; });
  connect(ui_->Button7, &QPushButton::clicked, this, &OptionsPanel::RestoreDefaults);
  connect(ui_->Button1, &QPushButton::clicked, this, &OptionsPanel::Save);

  ShowOptions();
}

// Defined here because unique_ptr needs the complete form type to delete it.
OptionsPanel::~OptionsPanel() = default;

void OptionsPanel::FillLanguageList() {
  // Unblocked, the first item added to the emptied box would become current and ChooseLanguage
  // would switch the program to it.
  const QSignalBlocker blocker(ui_->ComboBox2);
  ui_->ComboBox2->clear();
  const std::vector<std::string> languages = context_.Languages().LanguageList();
  for (const std::string& language : languages) {
    ui_->ComboBox2->addItem(QString::fromStdString(language));
  }
  ui_->ComboBox2->setCurrentIndex(IndexOfLanguage(languages, context_.Settings().Language));
}

void OptionsPanel::ShowOptions() {
  FillLanguageList();
  passwordRule_->setText(QString::fromStdString(context_.Text(kMessagePasswordRule)));
  verifyAfterBackup_->setText(QString::fromStdString(context_.Text(kMessageVerifyAfterBackup)));
  reuseEarlierBackup_->setText(QString::fromStdString(context_.Text(kMessageReuseEarlierBackup)));
  const settings::Settings& settings = context_.Settings();
  {
    const QSignalBlocker modeBlocker(ui_->RadioButton3);
    const QSignalBlocker splitBlocker(ui_->RadioButton15);
    const QSignalBlocker sizeBlocker(ui_->ComboBox4);
    const QSignalBlocker protectBlocker(ui_->CheckBox5);
    const QSignalBlocker verifyBlocker(verifyAfterBackup_);
    verifyAfterBackup_->setChecked(settings.VerifyAfterBackup);
    const QSignalBlocker reuseBlocker(reuseEarlierBackup_);
    reuseEarlierBackup_->setChecked(settings.ReuseEarlierBackup);
    if (settings.BackupMode == 1) {
      ui_->RadioButton3->setChecked(true);
    } else {
      ui_->RadioButton4->setChecked(true);
      ui_->CheckBox4->setChecked(settings.BackupMode == 3);
    }
    ui_->Edit5->setText(QString::number(settings.BackupKeep));
    ui_->CheckBox5->setChecked(settings.BackupUsePsw);
    const QString password = QString::fromStdString(settings.StoredPassword);
    ui_->Edit6->setText(password);
    ui_->Edit7->setText(password);
    (settings.MultipleVolumes ? ui_->RadioButton15 : ui_->RadioButton14)->setChecked(true);
    ui_->ComboBox4->clear();
    ui_->ComboBox4->addItems(VolumeSizeNames(context_.Languages()));
    ui_->ComboBox4->setCurrentIndex(std::clamp(settings.Volumes, 0, kVolumeSizeCount - 1));
  }
  UpdateEnabled();
}

void OptionsPanel::UpdateEnabled() {
  const bool keep = !ui_->RadioButton3->isChecked();
  ui_->CheckBox4->setEnabled(keep);
  ui_->Edit5->setEnabled(keep);
  ui_->Label15->setEnabled(keep);
  const bool protect = ui_->CheckBox5->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(ui_->Label16), static_cast<QWidget*>(ui_->Edit6),
                           static_cast<QWidget*>(ui_->Label17), static_cast<QWidget*>(ui_->Edit7),
                           static_cast<QWidget*>(passwordRule_)}) {
    control->setEnabled(protect);
  }
  ui_->ComboBox4->setEnabled(ui_->RadioButton15->isChecked());
}

void OptionsPanel::ChooseLanguage(int index) {
  if (index < 0) return;
  const std::string language = ui_->ComboBox2->itemText(index).toStdString();
  context_.Languages().ChangeLanguage(language);
  context_.Settings().Language = language;
  verifyAfterBackup_->setText(QString::fromStdString(context_.Text(kMessageVerifyAfterBackup)));
  reuseEarlierBackup_->setText(QString::fromStdString(context_.Text(kMessageReuseEarlierBackup)));
  emit languageChanged();
}

void OptionsPanel::LeaveKeepField() {
  bool number = false;
  const int keep = ui_->Edit5->text().toInt(&number);
  // An empty field fails the conversion and '0' or '00' gives 0; each becomes 1, while '07' stays
  // and counts as 7.
  if (!number || keep == 0) ui_->Edit5->setText("1");
}

void OptionsPanel::LeaveRetypeField() {
  if (ui_->Edit7->text() == ui_->Edit6->text()) {
    context_.Settings().StoredPassword = ui_->Edit6->text().toStdString();
    return;
  }
  checkingRetype_ = true;
  context_.ShowError(context_.Text(kMessagePasswordsDiffer));
  checkingRetype_ = false;
  ui_->Edit7->clear();
  ui_->Edit6->selectAll();
  // The focus is on its way elsewhere while this runs: it is taken back once it got there.
  QMetaObject::invokeMethod(
      this, [this] { ui_->Edit6->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

bool OptionsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (!LeavesField(*event)) return QWidget::eventFilter(watched, event);
  if (watched == ui_->Edit5) {
    LeaveKeepField();
  } else if (watched == ui_->Edit6) {
    // Leaving the password field leads to the retype field. The call is queued so that it runs
    // after the focus change under way, and looks then whether protection still has the field
    // enabled.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (ui_->Edit7->isEnabled()) ui_->Edit7->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
  } else if (watched == ui_->Edit7 && !checkingRetype_) {
    LeaveRetypeField();
  }
  return QWidget::eventFilter(watched, event);
}

int OptionsPanel::ChosenMode() const {
  if (ui_->RadioButton3->isChecked()) return 1;
  return ui_->CheckBox4->isChecked() ? 3 : 2;
}

void OptionsPanel::Save() {
  settings::Settings& settings = context_.Settings();
  // toUcs4 counts code points, not UTF-16 units: four characters beyond the 16-bit range have a
  // QString size of 8 but count as 4 here and are refused.
  if (ui_->CheckBox5->isChecked() && ui_->Edit6->text().toUcs4().size() < 5) {
    context_.ShowError(context_.Text("Message23"));
  } else {
    LeaveKeepField();
    // The new count must be in the settings before SaveOptions is given them; on failure the old
    // one goes back, and ShowOptions then displays it.
    const int32_t keepBefore = settings.BackupKeep;
    settings.BackupKeep = ui_->Edit5->text().toInt();
    if (platform::Status saved = context_.SettingsStore().SaveOptions(settings, ChosenMode());
        !saved) {
      settings.BackupKeep = keepBefore;
      context_.ShowError(context_.Text(settings::kMessageSettingsNotSaved) + "\n" +
                         saved.message());
    }
  }
  ShowOptions();
  emit saveFinished();
}

void OptionsPanel::RestoreDefaults() {
  settings::RestoreDefaultOptions(context_.Settings());
  ShowOptions();
}

void OptionsPanel::showEvent(QShowEvent* event) {
  // A window coming back from the task bar is no new showing: what is typed stays.
  if (!event->spontaneous()) ShowOptions();
  QWidget::showEvent(event);
}

TForm9::TForm9(ProgramContext& context, QWidget* parent)
    : QDialog(parent), panel_(new OptionsPanel(context, OptionsPanel::Place::kDialog, this)) {
  setObjectName("Form9");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_);
  // The dialog may open before any window was captioned, and after a language change
  // made here the main window's captions reach it only when it listens.
  const auto applyCaptions = [this, &context] {
    if (std::optional<CaptionSource> captions = context.Languages().Captions()) {
      ApplyCaptions(*this, *captions);
    }
  };
  applyCaptions();
  connect(panel_, &OptionsPanel::languageChanged, this, applyCaptions);
  connect(panel_, &OptionsPanel::languageChanged, this, &TForm9::languageChanged);
  connect(panel_, &OptionsPanel::saveFinished, this, &QDialog::accept);
  // Return saves, as the dialog's main button; Escape cancels.
  if (auto* save = panel_->findChild<QPushButton*>("Button1")) save->setDefault(true);
  connect(panel_, &OptionsPanel::cancelled, this, &QDialog::reject);
}

} // namespace corvane::shell::ui
