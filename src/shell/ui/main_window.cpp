#include "shell/ui/main_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/desktop_opener.h"
#include "shell/program_context.h"
#include "shell/ui/about_box.h"
#include "shell/ui/backup_tab.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/options_panel.h"
#include "shell/ui/pictures.h"
#include "shell/ui/program_icon.h"
#include "shell/ui/restore_tab.h"
#include "shell/ui/schedule_panel.h"
#include "shell/ui/wizard_pages.h"

namespace corvane::shell::ui {
namespace {

// The help lies beside the program as a page any browser shows.
constexpr const char* kHelpFileName = "Corvane.html";
// The title of a window on a Windows installation on disk.
constexpr std::string_view kMessageTitleOnInstallation = "MessageTitleOnInstallation";

QPushButton* NamedButton(const char* name) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  return button;
}

// A tab page holding one panel.
QWidget* TabPage(const char* name, QWidget* panel) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  return page;
}

// Pages whose texts wrap need more height the narrower they are, which a stack of pages
// does not pass on to the window's minimum: each such page is given the height it needs at
// the narrowest the stack can be, so that no page is squeezed at any width the window
// allows.
void ReserveHeightForWrappedTexts(QStackedWidget& pages) {
  int narrowest = 0;
  for (int index = 0; index < pages.count(); ++index) {
    QWidget& page = *pages.widget(index);
    page.setMinimumHeight(0);
    narrowest = std::max(narrowest, page.minimumSizeHint().width());
  }
  for (int index = 0; index < pages.count(); ++index) {
    QWidget& page = *pages.widget(index);
    if (page.hasHeightForWidth()) page.setMinimumHeight(page.heightForWidth(narrowest));
  }
}

} // namespace

QPoint ClampedWindowPlace(QPoint saved, QSize window, QRect screen) {
  // A window larger than the screen shows its top left corner, where its title bar is.
  const int right = std::max(screen.left(), screen.right() + 1 - window.width());
  const int bottom = std::max(screen.top(), screen.bottom() + 1 - window.height());
  return {std::clamp(saved.x(), screen.left(), right), std::clamp(saved.y(), screen.top(), bottom)};
}

TForm1::TForm1(ProgramContext& context, QWidget* parent)
    : QWidget(parent), context_(context), pageControl_(new QTabWidget),
      backup_(new BackupTab(context)), restore_(new RestoreTab(context)),
      schedule_(new SchedulePanel(context, SchedulePanel::Place::kTab)),
      options_(new OptionsPanel(context, OptionsPanel::Place::kTab)),
      about_(NamedButton("Button11")), wizardMode_(NamedButton("Button10")),
      back_(NamedButton("Button20")), next_(NamedButton("Button21")),
      home_(NamedButton("Button22")), helpOpener_([](const std::filesystem::path& file) {
        (void)platform::OpenWithAssociatedProgram(file.string());
      }) {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8(kApplicationTitle.data(),
                                   static_cast<qsizetype>(kApplicationTitle.size())));
  ShowEnvironmentInTitle();
  setWindowIcon(ProgramIcon(context_.OwnFiles().DataFolder()));

  auto* banner = new Banner(kBannerHeight);
  banner->setObjectName("Image1");

  pageControl_->setObjectName("PageControl1");
  pageControl_->addTab(backup_, {});
  pageControl_->addTab(restore_, {});
  pageControl_->addTab(TabPage("TabSheet4", schedule_), {});
  pageControl_->addTab(TabPage("TabSheet3", options_), {});

  wizard_ = new WizardPages(context, WizardButtons{back_, next_, home_});
  // Return presses "Next >" on the wizard's pages and each tab's own command on the tabs
  // ("Create Backup!", "Restore", "Save"); the window itself sends it there.
  next_->setDefault(true);
  for (const auto& [tab, name] : {std::pair<QWidget*, const char*>{backup_, "Button2"},
                                  {restore_, "Button5"},
                                  {options_, "Button1"}}) {
    if (auto* button = tab->findChild<QPushButton*>(name)) button->setDefault(true);
  }

  auto* bottom = new QWidget;
  bottom->setObjectName("Panel1");
  bottom->setMinimumHeight(kBottomPanelHeight);
  auto* buttons = new QHBoxLayout(bottom);
  buttons->setContentsMargins(8, 4, 8, 4);
  auto* help = NamedButton("Button9");
  auto* exit = NamedButton("Button8");
  buttons->addWidget(about_);
  buttons->addWidget(help);
  buttons->addWidget(wizardMode_);
  buttons->addStretch(1);
  buttons->addWidget(home_);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(exit);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addWidget(pageControl_, 1);
  layout->addWidget(wizard_, 1);
  layout->addWidget(bottom);

  auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
  connect(helpKey, &QShortcut::activated, this, &TForm1::OpenHelp);

  connect(about_, &QPushButton::clicked, this, &TForm1::ShowAbout);
  connect(help, &QPushButton::clicked, this, &TForm1::OpenHelp);
  connect(exit, &QPushButton::clicked, this, &QWidget::close);
  connect(wizardMode_, &QPushButton::clicked, this, [this] {
    context_.Settings().WizardMode = true;
    SwitchMode(true);
  });
  connect(wizard_, &WizardPages::standardModeRequested, this, [this] {
    context_.Settings().WizardMode = false;
    SwitchMode(false);
  });
  connect(wizard_, &WizardPages::scheduleRequested, this, &TForm1::OpenScheduleDialog);
  connect(wizard_, &WizardPages::optionsRequested, this, &TForm1::OpenOptionsDialog);
  connect(options_, &OptionsPanel::languageChanged, this, &TForm1::LanguageChanged);
  connect(pageControl_, &QTabWidget::currentChanged, this, &TForm1::TabChanged);

  // The first pages of both sets, and the place the last run left the window in.
  pageControl_->setCurrentIndex(0);
  wizard_->ShowWelcome();
  SwitchMode(false);
  PlaceOnScreen();
}

void TForm1::PlaceOnScreen() {
  const settings::Settings& settings = context_.Settings();
  const QPoint saved(settings.X, settings.Y);
  // The place is kept on the screen it was left on, or on the primary one when that screen
  // is gone: all of the window shows, so that its buttons are in reach.
  const QScreen* screen = QGuiApplication::screenAt(saved);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    move(ClampedWindowPlace(saved, frameSize(), screen->availableGeometry()));
  } else {
    move(saved);
  }
}

QPushButton* TForm1::DefaultButton() const {
  if (InWizardMode()) return next_;
  QWidget* tab = pageControl_->currentWidget();
  if (tab == nullptr) return nullptr;
  for (QPushButton* button : tab->findChildren<QPushButton*>())
    if (button->isDefault()) return button;
  return nullptr;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // A window that is no dialog has no default button of its own: Return, which the fields,
  // lists and trees pass on, presses the one the page marks as default.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (QPushButton* button = DefaultButton();
        button != nullptr && button->isVisible() && button->isEnabled()) {
      event->accept();
      // As a click does, the key first takes the focus to the button, so that the field
      // being left completes or checks its text; a field that objects with a message box
      // keeps the user where they were, as it does for a click.
      int windowChanges = 0;
      const QMetaObject::Connection watch =
          connect(qApp, &QGuiApplication::focusWindowChanged, this, [&] { ++windowChanges; });
      button->setFocus(Qt::OtherFocusReason);
      disconnect(watch);
      if (windowChanges == 0) button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void TForm1::SwitchMode(bool wizard) {
  // The tabs come back on their first page, chosen while they are still hidden: a page
  // left when the wizard came does not show (and the Schedule tab save) again on the way.
  if (!wizard) pageControl_->setCurrentIndex(0);
  pageControl_->setVisible(!wizard);
  wizard_->setVisible(wizard);
  wizardMode_->setVisible(!wizard);
  if (wizard) {
    wizard_->ShowWelcome();
  } else {
    for (QPushButton* button : {back_, next_, home_})
      button->hide();
  }
  // The window opens at its design size, or larger where the captions of the language in
  // force need more room, and in standard mode tall enough to show the whole client
  // tree; never larger than the screen while it can be smaller. From there the user may
  // make it larger or smaller, down to the size at which every control still shows whole.
  const QSize least = FitToCaptions();
  QSize wanted(std::max(wizard ? kWindowWidth : kStandardWindowWidth, least.width()),
               std::max(kBannerHeight + kPageAreaHeight + kBottomPanelHeight + 4, least.height()));
  if (!wizard)
    wanted.rheight() = std::max(wanted.height(), least.height() + backup_->TreeShortfall());
  if (const QScreen* shown = screen()) {
    // The frame around the window is the window manager's; what it was last time is the
    // best guess before the window shows.
    const QSize frame = frameGeometry().size() - geometry().size();
    wanted = wanted.boundedTo(shown->availableGeometry().size() - frame).expandedTo(least);
  }
  resize(wanted);
}

QSize TForm1::FitToCaptions() {
  ReserveHeightForWrappedTexts(*wizard_);
  if (auto* tabPages =
          pageControl_->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
    ReserveHeightForWrappedTexts(*tabPages);
  // The layout keeps the window's minimum at the size its controls need.
  layout()->invalidate();
  layout()->activate();
  return minimumSizeHint();
}

bool TForm1::InWizardMode() const {
  return !wizard_->isHidden();
}

void TForm1::ShowEnvironmentInTitle() {
  const platform::Installation* installation = context_.Prefix().installation();
  if (installation == nullptr) return;
  // A window on a Windows disk looks like one on the user's own prefix; the title says
  // whose data it works on, so that nobody restores into the wrong one.
  const QString base =
      QString::fromUtf8(kApplicationTitle.data(), static_cast<qsizetype>(kApplicationTitle.size()));
  setWindowTitle(QString::fromStdString(context_.Text(kMessageTitleOnInstallation))
                     .arg(base, QString::fromStdString(installation->systemDrive.string()),
                          QString::fromStdString(installation->user.name)));
}

void TForm1::ApplyLanguage() {
  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    ApplyCaptions(*this, *captions);
  ShowEnvironmentInTitle();
  backup_->ShowBackupFolder();
  settings::Settings& settings = context_.Settings();
  if (!context_.Files().FolderExists(settings.RestoreDir))
    settings.RestoreDir = context_.SettingsStore().defaults().RestoreDir;
  schedule_->FillFields();
  FitToCaptions();
}

void TForm1::LanguageChanged() {
  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    ApplyCaptionsToAllWindows(*captions);
  ShowEnvironmentInTitle();
  backup_->ShowRootText();
  FitToCaptions();
}

void TForm1::ShowSteps() {
  ApplyLanguage();
  backup_->FillTree();
  backup_->RestoreLastClient();
  SwitchMode(context_.Settings().WizardMode);
  // The captions of the language may have made the window larger than it was placed for.
  PlaceOnScreen();
  if (context_.Flags().openArchiveRequest) wizard_->OpenArchive();
}

void TForm1::showEvent(QShowEvent* event) {
  if (!shown_) {
    shown_ = true;
    ShowSteps();
  }
  QWidget::showEvent(event);
}

void TForm1::TabChanged(int index) {
  // Leaving the Schedule tab needs nothing here: the tab saved its schedule as it hid.
  switch (index) {
  case 1:
    restore_->OpenAtRestoreFolder();
    break;
  case 2:
    schedule_->ShowSchedule();
    break;
  case 3:
    options_->ShowOptions();
    break;
  default:
    break;
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A wizard job still running stops at its next progress call.
  context_.Session().SetAbortRequested(true);
  // Closing leaves the Schedule tab (when it shows) as a change of tab does, and what it
  // saves (the interval it completes, for one) goes into the settings saved below; the
  // hide that follows the close then saves nothing more.
  schedule_->LeaveTab();
  settings::Settings& settings = context_.Settings();
  settings.X = x();
  settings.Y = y();
  settings.BackupDir = context_.Job().currentBackupFolder;
  settings.RestoreDir = restore_->RestoreFolderOnClose();
  if (platform::Status saved =
          context_.SettingsStore().SaveOnClose(settings, backup_->LastClientChoice());
      !saved) {
    context_.Diagnostics() << "Corvane: " << saved.message() << "\n";
  }
  event->accept();
}

void TForm1::ShowAbout() {
  TForm4 about(this);
  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    ApplyCaptions(about, *captions);
  about.TitleAfter(about_->text());
  about.exec();
}

void TForm1::OpenHelp() {
  helpOpener_(context_.OwnFiles().DataFolder() / kHelpFileName);
}

void TForm1::OpenScheduleDialog() {
  TForm10 dialog(context_, this);
  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    ApplyCaptions(dialog, *captions);
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog may have changed what the tab shows, and with the language step it is
  // shown again in the language in force.
  ApplyLanguage();
  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    ApplyCaptionsToAllWindows(*captions);
}

void TForm1::OpenOptionsDialog() {
  TForm9 dialog(context_, this);
  connect(&dialog, &TForm9::languageChanged, this, &TForm1::LanguageChanged);
  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    ApplyCaptions(dialog, *captions);
  dialog.exec();
}

int ShowMainWindow(ProgramContext& context) {
  TForm1 window(context);
  window.show();
  return QApplication::exec();
}

} // namespace corvane::shell::ui
