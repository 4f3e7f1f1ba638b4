#include "clients/outlook_express_paths.h"

#include <array>
#include <utility>

#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients::outlook_express {
namespace {

constexpr std::string_view kMachineVersionKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The text before the n-th backslash (counted from 1), or the whole text when it has
// fewer. A base folder the wizard redirects a restore to may be as short as "D:\Mail";
// its stores then go below that folder itself rather than somewhere above it.
std::string BeforeBackslash(std::string_view text, int n) {
  std::size_t at = std::string_view::npos;
  for (int seen = 0; seen < n; ++seen) {
    at = text.find('\\', at == std::string_view::npos ? 0 : at + 1);
    if (at == std::string_view::npos) break;
  }
  std::string_view kept = at == std::string_view::npos ? text : text.substr(0, at);
  while (!kept.empty() && kept.back() == '\\')
    kept.remove_suffix(1);
  return std::string(kept);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

PathVariables PathVariables::FromBase(std::string_view base, std::string_view programFilesValue,
                                      std::string_view windowsFolder) {
  PathVariables variables;
  variables.userProfile = BeforeBackslash(base, 3);
  variables.systemDrive = BeforeBackslash(base, 1);
  variables.programFiles = programFilesValue.empty() ? variables.systemDrive + "\\Program Files"
                                                     : std::string(programFilesValue);
  variables.systemRoot = std::string(windowsFolder);
  return variables;
}

PathVariables PathVariables::Read(ClientContext& context, std::string_view base) {
  // Outlook Express takes the program-files folder from this value of the machine, when
  // set, rather than from the environment.
  platform::Result<std::optional<std::string>> programFiles =
      context.registry.Key(platform::RootKey::kLocalMachine, kMachineVersionKey)
          .ReadString("AppData");
  return FromBase(base, programFiles.ok() && *programFiles ? **programFiles : std::string(),
                  context.shellFolders.WindowsFolder());
}

std::string PathVariables::Expand(std::string_view path) const {
  const std::array<std::pair<std::string_view, const std::string*>, 4> kVariables{{
      {"%userprofile%", &userProfile},
      {"%systemdrive%", &systemDrive},
      {"%programfiles%", &programFiles},
      {"%systemroot%", &systemRoot},
  }};
  std::string expanded(path);
  for (const auto& [variable, folder] : kVariables) {
    if (StartsWithNoCase(expanded, variable)) expanded = *folder + expanded.substr(variable.size());
  }
  return expanded;
}

std::string ApplyDriveRule(const platform::FileSystem& files, std::string_view folder) {
  std::string_view path = folder;
  while (path.size() > 1 && path.back() == '\\')
    path.remove_suffix(1);
  if (path.empty()) return std::string(folder);
  // The folder is made with its parents whenever its drive is there. Making the last
  // level alone would send every store whose parents are missing (any store of a fresh
  // machine, or below the wizard's folder) to another drive, away from where the user
  // asked for it.
  if (files.FolderExists(path) ||
      (files.DriveRootExists(path.front()) && files.CreateFolder(path).ok())) {
    return std::string(folder);
  }
  for (char letter = 'A'; letter <= 'X'; ++letter) {
    if (files.GetDriveType(letter) == platform::DriveType::kFixed) {
      std::string moved(folder);
      moved[0] = letter;
      return moved;
    }
  }
  return std::string(folder);
}

} // namespace corvane::clients::outlook_express
