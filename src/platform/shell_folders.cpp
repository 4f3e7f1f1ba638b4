#include "platform/shell_folders.h"

#include <array>
#include <utility>

#include "platform/text.h"

namespace corvane::platform {
namespace {

// This path and the next are relative to a root and are read under both the current user and the
// local machine.
constexpr std::string_view kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view kUserShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::string_view kProfileListKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr std::string_view kUserEnvironmentKey = "Environment";
constexpr std::string_view kMachineEnvironmentKey =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Variables refer to each other ("%USERPROFILE%\AppData"); a cycle in the registry must
// not hang the program, so expansion stops at this depth as Windows' own does.
constexpr int kMaxExpansionDepth = 8;

// The names under which the registry keeps the Start Menu and the folders below it.
constexpr std::array<std::string_view, 3> kUserStartMenuNames{"Start Menu", "Programs", "Startup"};
constexpr std::array<std::string_view, 3> kCommonStartMenuNames{
    "Common Start Menu", "Common Programs", "Common Startup"};

} // namespace

ShellFolders::ShellFolders(Registry& registry)
    : registry_(registry), layout_(ProfileLayoutOf(registry.prefix())) {}

std::optional<std::string> ShellFolders::Folder(std::string_view name) const {
  return FolderAt(name, 0);
}

std::optional<std::string> ShellFolders::FolderAt(std::string_view name, int depth) const {
  std::optional<std::string> defaultFolder;
  for (const auto& [folder, relative] : layout_.defaultFolders) {
    if (EqualsNoCase(folder, name)) defaultFolder = UserProfile() + "\\" + relative;
  }
  if (layout_.userShellFoldersFirst) {
    if (depth <= kMaxExpansionDepth) {
      auto value = registry_.Key(RootKey::kCurrentUser, kUserShellFoldersKey).ReadValue(name);
      // Windows expands these whatever their type says.
      if (value.ok() && value->has_value() && (*value)->IsText()) {
        std::string folder = ExpandAt((*value)->AsText(), depth + 1);
        if (!folder.empty()) return folder;
      }
    }
    // The mirror serves only the folders that have no default place.
    if (defaultFolder) return defaultFolder;
  }
  auto stored = registry_.Key(RootKey::kCurrentUser, kShellFoldersKey).ReadString(name);
  if (stored.ok() && stored->has_value() && !(*stored)->empty()) return **stored;
  return defaultFolder;
}

std::string ShellFolders::UserProfile() const {
  return layout_.userProfile;
}

std::string ShellFolders::DocumentsFolder() const {
  // The dereference relies on "Personal" being in kDefaultFolders, which guarantees a value;
  // removing that entry would make this undefined behaviour.
  return *Folder("Personal");
}

std::string ShellFolders::WindowsFolder() const {
  return layout_.windowsFolder;
}

// Gathers candidates in a fixed order: the user's registry values, the machine's, then the usual
// places. The same folder can appear more than once, for instance when both keys name it, so
// callers must cope with repeats.
std::vector<std::string> ShellFolders::StartMenuFolders() const {
  std::vector<std::string> folders;
  const auto collect = [&](RootKey root, const auto& names) {
    for (std::string_view keyPath : {kShellFoldersKey, kUserShellFoldersKey}) {
      const RegistryKey key = registry_.Key(root, keyPath);
      for (std::string_view name : names) {
        auto value = key.ReadValue(name);
        // A value that is unreadable, absent or not a string is skipped, so one bad entry does not
        // lose the others.
        if (!value.ok() || !value->has_value() || !(*value)->IsText()) continue;
        // "User Shell Folders" keeps unexpanded references even where its type says
        // otherwise, so every value is expanded.
        std::string folder = Expand((*value)->AsText());
        if (!folder.empty()) folders.push_back(std::move(folder));
      }
    }
  };
  collect(RootKey::kCurrentUser, kUserStartMenuNames);
  collect(RootKey::kLocalMachine, kCommonStartMenuNames);
  // Wine's places of a fresh prefix, and those of the older layout that kept the Start
  // Menu directly in the profiles.
  folders.push_back(UserProfile() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu");
  folders.push_back(UserProfile() + "\\Start Menu");
  const std::string programData = Variable("ProgramData").value_or("C:\\ProgramData");
  folders.push_back(programData + "\\Microsoft\\Windows\\Start Menu");
  // Wine's usual place is added only when the variable points elsewhere, so that it is not listed
  // twice.
  if (programData != "C:\\ProgramData")
    folders.push_back("C:\\ProgramData\\Microsoft\\Windows\\Start Menu");
  return folders;
}

std::string ShellFolders::TempPath() const {
  std::string temp = Variable("TEMP").value_or(UserProfile() + "\\" + layout_.tempFolder);
  if (temp.empty() || temp.back() != '\\') temp += '\\';
  return temp;
}

std::optional<std::string> ShellFolders::Variable(std::string_view name) const {
  return Lookup(name, 0);
}

std::string ShellFolders::Expand(std::string_view text) const {
  return ExpandAt(text, 0);
}

// The user's variable hides the machine's, and both hide the built-in default. A value that exists
// but is empty still counts as found and ends the search.
std::optional<std::string> ShellFolders::Lookup(std::string_view name, int depth) const {
  if (auto user = VariableFromKey(RootKey::kCurrentUser, kUserEnvironmentKey, name, depth)) {
    return user;
  }
  if (auto machine = VariableFromKey(RootKey::kLocalMachine, kMachineEnvironmentKey, name, depth)) {
    return machine;
  }
  return DefaultVariable(name, depth);
}

std::optional<std::string> ShellFolders::VariableFromKey(RootKey root, std::string_view path,
                                                         std::string_view name, int depth) const {
  auto value = registry_.Key(root, path).ReadValue(name);
  if (!value.ok() || !value->has_value() || !(*value)->IsText()) return std::nullopt;
  const std::string text = (*value)->AsText();
  // Only the expandable type has its references resolved, one level deeper; a plain string is
  // returned with its percent signs intact.
  if ((*value)->type == ValueType::kExpandString) return ExpandAt(text, depth + 1);
  return text;
}

std::optional<std::string> ShellFolders::DefaultVariable(std::string_view name, int depth) const {
  if (EqualsNoCase(name, "USERPROFILE")) return UserProfile();
  if (EqualsNoCase(name, "USERNAME")) return registry_.prefix().UserName();
  if (EqualsNoCase(name, "APPDATA")) return FolderAt("AppData", depth);
  if (EqualsNoCase(name, "LOCALAPPDATA")) return FolderAt("Local AppData", depth);
  if (EqualsNoCase(name, "SystemRoot") || EqualsNoCase(name, "windir")) {
    return WindowsFolder();
  }
  if (EqualsNoCase(name, "SystemDrive")) return std::string("C:");
  // Wine builds these from the machine's profile list, not from an "Environment" key.
  if (EqualsNoCase(name, "ProgramData")) {
    return VariableFromKey(RootKey::kLocalMachine, kProfileListKey, "ProgramData", depth)
        .value_or(layout_.programData);
  }
  if (EqualsNoCase(name, "ALLUSERSPROFILE")) {
    return VariableFromKey(RootKey::kLocalMachine, kProfileListKey, "ProgramData", depth)
        .value_or(layout_.allUsers);
  }
  if (EqualsNoCase(name, "PUBLIC")) {
    return VariableFromKey(RootKey::kLocalMachine, kProfileListKey, "Public", depth)
        .value_or(layout_.publicFolder);
  }
  if (EqualsNoCase(name, "TEMP") || EqualsNoCase(name, "TMP")) {
    return UserProfile() + "\\" + layout_.tempFolder;
  }
  return std::nullopt;
}

std::string ShellFolders::ExpandAt(std::string_view text, int depth) const {
  // Past the limit the text is returned as it stands, which ends a cycle: a variable A stored as
  // "%A%" is expanded at depths 0 to 8, comes back untouched at depth 9, and the result is "%A%".
  if (depth > kMaxExpansionDepth) return std::string(text);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('%', i);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('%', open + 1);
    // Without a second percent sign there is no reference; i still marks the unread rest, which is
    // appended after the loop.
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    std::optional<std::string> value;
    // An empty name, from "%%", is not looked up and takes the unknown path, so both signs are
    // kept.
    if (!name.empty()) value = Lookup(name, depth);
    if (value) {
      // The value is appended to the output and not scanned again; references inside it were
      // resolved by Lookup if its type called for it.
      out += *value;
      i = close + 1;
    } else {
      // An unknown name stays as written; its closing '%' may open the next reference.
      out.append(text.substr(open, close - open));
      // Resuming at the closing sign lets it open a new reference: in "%foo%TEMP%" with foo
      // unknown, "%foo" is copied and "%TEMP%" is then expanded. As close lies beyond i, the loop
      // still advances.
      i = close;
    }
  }
  out.append(text.substr(i));
  return out;
}

} // namespace corvane::platform
