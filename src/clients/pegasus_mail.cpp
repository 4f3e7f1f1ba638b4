#include "clients/pegasus_mail.h"

#include <optional>

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "archive/registry_text.h"
#include "clients/adapter_steps.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/text_lines.h"

namespace corvane::clients::pegasus_mail {
namespace {

// The installation's two values, each the default value of its key.
constexpr std::string_view kMailBoxKey = "\\SOFTWARE\\Classes\\software\\pegasus mail\\MailBox";
constexpr std::string_view kUserNameKey = "\\SOFTWARE\\Classes\\software\\pegasus mail\\Username";

constexpr std::string_view kUserList = "Pmail.usr";
constexpr std::string_view kUserExport = "user.reg";

// A single-user installation's mailbox is this folder of the Pegasus folder, and its
// files are stored under this prefix whatever the identity is called in the language
// the backup was made in.
constexpr std::string_view kSingleUserFolder = "Mail";
constexpr std::string_view kSingleUserPrefix = "Default User";

// The wizard's folder is followed by this name and cut before it again, so that the
// user folders land directly in the folder typed there.
constexpr std::string_view kWizardSubfolder = "Pegasus";
// Where a restore goes when the installation names no mailbox, below the user's
// documents: a folder the user can import from.
constexpr std::string_view kFallbackSubfolder = "PegasusMail";

constexpr std::string_view kSingleUserCaptionKey = "Message65";

std::string DefaultValue(ClientContext& context, std::string_view keyPath) {
  platform::Result<std::optional<std::string>> value =
      context.registry.Key(platform::RootKey::kLocalMachine, keyPath).ReadString("");
  return value.ok() && *value ? **value : std::string();
}

// The text before the last backslash; empty when there is none.
std::string ParentFolder(std::string_view path) {
  const std::size_t last = path.rfind('\\');
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Where one identity's files lie, and the prefix they are stored under.
struct IdentityPlace {
  std::string folder;
  std::string prefix;
};

IdentityPlace PlaceOf(std::string_view pegasusFolder, std::string_view caption, bool singleUser) {
  if (singleUser) {
    return {std::string(pegasusFolder) + "\\" + std::string(kSingleUserFolder),
            std::string(kSingleUserPrefix)};
  }
  return {std::string(pegasusFolder) + "\\" + std::string(caption), std::string(caption)};
}

// The user name that a registry export of the archive carries for the backed-up
// installation; nothing when the archive has none.
std::optional<std::string> ExportedUserName(ClientContext& context, std::string_view file) {
  platform::Result<std::string> bytes = context.files.ReadFile(file);
  if (!bytes) return std::nullopt;
  const std::vector<std::string> lines = archive::RegTextLines(*bytes);
  const archive::RegTextForm form = archive::FormOf(lines);
  const std::string wanted = platform::FoldCase(
      context.registry.Key(platform::RootKey::kLocalMachine, kUserNameKey).path());
  bool inUserNameKey = false;
  for (const std::string& line : lines) {
    const std::string_view text = archive::WithoutLeadingBlanks(line);
    if (text.empty()) continue;
    if (text.front() == '[') {
      const archive::KeyLineParts parts = archive::ParseKeyLine(text);
      const std::optional<platform::RootKey> root = platform::RootKeyFromName(parts.rootName);
      inUserNameKey =
          root == platform::RootKey::kLocalMachine &&
          platform::FoldCase(context.registry.Key(*root, parts.keyPath).path()) == wanted;
    } else if (inUserNameKey && text.front() == '"') {
      platform::Result<std::optional<platform::NamedValue>> value =
          archive::ParseValueLine(text, form);
      if (value.ok() && *value && (*value)->name.empty() && (*value)->value.IsText())
        return (*value)->value.AsText();
    }
  }
  return std::nullopt;
}

// Whether an archive was made of a single-user installation. The installation's own
// user name in the archive's export says so in any language; an archive without one is
// recognised by the caption the single user has always had in English.
bool ArchiveIsSingleUser(ClientContext& context, const archive::BackupSelection& selection,
                         bool exportArrived) {
  if (exportArrived) {
    const std::optional<std::string> userName = ExportedUserName(
        context, archive::WorkFolderFile(context.session.WorkFolder(), kUserExport));
    if (userName) return IsSingleUserName(*userName);
  }
  return !selection.Identities.empty() && selection.Identities.front().Caption == kSingleUserPrefix;
}

} // namespace

std::string PegasusFolder(ClientContext& context) {
  return ParentFolder(DefaultValue(context, kMailBoxKey));
}

std::vector<std::string> UserListNames(std::string_view text) {
  std::vector<std::string> names;
  for (const std::string& line : platform::SplitLines(text)) {
    std::string name = line;
    const std::size_t last = line.rfind(';');
    if (last != std::string::npos) name = last > 2 ? line.substr(2, last - 2) : std::string();
    if (!IsBlank(name)) names.push_back(std::move(name));
  }
  return names;
}

bool IsSingleUserName(std::string_view userName) {
  return platform::ToLower(userName) == "single-user mode";
}

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items) {
  const std::string pegasusFolder = PegasusFolder(context);
  for (std::string& item : ArchiveItemList(kPegasusMail, context.windowsVersion))
    items.push_back(std::move(item));
  if (IsSingleUserName(DefaultValue(context, kUserNameKey))) {
    identities.push_back(context.messages.Text(kSingleUserCaptionKey));
    return;
  }
  if (pegasusFolder.empty()) return;
  platform::Result<std::string> userList =
      context.files.ReadFile(pegasusFolder + "\\" + std::string(kUserList));
  if (!userList) return;
  for (std::string& name : UserListNames(*userList))
    identities.push_back(std::move(name));
}

bool Backup(ClientContext& context, archive::BackupSelection& selection) {
  const std::string pegasusFolder = PegasusFolder(context);
  // The installation says whether it is single-user, so the listing and the backup agree
  // on it whatever the identity's caption reads in the current language.
  const bool singleUser = IsSingleUserName(DefaultValue(context, kUserNameKey));
  selection.ClientFolder = pegasusFolder;
  selection.GroupCount = 0;
  selection.GroupStart = 0;
  BeginBackup(context, selection);

  const std::string groupLabel =
      selection.Items.empty() ? std::string() : selection.Items[0].Caption;
  // Without a Pegasus folder there is no mailbox to name: a folder made of a user's name
  // alone would be looked for at the root of some drive.
  if (!pegasusFolder.empty()) {
    for (std::size_t n = 1; n <= selection.Identities.size(); ++n) {
      if (!selection.IdentityTicked(n)) continue;
      const IdentityPlace place =
          PlaceOf(pegasusFolder, selection.Identities[n - 1].Caption, singleUser);
      context.session.AddFolderFiles(place.folder, place.prefix, place.folder + "\\", "*");
      context.session.CloseGroup(selection, groupLabel);
    }
  }

  // The user name alone: the mailbox value is the machine's own and stays as it is.
  const std::string exportFile = archive::WorkFolderFile(context.session.WorkFolder(), kUserExport);
  if (context.files.FileExists(exportFile)) (void)context.files.DeleteFile(exportFile);
  (void)context.registryExporter.ExportKey("HKEY_LOCAL_MACHINE", kUserNameKey, false, exportFile);
  AddWorkFile(context, kUserExport);
  // Named in a single-user installation too, where it is usually missing and then skipped.
  if (!pegasusFolder.empty()) {
    context.session.AddFile(pegasusFolder + "\\" + std::string(kUserList), "",
                            pegasusFolder + "\\");
  }
  return FinishBackup(context, selection);
}

bool Restore(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);

  std::string clientFolder =
      ParentFolder(RestoreFolder(context, DefaultValue(context, kMailBoxKey), kWizardSubfolder));
  if (clientFolder.empty()) {
    // The work folder goes with the process, so nothing restored there would last.
    clientFolder = context.shellFolders.DocumentsFolder() + "\\" + std::string(kFallbackSubfolder);
    context.notes.push_back({std::string(kMessageClientFolderNotFound), clientFolder});
  }
  selection.ClientFolder = clientFolder;
  context.wizard.SetRestoreBar(30);

  const bool exportArrived =
      !ExtractWorkFiles(context, selection.ArchivePath, {std::string(kUserExport)}).empty();
  const bool singleUser = ArchiveIsSingleUser(context, selection, exportArrived);
  for (std::size_t n = 1; n <= selection.Identities.size(); ++n) {
    if (!selection.IdentityTicked(n)) continue;
    const std::string& caption = selection.Identities[n - 1].Caption;
    if (!singleUser && !IdentityFolderAllowed(context, caption)) continue;
    const IdentityPlace place = PlaceOf(clientFolder, caption, singleUser);
    archive::ExtractTree(context.session, selection.ArchivePath, place.prefix, place.folder + "\\");
  }

  archive::ExtractFiles(context.session, selection.ArchivePath, {std::string(kUserList)},
                        clientFolder + "\\");
  if (exportArrived) {
    ImportRegistryExportBelow(context,
                              archive::WorkFolderFile(context.session.WorkFolder(), kUserExport),
                              {{platform::RootKey::kLocalMachine, std::string(kUserNameKey)}});
  }
  context.wizard.SetRestoreBar(100);
  return context.session.ErrorOccurred();
}

bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection) {
  FetchManifestAndList(context, selection.ArchivePath);
  const std::string& target = selection.TargetFolder;
  const bool exportArrived =
      !ExtractWorkFiles(context, selection.ArchivePath, {std::string(kUserExport)}).empty();
  const bool singleUser = ArchiveIsSingleUser(context, selection, exportArrived);
  for (std::size_t n = 1; n <= selection.Identities.size(); ++n) {
    if (!selection.IdentityTicked(n)) continue;
    const std::string& caption = selection.Identities[n - 1].Caption;
    if (!IdentityFolderAllowed(context, caption)) continue;
    const std::string prefix = singleUser ? std::string(kSingleUserPrefix) : caption;
    archive::ExtractTree(context.session, selection.ArchivePath, prefix,
                         target + "\\" + caption + "\\");
  }
  archive::ExtractFiles(context.session, selection.ArchivePath,
                        {std::string(kUserList), std::string(kUserExport)}, target + "\\");
  return context.session.ErrorOccurred();
}

} // namespace corvane::clients::pegasus_mail
