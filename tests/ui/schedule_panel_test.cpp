/*
 * Drives the schedule panel, both as a tab and inside its dialog TForm10, and checks what it
 * leaves in the registry and the settings. A test prepares values under Software\Corvane, builds
 * the panel, works its widgets by name and then reads the same keys back. As a tab the panel saves
 * when it is hidden, so the stored schedule is read after hide(). In the dialog only OK saves the
 * schedule. The registry is the state that links one showing of the panel to the next, and the
 * client codes name both the tree nodes and the subkeys of AutoBackup.
 */
#include "shell/ui/schedule_panel.h"

#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "clients/client_codes.h"
#include "program_fixture.h"
#include "settings/agent_registration.h"
#include "settings/date_time.h"
#include "settings/setting_values.h"
#include "settings/tick_list.h"
#include "shell/ui/client_tree.h"
#include "support/thunderbird_fixture.h"
#include "widget_input.h"

namespace corvane::shell::ui {
namespace {

using settings::CalendarDateTime;
using settings::TickList;
using ::testing::UnorderedElementsAre;

// Holds the helpers that look at the panel from both sides: Shown and Node read the widgets, while
// LastBackupDate, Selected and StoredTicks read the registry. Comparing the two shows whether a
// change was only displayed or also saved.
class SchedulePanelTest : public ProgramTest {
protected:
  // Scheduled backups are on: their fields take changes only then.
  SchedulePanelTest() {
    testing::WriteThunderbird(prefix_, ThunderbirdFolder());
    EXPECT_TRUE(Corvane().SetDword("AutoBackup", 1).ok());
  }

  template <class Control> static Control& Find(QWidget& window, const char* name) {
    auto* control = window.findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return *control;
  }

  platform::RegistryKey Corvane() {
    return registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  }

  // An absent value gives nullopt without a failure, which lets a test check that nothing was
  // saved yet. A read error also gives nullopt but fails the test.
  std::optional<double> LastBackupDate() {
    platform::Result<std::optional<double>> value =
        settings::ReadDateTime(Corvane(), "LastBackupDate");
    EXPECT_TRUE(value.ok());
    return value.ok() ? *value : std::nullopt;
  }

  // Three results are possible: 1 for a ticked client, 0 for one stored as unticked, and nullopt
  // when no choice was ever written.
  std::optional<uint32_t> Selected(int code) {
    platform::Result<std::optional<uint32_t>> value =
        Corvane().Subkey("AutoBackup\\" + std::to_string(code)).ReadDword("Selected");
    EXPECT_TRUE(value.ok());
    return value.ok() ? *value : std::nullopt;
  }

  // The list is the name of a subkey of the client, "Identity" or "Items". ReadTicks needs the
  // report, but its contents are not checked here.
  TickList StoredTicks(int code, const char* list) {
    settings::LoadReport report;
    return settings::ReadTicks(
        Corvane().Subkey("AutoBackup\\" + std::to_string(code) + "\\" + list), report);
  }

  // Code 0 finds the root of the tree, and the other codes used here find clients.
  static QTreeWidgetItem& Node(QWidget& panel, int code) {
    QTreeWidgetItem* node = FindNode(Find<QTreeWidget>(panel, "TreeView2"), code);
    EXPECT_NE(node, nullptr) << code;
    return *node;
  }

  // A click on a node's tick image, or on its text beside the image.
  static void ClickImage(QWidget& panel, int code) {
    QTreeWidget& tree = Find<QTreeWidget>(panel, "TreeView2");
    Click(tree, TickImageRect(tree, Node(panel, code)).center());
  }
  static void ClickText(QWidget& panel, int code) {
    QTreeWidget& tree = Find<QTreeWidget>(panel, "TreeView2");
    // The point lies 12 pixels right of the tick image at the height of its centre, so the click
    // selects the node without hitting the image.
    const QRect image = TickImageRect(tree, Node(panel, code));
    Click(tree, QPoint(image.right() + 12, image.center().y()));
  }

  // Rows are collected from top to bottom, so comparing the result with a TickList also checks the
  // order on screen.
  static TickList Shown(QWidget& panel, const char* list) {
    TickList ticks;
    const QListWidget& rows = Find<QListWidget>(panel, list);
    for (int row = 0; row < rows.count(); ++row) {
      ticks.push_back(
          {rows.item(row)->text().toStdString(), rows.item(row)->checkState() == Qt::Checked});
    }
    return ticks;
  }

  // The caption must be the one shown in the current language and must match exactly one row. The
  // state is set on the item directly, so this also works while the list is disabled.
  static void SetTick(QWidget& panel, const char* list, const char* caption, bool ticked) {
    const QList<QListWidgetItem*> rows =
        Find<QListWidget>(panel, list).findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1) << caption;
    rows.front()->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
};

// The panel stores the chosen start less one interval as LastBackupDate. The cases cover a plain
// step back, a month that is too short for the day, and a step across midnight.
TEST_F(SchedulePanelTest, LeavingTheTabWritesTheStartMovedBackByOneInterval) {
  struct Case {
    int unit;
    const char* interval;
    QDate day;
    QTime time;
    CalendarDateTime last;
  };
  // Unit 1 counts days, so 10 March less 2 days is 8 March. Unit 3 counts months: 31 March less
  // one month has no matching day and becomes 28 February. Unit 0 counts hours: 1:00 less 3 hours
  // is 22:00 on the day before.
  const Case cases[] = {
      {1, "2", QDate(2009, 3, 10), QTime(9, 30), {2009, 3, 8, 9, 30}},
      {3, "1", QDate(2009, 3, 31), QTime(8, 0), {2009, 2, 28, 8, 0}},
      {0, "3", QDate(2009, 3, 10), QTime(1, 0), {2009, 3, 9, 22, 0}},
  };
  SchedulePanel panel(Context(), SchedulePanel::Place::kTab);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    panel.show();
    Find<QComboBox>(panel, "ComboBox3").setCurrentIndex(c.unit);
    Retype(Find<QLineEdit>(panel, "Edit3"), c.interval);
    Find<QDateEdit>(panel, "DateTime1").setDate(c.day);
    Find<QTimeEdit>(panel, "Time1").setTime(c.time);
    // Hiding the tab is what saves, so the registry is read only after this. The same panel is
    // shown again for the next case.
    panel.hide();
    const std::optional<double> last = LastBackupDate();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(settings::DecodeDateTime(*last), c.last);
  }
  // The settings hold the values of the last case, unit 0 and interval 3.
  EXPECT_EQ(Context().Settings().BackupPeriod, 0);
  EXPECT_EQ(Context().Settings().BackupInterval, 3);
}

// A letter is refused, which leaves the field without a number, so it ends like the empty field.
// Zero is a digit but no usable interval, and it becomes 1 as well.
TEST_F(SchedulePanelTest, TheIntervalTakesDigitsOnlyAndBecomesOneWhenLeftEmptyOrZero) {
  SchedulePanel panel(Context(), SchedulePanel::Place::kTab);
  QLineEdit& interval = Find<QLineEdit>(panel, "Edit3");
  for (const char* typed : {"x", "", "0"}) {
    SCOPED_TRACE(typed);
    Retype(interval, typed);
    // The correction to 1 is checked once the field has been left, because an empty field is a
    // normal state while the user is still typing.
    Leave(interval);
    EXPECT_EQ(interval.text(), "1");
    EXPECT_EQ(Context().Settings().BackupInterval, 1);
  }
  // The w is dropped and the digits join to 12. The setting already follows here, before the field
  // is left.
  Retype(interval, "1w2");
  EXPECT_EQ(Context().Settings().BackupInterval, 12);
}

// The stored identity "DEFAULT" must tick the row "default", whereas the stored item "settings"
// must not tick the row "Settings".
TEST_F(SchedulePanelTest, AClientsListsRestoreIdentitiesWithoutRegardToCaseAndItemsExactly) {
  const platform::RegistryKey client = Corvane().Subkey("AutoBackup\\11");
  ASSERT_TRUE(client.SetDword("Selected", 1).ok());
  ASSERT_TRUE(client.Subkey("Identity").SetDword("DEFAULT", 1).ok());
  ASSERT_TRUE(client.Subkey("Items").SetDword("settings", 1).ok());
  ASSERT_TRUE(client.Subkey("Items").SetDword("Emails", 1).ok());

  SchedulePanel panel(Context(), SchedulePanel::Place::kTab);
  panel.resize(640, 480);
  panel.show();
  EXPECT_TRUE(IsTicked(Node(panel, clients::kThunderbird)));
  ClickText(panel, clients::kThunderbird);
  EXPECT_EQ(panel.CurrentClient(), clients::kThunderbird);
  EXPECT_EQ(Shown(panel, "CheckListBox6"), (TickList{{"default", true}}));
  // "Emails" is ticked because its stored name matches to the letter. "Settings" stays unticked
  // although "settings" was stored with 1.
  EXPECT_EQ(Shown(panel, "CheckListBox7"), (TickList{{"Settings", false}, {"Emails", true}}));
  EXPECT_TRUE(Find<QListWidget>(panel, "CheckListBox6").isEnabled());

  SetTick(panel, "CheckListBox7", "Settings", true);
  SetTick(panel, "CheckListBox7", "Emails", false);
  panel.hide();
  // Saving writes the name as the panel shows it, and the single entry means that no second one in
  // the old spelling is left beside it.
  EXPECT_EQ(StoredTicks(clients::kThunderbird, "Identity"), (TickList{{"default", true}}));
  // The order of the stored items is left open, but exactly two may exist, so the earlier
  // "settings" must not remain as a third.
  EXPECT_THAT(StoredTicks(clients::kThunderbird, "Items"),
              UnorderedElementsAre(settings::TickedName{"Settings", true},
                                   settings::TickedName{"Emails", false}));
  EXPECT_EQ(Selected(clients::kThunderbird), 1u);
}

// The ticks are saved under the captions in force, as older versions read them, with each
// item's id beside them; after a change of language the panel shows the same choice.
TEST_F(SchedulePanelTest, TicksSavedInOneLanguageShowInAnother) {
  // The panel is built before the language changes, so it has to take the new captions when it is
  // shown.
  SchedulePanel panel(Context(), SchedulePanel::Place::kTab);
  panel.resize(640, 480);
  Context().Languages().ChangeLanguage("Deutsch");
  panel.show();
  // A click on the text makes Eudora the current client and fills the lists, without ticking the
  // client itself.
  ClickText(panel, clients::kEudora);
  SetTick(panel, "CheckListBox7", "Adressbuch", true);
  panel.hide();
  // Every row is stored, the unticked ones with false. The names are read back in alphabetical
  // order, which differs from the order on screen.
  EXPECT_EQ(StoredTicks(clients::kEudora, "Items"), (TickList{{"Adressbuch", true},
                                                              {"E-Mail-Ordner", false},
                                                              {"Filter", false},
                                                              {"Kontoeinstellungen", false},
                                                              {"Signaturen", false}}));
  // The id is stored under the saved caption in a key next to Items. It links "Adressbuch" to
  // Message62, whatever that text is called in another language.
  EXPECT_EQ(*Corvane().Subkey("AutoBackup\\3\\ItemIds").ReadString("Adressbuch"),
            std::optional<std::string>("Message62"));

  Context().Languages().ChangeLanguage("English");
  panel.show();
  ClickText(panel, clients::kEudora);
  // Only "Address Book" may be ticked. No stored tick has that name, so the choice must have been
  // carried over from the German caption.
  EXPECT_EQ(Shown(panel, "CheckListBox7"), (TickList{{"Accounts Settings", false},
                                                     {"Mail Folders", false},
                                                     {"Filters", false},
                                                     {"Signatures", false},
                                                     {"Address Book", true}}));
}

// Selecting a client and ticking it are separate actions, and the lists of identities and items
// take input only while the client is ticked.
TEST_F(SchedulePanelTest, AClickOnANodesImageTogglesItsTickAndAClickOnItsTextDoesNot) {
  SchedulePanel panel(Context(), SchedulePanel::Place::kTab);
  panel.resize(640, 480);
  panel.show();
  EXPECT_EQ(Selected(clients::kEudora), 0u) << "a missing choice is written unticked";

  ClickText(panel, clients::kEudora);
  EXPECT_FALSE(IsTicked(Node(panel, clients::kEudora)));
  EXPECT_FALSE(Find<QListWidget>(panel, "CheckListBox6").isEnabled());
  EXPECT_FALSE(Find<QListWidget>(panel, "CheckListBox7").isEnabled());

  ClickImage(panel, clients::kEudora);
  EXPECT_TRUE(IsTicked(Node(panel, clients::kEudora)));
  EXPECT_TRUE(Find<QListWidget>(panel, "CheckListBox6").isEnabled());
  ClickImage(panel, 0);
  EXPECT_FALSE(IsTicked(Node(panel, 0))) << "the root is no client";

  panel.hide();
  EXPECT_EQ(Selected(clients::kEudora), 1u);
  // The root ends with a stored 0 and not with a missing value, so a click on its image neither
  // ticks it nor stores a tick.
  EXPECT_EQ(Selected(0), 0u);
  EXPECT_EQ(Selected(clients::kThunderbird), 0u);
}

TEST_F(SchedulePanelTest, TheDialogSavesWithOkOnly) {
  {
    TForm10 dialog(Context());
    dialog.resize(640, 520);
    dialog.show();
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit4").text().toStdString(),
              Context().Settings().AutoBackupDir);
    EXPECT_EQ(Find<QComboBox>(dialog, "ComboBox3").itemText(0).toStdString(),
              Context().Text("Message52"));
    // This changes the tick in the panel only. Cancel follows, so the change must not reach the
    // registry.
    ClickImage(dialog.Panel(), clients::kThunderbird);
    Find<QPushButton>(dialog, "Button2").click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
  }
  // No start was written, which shows that Cancel did not save the schedule.
  EXPECT_FALSE(LastBackupDate().has_value());
  // The value is 0 and not missing, because opening the panel stores an unticked choice for
  // clients that have none. The tick set before Cancel is what must not appear.
  EXPECT_EQ(Selected(clients::kThunderbird), 0u);

  TForm10 dialog(Context());
  int saves = 0;
  // The signal is counted instead of merely noted, so a second emission for one OK would fail too.
  QObject::connect(&dialog, &TForm10::scheduleSaved, [&saves] { ++saves; });
  dialog.resize(640, 520);
  dialog.show();
  ClickImage(dialog.Panel(), clients::kThunderbird);
  Find<QPushButton>(dialog, "Button1").click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(LastBackupDate().has_value());
  EXPECT_EQ(Selected(clients::kThunderbird), 1u);
}

TEST_F(SchedulePanelTest, SwitchingOnWhileTheAgentRunsRegistersItAndStartsNoSecondCopy) {
  // The agent listed as running is no process of this machine: nothing is started or ended.
  processes_ = {platform::ProcessEntry{"Wendle.exe", 999999, 1, "C:\\Corvane\\Wendle.exe"}};
  // The fixture switched scheduled backups on. They are switched off again before the panel is
  // built, so the click below turns them on.
  ASSERT_TRUE(Corvane().SetDword("AutoBackup", 0).ok());
  SchedulePanel panel(Context(), SchedulePanel::Place::kTab);
  Find<QCheckBox>(panel, "CheckBox3").click();
  EXPECT_TRUE(Context().Settings().AutoBackup);
  // The registration is looked up under the machine's root key, whereas the schedule itself lies
  // under the current user.
  platform::Result<std::optional<std::string>> run =
      registry_.Key(platform::RootKey::kLocalMachine, settings::kRunKeyPath)
          .ReadString(settings::kAgentRunValue);
  ASSERT_TRUE(run.ok());
  // The result has two layers: ok() says that the read worked, has_value() that the value exists.
  // Both are asserted before the command is read.
  ASSERT_TRUE(run->has_value());
  // Only the program's name is looked for, so the folder and any arguments in the command are left
  // open.
  EXPECT_NE((*run)->find("Wendle.exe"), std::string::npos);
  EXPECT_TRUE(prompts_->Asked().empty());
  EXPECT_TRUE(LastBackupDate().has_value()) << "the tab saves the schedule after the switch";
}

} // namespace
} // namespace corvane::shell::ui
