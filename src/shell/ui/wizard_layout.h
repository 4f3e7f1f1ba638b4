#pragma once

// The widgets of the wizard's thirteen pages, laid out on a stacked widget. Every control
// carries the object name its caption is found by in the language file's "Form1" section;
// the texts themselves are put on later by the caption applier and by the pages' logic.

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeView>

#include "archive/backup_selection.h"
#include "shell/ui/check_list.h"
#include "shell/ui/drive_tree.h"
#include "shell/ui/fitted_columns.h"
#include "shell/ui/progress_details.h"

namespace corvane::shell::ui {

// The pages by index.
enum WizardPage : int {
  kWelcomePage = 0,
  kClientPage,
  kBackupItemsPage,
  kFileNamePage,
  kReadyToBackUpPage,
  kBackingUpPage,
  kBackupResultPage,
  kArchivePage,
  kRestoreItemsPage,
  kLocationPage,
  kReadyToRestorePage,
  kRestoringPage,
  kRestoreResultPage,
  kWizardPageCount
};

// One client of the client page: its radio button, the label beside it (which selects it
// too) and its picture.
struct ClientChoice {
  archive::ClientCode code = 0;
  QRadioButton* button = nullptr;
  QLabel* label = nullptr;
  QLabel* picture = nullptr;
};

// The clients in screen order: the left column, then the right one.
inline constexpr std::array<archive::ClientCode, 11> kClientChoiceCodes = {1, 2, 3, 8, 9, 11,
                                                                           6, 7, 4, 5, 10};

// A page on which a job runs: the archive it works on, how far the job has got in a bar
// and in figures, and the button that stops it.
struct JobPageWidgets {
  QLabel* path = nullptr;
  QProgressBar* bar = nullptr;
  ProgressDetails* details = nullptr;
  QPushButton* abort = nullptr;
};

// A result page: its heading says how the job ended, the sentence below what that means.
struct ResultPageWidgets {
  QLabel* outcome = nullptr;
  QLabel* sentence = nullptr;
};

struct WizardWidgets {
  std::array<QLabel*, kWizardPageCount> headings{};

  // Welcome page.
  QPushButton* backup = nullptr;       // Button12
  QPushButton* restore = nullptr;      // Button13
  QPushButton* schedule = nullptr;     // Button14
  QPushButton* options = nullptr;      // Button15
  QPushButton* standardMode = nullptr; // Button16

  // Client page.
  std::array<ClientChoice, kClientChoiceCodes.size()> clients{};

  // Backup items page.
  QComboBox* versions = nullptr; // ComboBox5
  CheckListPair backupLists;     // CheckListBox8 and CheckListBox9

  // File name page.
  QLineEdit* fileName = nullptr;         // Edit8
  QPushButton* browseFile = nullptr;     // Button17
  QCheckBox* usePassword = nullptr;      // CheckBox6
  QLabel* passwordLabel = nullptr;       // Label37
  QLabel* retypeLabel = nullptr;         // Label38
  QLineEdit* password = nullptr;         // Edit9
  QLineEdit* retype = nullptr;           // Edit10
  QLabel* passwordRule = nullptr;        // Label77, the rule for a password
  QRadioButton* oneFile = nullptr;       // RadioButton18
  QRadioButton* multipleFiles = nullptr; // RadioButton19
  QComboBox* volumeSize = nullptr;       // ComboBox6

  // The ready pages: what the job will do.
  QLabel* backupSummary = nullptr;  // Label74
  QLabel* restoreSummary = nullptr; // Label75

  // Backing-up page.
  JobPageWidgets backingUp;           // Label44, ProgressBar1 (the whole job), Button23
  QLabel* progressLine = nullptr;     // Label46, the caption of the item's bar
  QProgressBar* groupBar = nullptr;   // ProgressBar2
  QLabel* wholeBackupLabel = nullptr; // Label76, the caption of the whole job's bar

  // Backup result page.
  ResultPageWidgets backupResult;     // Label47 (the heading) and Label70
  QLabel* backupResultPath = nullptr; // Label71
  QPushButton* goToFolder = nullptr;  // Button18

  // Archive page.
  DriveTree* folderTree = nullptr;     // TreeView3
  QTableWidget* archiveList = nullptr; // ListView1
  // Keeps the archive list's columns within its width; the list owns it.
  FittedColumns* archiveColumns = nullptr;
  QPushButton* openBackup = nullptr; // "Open backup..."

  // Restore items page.
  CheckListPair restoreLists;         // CheckListBox10 and CheckListBox11
  QLabel* restoreNotPlaced = nullptr; // the archive's items the client cannot take back

  // Location page.
  QRadioButton* restoreDirect = nullptr; // RadioButton21
  QRadioButton* restoreOther = nullptr;  // RadioButton20
  QLineEdit* otherFolder = nullptr;      // Edit11
  QPushButton* browseFolder = nullptr;   // Button19

  // Restoring page.
  JobPageWidgets restoring; // Label72, ProgressBar3 and Button24

  // Restore result page.
  ResultPageWidgets restoreResult; // Label59 (the heading) and Label73
};

// Adds the thirteen pages to an empty stack and answers their widgets.
WizardWidgets BuildWizardPages(QStackedWidget& stack);

} // namespace corvane::shell::ui
