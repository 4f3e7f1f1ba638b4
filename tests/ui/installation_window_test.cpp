// The main window on a Windows installation on disk: its title names the installation and
// its user, the Backup tab lists the installation's clients, and the Schedule tab, which
// belongs to a Windows in use, registers nothing and writes nothing to the disk.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include "clients/client_codes.h"
#include "program_fixture.h"
#include "shell/ui/client_tree.h"
#include "shell/ui/main_window.h"
#include "support/mail_installation.h"

namespace corvane::shell::ui {
namespace {

namespace fs = std::filesystem;

template <class Control> Control& Find(QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(name);
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *control;
}

class InstallationWindowTest : public ProgramTest {
protected:
  InstallationWindowTest() {
    testing::BuildMailInstallation(drive_, testing::WindowsLayout::kXp, "bob",
                                   temp_.path() / "fixture-drives");
  }

  ProgramContext& InstallationContext() {
    ProgramEnvironment environment = Environment();
    environment.installation = testing::OpenFixtureInstallation(drive_, "bob");
    context_ = std::make_unique<ProgramContext>(std::move(environment));
    EXPECT_TRUE(context_->Create()) << diagnostics_.str();
    return *context_;
  }

  fs::path drive_ = temp_.path() / "mnt" / "win";
};

TEST_F(InstallationWindowTest, TitleNamesTheInstallationAndTheBackupTabListsItsClients) {
  ProgramContext& context = InstallationContext();
  TForm1 window(context);
  window.show();
  EXPECT_EQ(window.windowTitle().toStdString(),
            "Corvane – Windows installation on disk at " + drive_.string() + ", user bob");

  auto& tree = Find<QTreeWidget>(window, "TreeView1");
  const QLabel& notInstalled = Find<QLabel>(window, "Label66");
  const struct {
    archive::ClientCode code;
    bool installed;
  } cases[] = {
      {clients::kOutlookExpress, true}, {clients::kEudora, true}, {clients::kThunderbird, false}};
  for (const auto& c : cases) {
    QTreeWidgetItem* node = FindNode(tree, c.code);
    ASSERT_NE(node, nullptr) << c.code;
    emit tree.itemClicked(node, 0);
    EXPECT_EQ(notInstalled.isHidden(), c.installed) << c.code;
    EXPECT_EQ(Find<QListWidget>(window, "CheckListBox2").count() > 0, c.installed) << c.code;
  }
}

TEST_F(InstallationWindowTest, ScheduleTabIsOffWithANoteAndWritesNothing) {
  // Scheduled backups are on in the user's own settings; on the disk they are not.
  ASSERT_TRUE(registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane")
                  .SetDword("AutoBackup", 1)
                  .ok());
  const std::map<std::string, std::string> before = testing::FilesBelow(drive_);
  {
    ProgramContext& context = InstallationContext();
    TForm1 window(context);
    window.show();
    auto& tabs = Find<QTabWidget>(window, "PageControl1");
    tabs.setCurrentIndex(2);
    const auto& toggle = Find<QCheckBox>(window, "CheckBox3");
    EXPECT_FALSE(toggle.isEnabled());
    EXPECT_FALSE(toggle.isChecked());
    const auto& note = Find<QLabel>(window, "InstallationNote");
    EXPECT_FALSE(note.isHidden());
    EXPECT_EQ(note.text().toStdString(), context.Text("MessageScheduleOnInstallation"));
    // Leaving the tab and closing the window save a schedule on a prefix.
    tabs.setCurrentIndex(0);
    tabs.setCurrentIndex(2);
    window.close();
  }
  EXPECT_EQ(testing::FilesBelow(drive_), before);
  EXPECT_FALSE(fs::exists(temp_.path() / "config" / "autostart"));
}

} // namespace
} // namespace corvane::shell::ui
