/*
 * Creates the wizard's controls page by page and hands back plain pointers to them, while Qt's
 * parent chain owns the widgets. Each builder starts with AddPage, which appends a page with its
 * heading to the stack, then fills the layout it gets back and records the controls in
 * WizardWidgets. The two ready pages share one builder, and so do the two job pages. Since pages
 * are appended, the builders have to run in the order of WizardPage. Nothing is connected here,
 * and most texts are still missing when the pages are done.
 */
#include "shell/ui/wizard_layout.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "shell/ui/pictures.h"

namespace corvane::shell::ui {
namespace {

// The object names of the headings, by page.
constexpr std::array<const char*, kWizardPageCount> kHeadingNames = {
    "Label19", "Label21", "Label33", "Label36", "Label39", "Label42", "Label47",
    "Label49", "Label50", "Label53", "Label54", "Label57", "Label59"};

// The labels of the client page, in the order of kClientChoiceCodes.
constexpr std::array<const char*, kClientChoiceCodes.size()> kClientLabelNames = {
    "Label22", "Label23", "Label24", "Label25", "Label26", "Label27",
    "Label28", "Label29", "Label30", "Label31", "Label32"};

// The parent owns the new widget, so the pointer stays good as long as the page does. The client
// page passes an empty name and sets a numbered one afterwards.
template <class Widget> Widget* Make(const char* name, QWidget* parent) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  return widget;
}

// Wraps, so that a long translation grows downwards instead of widening the page.
QLabel* Text(const char* name, QWidget* parent) {
  QLabel* label = Make<QLabel>(name, parent);
  label->setWordWrap(true);
  return label;
}

// The range is fixed at 0 to 100 because the progress calls hand over percentages as they are.
QProgressBar* Bar(const char* name, QWidget* parent) {
  QProgressBar* bar = Make<QProgressBar>(name, parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

// The limit of 50 characters holds for text set by the program as well as for typing.
QLineEdit* PasswordField(const char* name, QWidget* parent) {
  QLineEdit* field = Make<QLineEdit>(name, parent);
  field->setEchoMode(QLineEdit::Password);
  field->setMaxLength(50);
  return field;
}

// A page with its heading on top; the page's own controls go into the answered layout.
QVBoxLayout* AddPage(QStackedWidget& stack, WizardWidgets& widgets, int index) {
  auto* page = new QWidget(&stack);
  // Page names count from 10: the welcome page, index 0, is TabSheet10 and the last page, index
  // 12, is TabSheet22.
  page->setObjectName(QStringLiteral("TabSheet%1").arg(10 + index));
  auto* layout = new QVBoxLayout(page);
  QLabel* heading = Text(kHeadingNames[static_cast<std::size_t>(index)], page);
  QFont font = heading->font();
  font.setBold(true);
  // Relative to the font in force, so the heading keeps its distance from the body text at other
  // font sizes.
  font.setPointSize(font.pointSize() + 4);
  heading->setFont(font);
  layout->addWidget(heading);
  widgets.headings[static_cast<std::size_t>(index)] = heading;
  // Appends at the next free position and does not look at index. The two agree only while the
  // pages are added in enum order.
  stack.addWidget(page);
  return layout;
}

// A layout installed on a widget knows that widget, so AddPage need answer only the layout. The
// page serves as parent for the controls.
QWidget* PageOf(QVBoxLayout* layout) {
  return layout->parentWidget();
}

void BuildWelcome(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kWelcomePage);
  QWidget* page = PageOf(layout);
  layout->addWidget(Text("Label20", page));
  auto* buttons = new QGridLayout;
  w.backup = Make<QPushButton>("Button12", page);
  w.restore = Make<QPushButton>("Button13", page);
  w.schedule = Make<QPushButton>("Button14", page);
  w.options = Make<QPushButton>("Button15", page);
  w.standardMode = Make<QPushButton>("Button16", page);
  // Fills a grid two buttons wide, row by row: button 0 goes to row 0, column 0, button 3 to row
  // 1, column 1, and the fifth, index 4, stands alone in row 2.
  const std::array large = {w.backup, w.restore, w.schedule, w.options, w.standardMode};
  for (std::size_t i = 0; i < large.size(); ++i) {
    large[i]->setMinimumHeight(48);
    large[i]->setIconSize(QSize(32, 32));
    buttons->addWidget(large[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  w.backup->setIcon(WelcomePicture(WelcomeSign::kBackup));
  w.restore->setIcon(WelcomePicture(WelcomeSign::kRestore));
  w.schedule->setIcon(WelcomePicture(WelcomeSign::kSchedule));
  w.options->setIcon(WelcomePicture(WelcomeSign::kOptions));
  w.standardMode->setIcon(WelcomePicture(WelcomeSign::kStandardMode));
  layout->addLayout(buttons);
  layout->addStretch();
}

void BuildClientPage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kClientPage);
  QWidget* page = PageOf(layout);
  auto* grid = new QGridLayout;
  // The group keeps one client chosen at a time and uses the client codes as button ids. The
  // client page also reaches it through a button to lift that rule for a moment.
  auto* group = new QButtonGroup(page);
  constexpr std::size_t kLeftColumn = 6;
  // One index drives the code, the object names and the place. For i = 7 the code is 7, the
  // controls are RadioButton37, Image27 and Label29, and they stand in row 1 of the right half,
  // from column 3 on.
  for (std::size_t i = 0; i < kClientChoiceCodes.size(); ++i) {
    ClientChoice& choice = w.clients[i];
    choice.code = kClientChoiceCodes[i];
    choice.button = Make<QRadioButton>("", page);
    choice.button->setObjectName(QStringLiteral("RadioButton%1").arg(30 + i));
    group->addButton(choice.button, choice.code);
    choice.picture = Make<QLabel>("", page);
    choice.picture->setObjectName(QStringLiteral("Image%1").arg(20 + i));
    choice.picture->setPixmap(ClientPicture(choice.code).pixmap(24, 24));
    choice.label = Text(kClientLabelNames[i], page);
    // The first six clients fill rows 0 to 5 on the left; the remaining five start again at row 0
    // on the right.
    const int row = static_cast<int>(i < kLeftColumn ? i : i - kLeftColumn);
    const int column = i < kLeftColumn ? 0 : 3;
    grid->addWidget(choice.button, row, column);
    grid->addWidget(choice.picture, row, column + 1);
    grid->addWidget(choice.label, row, column + 2);
  }
  // Columns 2 and 5 hold the labels. They take the spare width, so button and picture stay close
  // to their text.
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(5, 1);
  layout->addLayout(grid);
  layout->addStretch();
}

void BuildBackupItemsPage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kBackupItemsPage);
  QWidget* page = PageOf(layout);
  // Left empty here; entering the page fills it or hides it, depending on the client.
  w.versions = Make<QComboBox>("ComboBox5", page);
  layout->addWidget(w.versions);
  auto* lists = new QGridLayout;
  w.backupLists = AddCheckListPair(*lists, *page, 0, 0,
                                   {"Label34", "CheckListBox8", "Label35", "CheckListBox9"});
  layout->addLayout(lists);
}

void BuildFileNamePage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kFileNamePage);
  QWidget* page = PageOf(layout);
  auto* nameRow = new QHBoxLayout;
  w.fileName = Make<QLineEdit>("Edit8", page);
  w.browseFile = Make<QPushButton>("Button17", page);
  nameRow->addWidget(w.fileName, 1);
  nameRow->addWidget(w.browseFile);
  layout->addLayout(nameRow);

  // The box is the parent of its fields, and its title is found by its own object name like any
  // other caption.
  auto* security = Make<QGroupBox>("GroupBox5", page);
  auto* securityLayout = new QGridLayout(security);
  w.usePassword = Make<QCheckBox>("CheckBox6", security);
  // Field labels stay on one line: a wrapped label beside a field would ask the page for
  // height that its layout does not reserve.
  w.passwordLabel = Make<QLabel>("Label37", security);
  w.retypeLabel = Make<QLabel>("Label38", security);
  w.password = PasswordField("Edit9", security);
  w.retype = PasswordField("Edit10", security);
  // With a buddy set, a shortcut letter in the label's caption moves the focus to the field.
  w.passwordLabel->setBuddy(w.password);
  w.retypeLabel->setBuddy(w.retype);
  securityLayout->addWidget(w.usePassword, 0, 0, 1, 2);
  securityLayout->addWidget(w.passwordLabel, 1, 0);
  securityLayout->addWidget(w.password, 1, 1);
  securityLayout->addWidget(w.retypeLabel, 2, 0);
  securityLayout->addWidget(w.retype, 2, 1);
  // The rule stands beside the fields from the start, so that nobody learns it from a
  // refusal.
  w.passwordRule = Text("Label77", security);
  securityLayout->addWidget(w.passwordRule, 3, 1);
  layout->addWidget(security);

  auto* files = Make<QGroupBox>("GroupBox6", page);
  auto* filesLayout = new QGridLayout(files);
  // Radio buttons with the same parent exclude each other, so these two need no button group.
  w.oneFile = Make<QRadioButton>("RadioButton18", files);
  w.multipleFiles = Make<QRadioButton>("RadioButton19", files);
  w.volumeSize = Make<QComboBox>("ComboBox6", files);
  filesLayout->addWidget(w.oneFile, 0, 0);
  filesLayout->addWidget(w.multipleFiles, 1, 0);
  // Beside the second radio button, because a size counts only for a backup in several files.
  filesLayout->addWidget(w.volumeSize, 1, 1);
  layout->addWidget(files);
  layout->addStretch();
}

// The summary stands between the two sentences: what the job will do, then how to go
// back or on.
QLabel* BuildReadyPage(QStackedWidget& stack, WizardWidgets& w, int index, const char* first,
                       const char* summaryName, const char* second) {
  QVBoxLayout* layout = AddPage(stack, w, index);
  layout->addWidget(Text(first, PageOf(layout)));
  QLabel* summary = Text(summaryName, PageOf(layout));
  // Lets the user copy from the summary, for instance the archive's path.
  summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary);
  layout->addWidget(Text(second, PageOf(layout)));
  layout->addStretch();
  return summary;
}

// A page on which a job runs: a line that says so, the archive's path and the job's bar.
// What else such a page shows goes between the path and the bar.
QVBoxLayout* AddJobPage(QStackedWidget& stack, WizardWidgets& w, int index,
                        std::array<const char*, 4> names, JobPageWidgets& job) {
  QVBoxLayout* layout = AddPage(stack, w, index);
  QWidget* page = PageOf(layout);
  layout->addWidget(Text(names[0], page));
  // The braces follow the field order of JobPageWidgets: path, bar, details, abort. The names
  // array has no entry for the details, so names[3] belongs to the button.
  job = {Text(names[1], page), Bar(names[2], page), new ProgressDetails(page),
         Make<QPushButton>(names[3], page)};
  layout->addWidget(job.path);
  layout->addWidget(job.bar);
  layout->addWidget(job.details);
  // The bottom panel's buttons are off while a job runs; this one stops it.
  auto* abortRow = new QHBoxLayout;
  abortRow->addStretch();
  abortRow->addWidget(job.abort);
  layout->addLayout(abortRow);
  layout->addStretch();
  // Handed back so that a caller can insert more rows above the bar; the restoring page needs none
  // and drops it.
  return layout;
}

void BuildBackingUpPage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddJobPage(stack, w, kBackingUpPage,
                                   {"Label43", "Label44", "ProgressBar1", "Button23"}, w.backingUp);
  w.progressLine = Text("Label46", PageOf(layout));
  w.groupBar = Bar("ProgressBar2", PageOf(layout));
  w.wholeBackupLabel = Text("Label76", PageOf(layout));
  // Each bar has its caption above it: the item in work, then the whole backup.
  const int barAt = layout->indexOf(w.backingUp.bar);
  // Three inserts at one position come out in reverse. With the heading, the sentence and the path
  // before it the bar stands at 3; afterwards the item's caption is at 3, its bar at 4, the whole
  // job's caption at 5 and the bar itself at 6.
  layout->insertWidget(barAt, w.wholeBackupLabel);
  layout->insertWidget(barAt, w.groupBar);
  layout->insertWidget(barAt, w.progressLine);
}

void BuildBackupResultPage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kBackupResultPage);
  QWidget* page = PageOf(layout);
  // The outcome is written into the page's own heading, which AddPage has to have stored in
  // headings first.
  w.backupResult = {w.headings[kBackupResultPage], Text("Label70", page)};
  w.backupResultPath = Text("Label71", page);
  w.backupResultPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
  w.goToFolder = Make<QPushButton>("Button18", page);
  layout->addWidget(w.backupResult.sentence);
  layout->addWidget(w.backupResultPath);
  layout->addWidget(w.goToFolder, 0, Qt::AlignLeft);
  // The stretch comes before the last sentence and so pushes that one to the bottom of the page.
  layout->addStretch();
  layout->addWidget(Text("Label48", page));
}

void BuildArchivePage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kArchivePage);
  QWidget* page = PageOf(layout);
  auto* row = new QHBoxLayout;
  // The environment's drives, given to the tree when the page first shows.
  w.folderTree = new DriveTree(DriveTree::Shows::kFolders, page);
  w.folderTree->setObjectName("TreeView3");
  // The tree shows no menu of its own; Qt passes the request on to the parent.
  w.folderTree->setContextMenuPolicy(Qt::NoContextMenu);

  w.archiveList = Make<QTableWidget>("ListView1", page);
  // Name, size, type, modified, and the client the file name names.
  w.archiveList->setColumnCount(5);
  w.archiveList->setShowGrid(true);
  // With sorting on, an item set in the sorted column can move its row at once, which matters to
  // code that fills a row cell by cell.
  w.archiveList->setSortingEnabled(true);
  // A click marks a whole row, and one row at most, so the selection stands for a single archive.
  w.archiveList->setSelectionBehavior(QAbstractItemView::SelectRows);
  w.archiveList->setSelectionMode(QAbstractItemView::SingleSelection);
  w.archiveList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w.archiveList->verticalHeader()->hide();
  w.archiveList->setContextMenuPolicy(Qt::NoContextMenu);
  w.archiveList->setWordWrap(false);
  // The name is the first column, and the one that gives way in a narrow list.
  w.archiveColumns = new FittedColumns(*w.archiveList, *w.archiveList->horizontalHeader(), 0);
  // The headings come from the language when the page is entered; until then a heading
  // shows nothing rather than its column's number.
  w.archiveList->setHorizontalHeaderLabels(QStringList(w.archiveList->columnCount(), QString()));
  // Tree and list share the width two to three.
  row->addWidget(w.folderTree, 2);
  row->addWidget(w.archiveList, 3);
  // The row takes all the spare height, so this page ends without a stretch.
  layout->addLayout(row, 1);
  w.openBackup = Make<QPushButton>("OpenBackupButton", page);
  layout->addWidget(w.openBackup, 0, Qt::AlignLeft);
}

void BuildRestoreItemsPage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kRestoreItemsPage);
  auto* lists = new QGridLayout;
  w.restoreLists = AddCheckListPair(*lists, *PageOf(layout), 0, 0,
                                    {"Label51", "CheckListBox10", "Label52", "CheckListBox11"});
  // Placed in grid row 2 of the same grid, under the pair of lists.
  w.restoreNotPlaced =
      AddNotPlacedNote(*lists, *PageOf(layout), 2, 0, "LabelRestoreItemsNotPlaced");
  layout->addLayout(lists);
}

void BuildLocationPage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kLocationPage);
  QWidget* page = PageOf(layout);
  // Both buttons have the page as parent and so exclude each other. Neither is checked yet.
  w.restoreDirect = Make<QRadioButton>("RadioButton21", page);
  w.restoreOther = Make<QRadioButton>("RadioButton20", page);
  w.otherFolder = Make<QLineEdit>("Edit11", page);
  w.browseFolder = Make<QPushButton>("Button19", page);
  layout->addWidget(w.restoreDirect);
  layout->addWidget(w.restoreOther);
  auto* folderRow = new QHBoxLayout;
  // The indent shows that the folder belongs to the radio button just above.
  folderRow->addSpacing(20);
  folderRow->addWidget(w.otherFolder, 1);
  folderRow->addWidget(w.browseFolder);
  layout->addLayout(folderRow);
  layout->addStretch();
}

void BuildRestoreResultPage(QStackedWidget& stack, WizardWidgets& w) {
  QVBoxLayout* layout = AddPage(stack, w, kRestoreResultPage);
  // As on the backup result page, the heading doubles as the line that tells the outcome.
  w.restoreResult = {w.headings[kRestoreResultPage], Text("Label73", PageOf(layout))};
  layout->addWidget(w.restoreResult.sentence);
  layout->addStretch();
}

} // namespace

// The call order is the page order: BuildArchivePage comes eighth because kArchivePage is 7. A
// builder added, dropped or moved needs the same change in WizardPage and in kHeadingNames, or
// indexes will show the wrong page. The answered struct can be copied freely, as it owns none of
// the widgets.
WizardWidgets BuildWizardPages(QStackedWidget& stack) {
  WizardWidgets widgets;
  BuildWelcome(stack, widgets);
  BuildClientPage(stack, widgets);
  BuildBackupItemsPage(stack, widgets);
  BuildFileNamePage(stack, widgets);
  widgets.backupSummary =
      BuildReadyPage(stack, widgets, kReadyToBackUpPage, "Label40", "Label74", "Label41");
  BuildBackingUpPage(stack, widgets);
  BuildBackupResultPage(stack, widgets);
  BuildArchivePage(stack, widgets);
  BuildRestoreItemsPage(stack, widgets);
  BuildLocationPage(stack, widgets);
  widgets.restoreSummary =
      BuildReadyPage(stack, widgets, kReadyToRestorePage, "Label55", "Label75", "Label56");
  AddJobPage(stack, widgets, kRestoringPage, {"Label58", "Label72", "ProgressBar3", "Button24"},
             widgets.restoring);
  BuildRestoreResultPage(stack, widgets);
  return widgets;
}

} // namespace corvane::shell::ui
