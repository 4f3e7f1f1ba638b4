/*
 * Cuts folder names out of Netscape paths and profile registry bytes, and prepares the
 * per-identity work files that a backup fills and a restore reads. The path helpers work on text
 * alone and report an unusable path through empty or shortened results instead of errors. The
 * work-file helpers touch the disk through the context: a folder per identity is made below the
 * session's work folder, chosen entries are extracted there, and folder lists are then read from
 * them.
 */
#include "clients/netscape.h"

#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "clients/adapter_steps.h"
#include "clients/client_messages.h"
#include "clients/netscape_steps.h"
#include "platform/text.h"

namespace corvane::clients::netscape {
namespace {

constexpr std::size_t kMostProfiles = 1000;
constexpr std::string_view kProfilesMarker = "\\Mozilla\\Profiles\\";

// Where marker begins in text, letters compared without regard to case; npos when not.
std::size_t FindNoCase(std::string_view text, std::string_view marker) {
  for (std::size_t at = 0; at + marker.size() <= text.size(); ++at) {
    if (platform::EqualsNoCase(text.substr(at, marker.size()), marker)) return at;
  }
  return std::string_view::npos;
}

} // namespace

// The order matters: the 4.x backup takes the caption at position 2, counted from 1, for the mail
// folders.
std::vector<std::string> ItemList() {
  return {"Accounts Settings", "Mail Folders", "Filters", "Address Book"};
}

// "C:\N\Users\ann\Mail\p.dat" gives "C:\N\Users\ann\" and "C:\N\Users\". "C:\Mail\p.dat" gives the
// user folder "C:\" and no users root, so callers need to test both.
UserFolders UserFoldersFromPopstate(std::string_view popstatePath) {
  const std::size_t last = popstatePath.rfind('\\');
  // A backslash at 0 has to stop here, since last - 1 would wrap round and the next search would
  // find the same backslash again.
  if (last == std::string_view::npos || last == 0) return {};
  const std::size_t secondLast = popstatePath.rfind('\\', last - 1);
  if (secondLast == std::string_view::npos) return {};
  UserFolders folders;
  folders.userFolder = std::string(popstatePath.substr(0, secondLast + 1));
  if (secondLast > 0) {
    const std::size_t parent = popstatePath.rfind('\\', secondLast - 1);
    if (parent != std::string_view::npos)
      folders.usersRoot = std::string(popstatePath.substr(0, parent + 1));
  }
  return folders;
}

std::vector<std::string> FindProfileFolders(std::string_view registryBytes) {
  // The profile registry is a binary file whose layout the program does not need: every
  // profile's folder follows the name "directory" and its terminating zero byte. The
  // match restarts on a mismatch without looking at that byte again, as profile
  // registries have always been read here, so that one file gives the same profiles.
  constexpr std::string_view kName = "directory";
  std::vector<std::string> folders;
  std::size_t matched = 0;
  std::size_t at = 0;
  while (at < registryBytes.size() && folders.size() < kMostProfiles) {
    // The mismatching byte is consumed: in "ddirectory" the second "d" fails against "i", so that
    // name is not found.
    if (registryBytes[at] != kName[matched]) {
      matched = 0;
      ++at;
      continue;
    }
    ++at;
    if (++matched < kName.size()) continue;
    matched = 0;
    const std::size_t start = at + 1;
    if (start >= registryBytes.size()) break;
    std::size_t end = registryBytes.find('\0', start);
    // A last folder without its zero byte runs to the end of the data.
    if (end == std::string_view::npos) end = registryBytes.size();
    folders.emplace_back(registryBytes.substr(start, end - start));
    // Scanning resumes behind the folder's text, so "directory" inside a path starts no new match.
    // Empty and repeated folders stay in the list and keep their positions.
    at = end;
  }
  return folders;
}

// Expects no final backslash: "C:\P\default\x.slt" gives "default", but with one added it gives
// "x.slt".
std::string ProfileIdentityName(std::string_view profileFolder) {
  const std::size_t last = profileFolder.rfind('\\');
  if (last == std::string_view::npos || last == 0) return {};
  const std::size_t before = profileFolder.rfind('\\', last - 1);
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  return std::string(profileFolder.substr(start, last - start));
}

std::string ProfileBelowProfilesFolder(std::string_view profileFolder) {
  // Final backslashes go first, or the fallback below would count an empty last name.
  while (!profileFolder.empty() && profileFolder.back() == '\\')
    profileFolder.remove_suffix(1);
  const std::size_t marker = FindNoCase(profileFolder, kProfilesMarker);
  if (marker != std::string_view::npos)
    return std::string(profileFolder.substr(marker + kProfilesMarker.size()));
  const std::size_t last = profileFolder.rfind('\\');
  if (last == std::string_view::npos || last == 0) return std::string(profileFolder);
  const std::size_t before = profileFolder.rfind('\\', last - 1);
  return std::string(profileFolder.substr(before == std::string_view::npos ? 0 : before + 1));
}

std::string AppDataFolder(const ClientContext& context) {
  return context.shellFolders.Folder("AppData").value_or(std::string());
}

bool IsSafeIdentityName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos &&
         IsSafeRelativeFolder(name);
}

void RefuseName(ClientContext& context, std::string_view name) {
  context.session.SetErrorOccurred(true);
  context.notes.push_back({std::string(kMessageUnsafeEntryName), std::string(name)});
}

std::string WithBackslash(std::string_view folder) {
  std::string result(folder);
  while (!result.empty() && result.back() == '\\')
    result.pop_back();
  return result + "\\";
}

// A failed creation is not reported here, so the returned path is no proof that the folder exists.
std::string IdentityWorkFolder(ClientContext& context, std::string_view identity) {
  const std::string folder = context.session.WorkFolder() + "\\" + std::string(identity);
  (void)context.files.CreateFolder(folder);
  return folder + "\\";
}

std::vector<std::string> ExtractIdentityWorkFiles(ClientContext& context,
                                                  std::string_view archivePath,
                                                  std::string_view identity,
                                                  const std::vector<std::string>& names) {
  const std::string folder = IdentityWorkFolder(context, identity);
  std::vector<std::string> entries;
  for (const std::string& name : names) {
    // A file left from an earlier extraction would otherwise pass for one that arrived now.
    if (context.files.FileExists(folder + name)) (void)context.files.DeleteFile(folder + name);
    entries.push_back(std::string(identity) + "\\" + name);
  }
  archive::ExtractFiles(context.session, archivePath, entries, folder);
  std::vector<std::string> arrived;
  for (const std::string& name : names)
    arrived.push_back(context.files.FileExists(folder + name) ? folder + name : std::string());
  return arrived;
}

// A missing path or an unreadable list gives the same answer as a list without folders.
std::vector<std::string> ReadFolderList(const ClientContext& context, const std::string& path) {
  if (path.empty()) return {};
  platform::Result<platform::IniFile> list = archive::OpenManifest(context.files, path);
  if (!list) return {};
  return archive::ReadNumberedValues(*list, "Directory", "Dir");
}

std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position) {
  // Testing for 1 first keeps position - 1 from wrapping at 0.
  return position >= 1 && position <= selection.Items.size() ? selection.Items[position - 1].Caption
                                                             : std::string();
}

} // namespace corvane::clients::netscape
