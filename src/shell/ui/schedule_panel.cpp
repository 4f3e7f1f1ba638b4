#include "shell/ui/schedule_panel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>

#include "platform/path_mapper.h"
#include "platform/program_files.h"
#include "settings/agent_registration.h"
#include "settings/date_time.h"
#include "settings/schedule.h"
#include "settings/setting_values.h"
#include "shell/program_context.h"
#include "shell/schedule_listing.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/client_tree.h"
#include "shell/ui/language_locale.h"
#include "shell/ui/pictures.h"
#include "ui_schedule_panel.h"

namespace corvane::shell::ui {
namespace {

// Where a node keeps its tick beside its code.
constexpr int kTickRole = Qt::UserRole + 1;
// Where a row of the identity and item lists keeps its entry's id, saved beside its tick.
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kRootImage = 2;
// Shown when the agent's start entry cannot be written; the reason follows it.
constexpr std::string_view kMessageAgentNotRegistered = "MessageAgentNotRegistered";
// The note beside the switch, on a Windows installation on disk.
constexpr std::string_view kMessageScheduleOnInstallation = "MessageScheduleOnInstallation";

// The role and the image must change together: IsTicked reads the role alone, so a change of image
// alone would show the user a tick that is never saved.
void SetTicked(QTreeWidgetItem& node, bool ticked) {
  node.setData(0, kTickRole, ticked);
  node.setIcon(0, TickImage(ticked ? 1 : 0));
}

void FillList(QListWidget& list, const settings::TickList& entries) {
  list.clear();
  for (const settings::TickedName& entry : entries) {
    auto* row = new QListWidgetItem(QString::fromStdString(entry.Caption), &list);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(entry.Ticked ? Qt::Checked : Qt::Unchecked);
    row->setData(kIdRole, QString::fromStdString(entry.Id));
  }
}

settings::TickList TicksOf(const QListWidget& list) {
  settings::TickList ticks;
  for (int row = 0; row < list.count(); ++row) {
    const QListWidgetItem& entry = *list.item(row);
    ticks.push_back({entry.text().toStdString(), entry.checkState() == Qt::Checked,
                     entry.data(kIdRole).toString().toStdString()});
  }
  return ticks;
}

QDate DateOf(double value) {
  const settings::CalendarDateTime moment = settings::DecodeDateTime(value);
  return QDate(moment.year, moment.month, moment.day);
}

QTime TimeOf(double value) {
  const settings::CalendarDateTime moment = settings::DecodeDateTime(value);
  return QTime(moment.hour, moment.minute, moment.second, moment.millisecond);
}

} // namespace

QRect TickImageRect(const QTreeWidget& tree, const QTreeWidgetItem& node) {
  // The rectangle is in viewport coordinates, the same as the mouse positions the event filter
  // gets from the viewport, and it begins after the node's indentation.
  const QRect cell = tree.visualItemRect(&node);
  // The image is drawn at the start of the cell, inside the item's focus margin.
  const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  // The margin counts on both sides: with icons 16 pixels wide and a margin of 3, the area that
  // toggles is 22 pixels wide and as high as the row.
  return QRect(cell.left(), cell.top(), tree.iconSize().width() + 2 * margin, cell.height());
}

bool IsTicked(const QTreeWidgetItem& node) {
  // A node that was never given a tick holds an invalid variant here, which reads as false.
  return node.data(0, kTickRole).toBool();
}

SchedulePanel::SchedulePanel(ProgramContext& context, Place place, QWidget* parent)
    : QWidget(parent), context_(context), place_(place),
      ui_(std::make_unique<Ui::SchedulePanelForm>()) {
  ui_->setupUi(this);
  ui_->Edit3->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ui_->Edit3));
  ui_->TreeView2->viewport()->installEventFilter(this);
  for (QWidget* control :
       {static_cast<QWidget*>(ui_->TreeView2), static_cast<QWidget*>(ui_->CheckListBox6),
        static_cast<QWidget*>(ui_->CheckListBox7), static_cast<QWidget*>(ui_->Edit3)}) {
    control->installEventFilter(this);
  }

  // Every field goes into the settings in force at once; they are stored with the others.
  settings::Settings& settings = context_.Settings();
  connect(ui_->Edit3, &QLineEdit::textChanged, this, [&settings](const QString& text) {
    const int interval = text.toInt();
    if (interval > 0) settings.BackupInterval = interval;
  });
  connect(ui_->ComboBox3, &QComboBox::currentIndexChanged, this, [&settings](int index) {
    if (index >= 0) settings.BackupPeriod = index;
  });
  connect(ui_->DateTime1, &QDateEdit::dateChanged, this, [&settings](QDate date) {
    settings.BackupDate = settings::EncodeDateTime({date.year(), date.month(), date.day()});
  });
  connect(ui_->Time1, &QTimeEdit::timeChanged, this, [&settings](QTime time) {
    settings.BackupTime = settings::EncodeDateTime(
        {1899, 12, 30, time.hour(), time.minute(), time.second(), time.msec()});
  });
  connect(ui_->Edit4, &QLineEdit::textChanged, this,
          [&settings](const QString& text) { settings.AutoBackupDir = text.toStdString(); });
  connect(ui_->CheckBox3, &QCheckBox::clicked, this, &SchedulePanel::Switch);
  connect(ui_->Button6, &QPushButton::clicked, this, &SchedulePanel::Browse);

  ui_->CheckListBox6->setEnabled(false);
  ui_->CheckListBox7->setEnabled(false);
  if (OnInstallation()) {
    installationNote_ = new QLabel(this);
    installationNote_->setObjectName("InstallationNote");
    installationNote_->setWordWrap(true);
    ui_->mainLayout->insertWidget(ui_->mainLayout->indexOf(ui_->CheckBox3) + 1, installationNote_);
  }
  FillFields();
  ShowSchedule();
}

bool SchedulePanel::OnInstallation() const {
  return context_.Prefix().installation() != nullptr;
}

SchedulePanel::~SchedulePanel() = default;

void SchedulePanel::FillUnitList() {
  // Without the blocker, adding the first unit to the emptied box would select index 0 and store
  // it as BackupPeriod, so a stored 2 would be lost before it is read below.
  const QSignalBlocker blocker(ui_->ComboBox3);
  ui_->ComboBox3->clear();
  for (const char* key : {"Message52", "Message53", "Message54", "Message55"}) {
    ui_->ComboBox3->addItem(QString::fromStdString(context_.Text(key)));
  }
  // A stored value out of range is only shown as the nearest unit: 7 selects the last entry, and
  // the setting itself stays 7 until the user picks another.
  ui_->ComboBox3->setCurrentIndex(std::clamp(context_.Settings().BackupPeriod, 0, 3));
}

void SchedulePanel::FillFields() {
  const settings::Settings& settings = context_.Settings();
  FillUnitList();
  const QSignalBlocker folderBlocker(ui_->Edit4);
  const QSignalBlocker intervalBlocker(ui_->Edit3);
  const QSignalBlocker dayBlocker(ui_->DateTime1);
  const QSignalBlocker timeBlocker(ui_->Time1);
  // The day and the time are written as the language writes them, not as the host does.
  const QLocale locale = LanguageLocale(context_.Languages());
  ui_->DateTime1->setLocale(locale);
  ui_->DateTime1->setDisplayFormat(ShortDateFormat(locale));
  ui_->Time1->setLocale(locale);
  ui_->Time1->setDisplayFormat(locale.timeFormat(QLocale::ShortFormat));
  ui_->Edit4->setText(QString::fromStdString(settings.AutoBackupDir));
  // A schedule runs at the logon of a Windows in use. On an installation on disk the
  // switch stays off, whatever the user's own settings say, and nothing registers the
  // agent; the note says why.
  ui_->CheckBox3->setChecked(settings.AutoBackup && !OnInstallation());
  ui_->CheckBox3->setEnabled(!OnInstallation());
  if (installationNote_ != nullptr)
    installationNote_->setText(
        QString::fromStdString(context_.Text(kMessageScheduleOnInstallation)));
  ui_->Edit3->setText(QString::number(settings.BackupInterval));
  ui_->DateTime1->setDate(DateOf(settings.BackupDate));
  ui_->Time1->setTime(TimeOf(settings.BackupTime));
  UpdateEnabled();
}

void SchedulePanel::UpdateEnabled() {
  // What the scheduled backups take and when only matters while they are on: the switch
  // alone stays active while they are off.
  const bool on = ui_->CheckBox3->isChecked();
  for (QWidget* control :
       {static_cast<QWidget*>(ui_->Label8), static_cast<QWidget*>(ui_->TreeView2),
        static_cast<QWidget*>(ui_->Label13), static_cast<QWidget*>(ui_->Label9),
        static_cast<QWidget*>(ui_->Label10), static_cast<QWidget*>(ui_->Edit3),
        static_cast<QWidget*>(ui_->ComboBox3), static_cast<QWidget*>(ui_->Label11),
        static_cast<QWidget*>(ui_->DateTime1), static_cast<QWidget*>(ui_->Label12),
        static_cast<QWidget*>(ui_->Time1), static_cast<QWidget*>(ui_->Label14),
        static_cast<QWidget*>(ui_->Edit4), static_cast<QWidget*>(ui_->Button6)}) {
    control->setEnabled(on);
  }
  UpdateListsEnabled();
}

void SchedulePanel::UpdateListsEnabled() {
  // A client's lists may be changed while it is ticked; its items only when its listing
  // lets them be chosen one by one.
  const QTreeWidgetItem* node = ui_->TreeView2->currentItem();
  const bool ticked =
      ui_->CheckBox3->isChecked() && currentClient_ > 0 && node != nullptr && IsTicked(*node);
  ui_->CheckListBox6->setEnabled(ticked);
  ui_->CheckListBox7->setEnabled(ticked && itemsEnabled_);
}

void SchedulePanel::ShowSchedule() {
  QTreeWidget& tree = *ui_->TreeView2;
  FillClientTree(tree, context_);
  FillUnitList();
  settings::Schedule schedule(context_.Registry());
  // The missing "Selected" values are written in one go; without a batch (Wine holds the
  // registry) the nodes still show what can be read. The schedule's ticks are kept in the
  // environment's registry: on an installation on disk, which has no schedule, the tree
  // shows none and writes none.
  std::optional<platform::Result<platform::RegistryBatch>> batch;
  if (!OnInstallation()) batch.emplace(context_.Registry().BeginBatch());
  for (QTreeWidgetItem* node : AllNodes(tree)) {
    const archive::ClientCode code = CodeOf(*node);
    if (code == 0) {
      node->setData(0, kTickRole, false);
      node->setIcon(0, TickImage(kRootImage));
      continue;
    }
    // A client key that cannot be read leaves its node unticked.
    SetTicked(*node, !OnInstallation() && schedule.ShowNode(code).value_or(false));
  }
  if (batch && *batch) {
    if (platform::Status committed = (*batch)->Commit(); !committed) {
      context_.Diagnostics() << "Corvane: " << committed.message() << "\n";
    }
  }
  tree.expandAll();
  tree.setCurrentItem(FindNode(tree, 0));
}

void SchedulePanel::ChooseNode(QTreeWidgetItem* node, bool onImage) {
  if (node == nullptr) return;
  const archive::ClientCode code = CodeOf(*node);
  if (onImage && code != 0) SetTicked(*node, !IsTicked(*node));
  currentClient_ = code;
  ui_->CheckListBox6->clear();
  ui_->CheckListBox7->clear();
  if (currentClient_ > 0) LoadScheduleSelection(currentClient_);
  UpdateListsEnabled();
}

void SchedulePanel::LoadScheduleSelection(int code) {
  const ScheduleListing listing = ListForSchedule(context_, code);
  const bool itemsEnabled = listing.itemsSelectable;
  platform::Result<settings::ScheduleSelection> loaded =
      settings::Schedule(context_.Registry())
          .LoadScheduleSelection(code, listing.identities, listing.items, itemsEnabled);
  settings::ScheduleSelection selection;
  if (loaded) {
    selection = *loaded;
  } else {
    // Stored ticks that cannot be read count as none.
    context_.Diagnostics() << "Corvane: " << loaded.message() << "\n";
    for (const settings::ListedEntry& identity : listing.identities)
      selection.Identity.push_back({identity.Caption, false, identity.Id});
    for (const settings::ListedEntry& item : listing.items)
      selection.Items.push_back({item.Caption, !itemsEnabled, item.Id});
    selection.itemsEnabled = itemsEnabled;
  }
  FillList(*ui_->CheckListBox6, selection.Identity);
  FillList(*ui_->CheckListBox7, selection.Items);
  itemsEnabled_ = selection.itemsEnabled;
}

settings::ScheduleSelection SchedulePanel::SelectionShown() const {
  return {TicksOf(*ui_->CheckListBox6), TicksOf(*ui_->CheckListBox7), itemsEnabled_};
}

void SchedulePanel::SaveScheduleSelection() {
  if (currentClient_ <= 0 || OnInstallation()) return;
  // This runs at every move of the focus: a failure is logged, and the schedule's save
  // reports it to the user.
  if (platform::Status saved = settings::Schedule(context_.Registry())
                                   .SaveScheduleSelection(currentClient_, SelectionShown());
      !saved) {
    context_.Diagnostics() << "Corvane: " << saved.message() << "\n";
  }
}

void SchedulePanel::LeaveIntervalField() {
  // Setting the text fires textChanged, so the interval in the settings becomes 1 as well. An
  // empty field, "000" and a number that overflows all end up here.
  if (ui_->Edit3->text().toInt() == 0) ui_->Edit3->setText("1");
}

void SchedulePanel::ScheduleMyBackup() {
  if (OnInstallation()) return;
  LeaveIntervalField();
  std::vector<settings::ScheduleNode> nodes;
  for (const QTreeWidgetItem* node : AllNodes(*ui_->TreeView2)) {
    nodes.push_back({CodeOf(*node), IsTicked(*node)});
  }
  if (platform::Status saved =
          settings::Schedule(context_.Registry())
              .ScheduleMyBackup(context_.Settings(), nodes, currentClient_, SelectionShown());
      !saved) {
    context_.ShowError(context_.Text(settings::kMessageSettingsNotSaved) + "\n" + saved.message());
  }
  emit scheduleSaved();
}

void SchedulePanel::Switch(bool on) {
  if (OnInstallation()) return;
  settings::AgentRegistration registration(context_.Registry(), context_.OwnFiles(),
                                           context_.Prompts(), context_.Languages(),
                                           context_.Environment().processSource);
  const settings::AgentSwitchOutcome outcome = registration.Switch(context_.Settings(), on);
  if (!outcome.registration) {
    context_.ShowError(context_.Text(kMessageAgentNotRegistered) + "\n" +
                       outcome.registration.message());
  }
  UpdateEnabled();
  if (place_ == Place::kTab) ScheduleMyBackup();
}

void SchedulePanel::Browse() {
  const platform::PathMapper mapper(context_.Prefix());
  QString start;
  if (platform::Result<std::filesystem::path> folder =
          mapper.ToHostPath(ui_->Edit4->text().toStdString());
      folder && std::filesystem::is_directory(*folder)) {
    start = QString::fromStdString(folder->string());
  } else if (platform::Result<std::filesystem::path> drive = mapper.DriveRoot('C'); drive) {
    start = QString::fromStdString(drive->string());
  }
  const QString chosen =
      QFileDialog::getExistingDirectory(this, WithoutMnemonic(ui_->Label14->text()), start);
  if (chosen.isEmpty()) return;
  platform::Result<platform::WindowsPath> windowsPath =
      mapper.ToWindowsPath(std::filesystem::path(chosen.toStdString()));
  if (!windowsPath) {
    context_.ShowError(context_.Text("Message3"));
    return;
  }
  std::string text = windowsPath->ToString();
  if (text.empty() || text.back() != '\\') text += '\\';
  ui_->Edit4->setText(QString::fromStdString(text));
}

bool SchedulePanel::eventFilter(QObject* watched, QEvent* event) {
  QTreeWidget& tree = *ui_->TreeView2;
  if (watched == tree.viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      // The press must save before the release runs ChooseNode, which changes the current client
      // and clears its lists.
      SaveScheduleSelection();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      QTreeWidgetItem* node = tree.itemAt(at);
      const bool onImage = node != nullptr && TickImageRect(tree, *node).contains(at);
      // A release on the empty area below the nodes chooses the current node again, and never
      // toggles it, because no image was hit.
      ChooseNode(node != nullptr ? node : tree.currentItem(), onImage);
    }
  } else if (event->type() == QEvent::FocusOut) {
    if (watched == ui_->Edit3) {
      LeaveIntervalField();
    } else {
      SaveScheduleSelection();
    }
  }
  // The base class answers false, so the tree and the fields still handle the event themselves.
  return QWidget::eventFilter(watched, event);
}

void SchedulePanel::LeaveTab() {
  // The dialog saves with its "OK" only.
  if (place_ != Place::kTab || !showingOnTab_) return;
  // Cleared before the save, so that a hide or a second call arriving while the save runs, for
  // example during its error message, does not save again.
  showingOnTab_ = false;
  ScheduleMyBackup();
}

void SchedulePanel::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, as when a minimised window returns. Reloading
  // then would throw away ticks that have not been saved yet.
  if (!event->spontaneous()) {
    FillFields();
    ShowSchedule();
    showingOnTab_ = place_ == Place::kTab;
  }
  QWidget::showEvent(event);
}

void SchedulePanel::hideEvent(QHideEvent* event) {
  // A minimised window has not left the tab.
  if (!event->spontaneous()) LeaveTab();
  QWidget::hideEvent(event);
}

TForm10::TForm10(ProgramContext& context, QWidget* parent)
    : QDialog(parent), panel_(new SchedulePanel(context, SchedulePanel::Place::kDialog, this)) {
  setObjectName("Form10");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(this);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(this);
  cancel->setObjectName("Button2");
  // Without this, Cancel would become the default button while it has the focus, and Enter would
  // no longer mean OK.
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The buttons were created without text, so the captions are applied once they exist and carry
  // their object names.
  if (std::optional<CaptionSource> captions = context.Languages().Captions()) {
    ApplyCaptions(*this, *captions);
  }
  connect(ok, &QPushButton::clicked, this, [this] {
    // The save is explicit because the hide that accept causes saves nothing in the dialog:
    // LeaveTab returns early there.
    panel_->ScheduleMyBackup();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(panel_, &SchedulePanel::scheduleSaved, this, &TForm10::scheduleSaved);
}

} // namespace corvane::shell::ui
