/*
 * Combines the mail clients' Wine-style fixtures into one Windows installation. Their registry
 * keys are gathered first and converted into binary hives by BuildInstallation; their files then
 * go through a drive C: mapped onto the same folder, so the paths in the hives lead to files that
 * exist.
 */
#include "support/mail_installation.h"

#include <utility>
#include <vector>

#include "support/eudora_fixture.h"
#include "support/outlook_express_fixture.h"
#include "support/prefix_files.h"

namespace corvane::testing {

std::string MailInstallationEudoraFolder(std::string_view user) {
  return "C:\\users\\" + std::string(user) + "\\AppData\\Roaming\\Qualcomm\\Eudora";
}

void BuildMailInstallation(const std::filesystem::path& systemDrive, WindowsLayout layout,
                           std::string_view user, const std::filesystem::path& scratch) {
  const std::string commandLine = EudoraCommandLine(MailInstallationEudoraFolder(user));
  std::vector<HiveKeyFixture> userKeys = EudoraUserKeys(commandLine);
  std::vector<HiveKeyFixture> machineKeys = EudoraMachineKeys(commandLine);
  // Outlook Express came with Windows up to XP only.
  if (layout == WindowsLayout::kXp) {
    for (HiveKeyFixture& key : OutlookExpressUserKeys(user))
      userKeys.push_back(std::move(key));
  }
  for (HiveKeyFixture& key : OutlookExpressMachineKeys())
    machineKeys.push_back(std::move(key));

  InstallationFixture fixture;
  fixture.layout = layout;
  fixture.profilesFolder = "users";
  // Machine keys lose their "Software\" start, since the SOFTWARE hive begins below it; user keys
  // keep their full paths.
  fixture.softwareKeys = BinaryKeysOf(machineKeys, "Software");
  fixture.users.push_back({std::string(user), BinaryKeysOf(userKeys)});
  BuildInstallation(systemDrive, fixture);

  PrefixFiles files(scratch);
  files.MapDrive('c', systemDrive);
  if (layout == WindowsLayout::kXp) WriteOutlookExpress(files, user);
  WriteEudora(files, MailInstallationEudoraFolder(user));
}

} // namespace corvane::testing
