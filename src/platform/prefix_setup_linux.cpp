/*
 * Makes a minimal Wine prefix from nothing: folders first, then the drive links, then the registry
 * values that point into those folders. PrefixNeedsSetup decides whether any of this happens, and
 * EnsurePrefix stops at the first step that fails and returns its error. The registry values are
 * written as one batch.
 */
#include "platform/prefix_setup.h"

#include <system_error>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

Status MakeFolder(const fs::path& folder) {
  std::error_code error;
  // Makes missing parents too, and a folder that is already there is no error, so the paths in
  // EnsurePrefix may share their upper parts.
  fs::create_directories(folder, error);
  if (error) {
    return MakeError("Cannot create the folder \"" + folder.string() + "\": " + error.message());
  }
  return Status::Ok();
}

Status MakeLink(const fs::path& link, const fs::path& target) {
  std::error_code error;
  // The target is stored as text and need not exist. The library takes the target first, the
  // reverse of this function's own order.
  fs::create_symlink(target, link, error);
  if (error) {
    return MakeError("Cannot create the drive link \"" + link.string() + "\": " + error.message());
  }
  return Status::Ok();
}

Status WriteDefaults(const Prefix& prefix, const RegistryOptions& options) {
  Registry registry(prefix, options);
  // The batch stays open over all the writes below; Commit is reached only when each of them
  // succeeded.
  auto batch = registry.BeginBatch();
  if (!batch) return batch.error();

  const std::string profile = "C:\\users\\" + prefix.UserName();
  const RegistryKey shellFolders =
      registry.Key(RootKey::kCurrentUser,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  const RegistryKey userShellFolders =
      registry.Key(RootKey::kCurrentUser,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
  struct Folder {
    const char* name;
    const char* relative;
  };
  const Folder folders[] = {{"AppData", "AppData\\Roaming"},
                            {"Local AppData", "AppData\\Local"},
                            {"Personal", "Documents"},
                            {"Favorites", "Favorites"},
                            {"Desktop", "Desktop"}};
  for (const Folder& folder : folders) {
    if (Status s = shellFolders.SetString(folder.name, profile + "\\" + folder.relative); !s) {
      return s;
    }
    if (Status s = userShellFolders.SetExpandString(folder.name, std::string("%USERPROFILE%\\") +
                                                                     folder.relative);
        !s) {
      return s;
    }
  }

  const RegistryKey userEnvironment = registry.Key(RootKey::kCurrentUser, "Environment");
  for (const char* name : {"TEMP", "TMP"}) {
    // Names the AppData\Local\Temp folder that EnsurePrefix makes in the profile.
    if (Status s = userEnvironment.SetExpandString(name, "%USERPROFILE%\\AppData\\Local\\Temp");
        !s) {
      return s;
    }
  }
  const RegistryKey machineEnvironment = registry.Key(
      RootKey::kLocalMachine, "System\\CurrentControlSet\\Control\\Session Manager\\Environment");
  for (const char* name : {"TEMP", "TMP"}) {
    // With the SystemRoot set below this is C:\windows\TEMP. The folder on disk is "temp", which a
    // lookup without regard to case finds.
    if (Status s = machineEnvironment.SetExpandString(name, "%SystemRoot%\\TEMP"); !s) return s;
  }
  if (Status s = machineEnvironment.SetExpandString("windir", "%SystemRoot%"); !s) return s;
  if (Status s =
          registry.Key(RootKey::kLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion")
              .SetString("SystemRoot", "C:\\windows");
      !s) {
    return s;
  }
  // The default user's hive exists in every prefix; one key is enough for it to be
  // written with its header.
  if (Status s = registry.Key(RootKey::kUsers, ".Default\\Environment").Create(); !s) return s;
  return batch->Commit();
}

} // namespace

bool PrefixNeedsSetup(const Prefix& prefix) {
  std::error_code error;
  // A Windows installation on disk is never made or completed: it is what it is.
  if (prefix.installation() != nullptr) return false;
  if (!fs::exists(prefix.Root(), error)) return true;
  // The folder test comes first because is_empty is also true for a plain file of no length. If
  // the folder cannot be read, is_empty gives false and the prefix is left alone.
  return fs::is_directory(prefix.Root(), error) && fs::is_empty(prefix.Root(), error);
}

Result<bool> EnsurePrefix(const Prefix& prefix, RegistryOptions options) {
  if (!PrefixNeedsSetup(prefix)) return false;
  const fs::path root = prefix.Root();
  const fs::path driveC = root / "drive_c";
  const fs::path profile = driveC / "users" / prefix.UserName();
  // dosdevices must be among these folders, since the links below are made inside it.
  for (const fs::path& folder :
       {profile / "AppData" / "Roaming", profile / "AppData" / "Local" / "Temp",
        profile / "Documents", profile / "Favorites", profile / "Desktop", profile / "Temp",
        driveC / "windows" / "system32", driveC / "windows" / "temp", root / "dosdevices"}) {
    if (Status s = MakeFolder(folder); !s) return s.error();
  }
  // The target is relative to dosdevices, so C: still leads to drive_c after the whole prefix
  // folder is moved.
  if (Status s = MakeLink(root / "dosdevices" / "c:", "../drive_c"); !s) return s.error();
  if (Status s = MakeLink(root / "dosdevices" / "z:", "/"); !s) return s.error();
  if (Status s = WriteDefaults(prefix, options); !s) return s.error();
  return true;
}

} // namespace corvane::platform
