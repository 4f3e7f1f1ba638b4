#include "platform/installation.h"

#include <algorithm>

#include "platform/binary_hive.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

constexpr std::string_view kProfileList = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// Profile folders that hold an NTUSER.DAT but belong to no person: the template of new
// accounts and the service accounts.
constexpr std::string_view kNotPeople[] = {"Default",      "Default User",   "All Users",
                                           "LocalService", "NetworkService", "Public"};

std::vector<std::string> SplitNames(std::string_view path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool HasUserHive(const std::filesystem::path& profile) {
  std::error_code error;
  return std::filesystem::is_regular_file(FindNoCase(profile, "NTUSER.DAT"), error);
}

// "%SystemDrive%\Users\bob" or "C:\Documents and Settings\bob" as a host folder. A
// profile on another drive than C: cannot be found without that drive, and is left out.
std::optional<std::filesystem::path> ProfileFolder(const std::filesystem::path& systemDrive,
                                                   std::string imagePath) {
  constexpr std::string_view kSystemDrive = "%SystemDrive%";
  if (imagePath.size() >= kSystemDrive.size() &&
      EqualsNoCase(std::string_view(imagePath).substr(0, kSystemDrive.size()), kSystemDrive)) {
    imagePath.replace(0, kSystemDrive.size(), "C:");
  }
  if (imagePath.size() < 2 || imagePath[1] != ':' || (imagePath[0] != 'C' && imagePath[0] != 'c'))
    return std::nullopt;
  return FindNoCase(systemDrive, std::string_view(imagePath).substr(2));
}

std::vector<InstallationUser> UsersOfProfileList(const std::filesystem::path& systemDrive,
                                                 const HiveKey& list) {
  std::vector<InstallationUser> users;
  for (const auto& profile : list.subkeys()) {
    // People's accounts have machine or domain identifiers; S-1-5-18 and its kind are
    // the system's own.
    if (profile->name().rfind("S-1-5-21-", 0) != 0) continue;
    const HiveValue* image = profile->FindValue("ProfileImagePath");
    if (image == nullptr || !image->value.IsText()) continue;
    std::optional<std::filesystem::path> folder = ProfileFolder(systemDrive, image->value.AsText());
    if (!folder || !HasUserHive(*folder)) continue;
    users.push_back({folder->filename().string(), profile->name(), *folder});
  }
  return users;
}

std::vector<InstallationUser> UsersOfProfileFolders(const std::filesystem::path& systemDrive) {
  std::vector<InstallationUser> users;
  for (std::string_view parent : {"Users", "Documents and Settings"}) {
    const std::filesystem::path folder = FindNoCase(systemDrive, parent);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      const bool notPerson = std::any_of(std::begin(kNotPeople), std::end(kNotPeople),
                                         [&](std::string_view n) { return EqualsNoCase(n, name); });
      if (notPerson || !entry.is_directory(error) || !HasUserHive(entry.path())) continue;
      // Without ProfileList the account's identifier is unknown; one that no Windows
      // gives keeps the user's key apart from any real one.
      users.push_back(
          {name, "S-1-5-21-0-0-0-" + std::to_string(1000 + users.size()), entry.path()});
    }
  }
  std::sort(users.begin(), users.end(), [](const InstallationUser& a, const InstallationUser& b) {
    return CompareNoCase(a.name, b.name) < 0;
  });
  return users;
}

} // namespace

std::filesystem::path FindNoCase(const std::filesystem::path& base, std::string_view relative) {
  std::filesystem::path path = base;
  bool found = true;
  for (const std::string& name : SplitNames(relative)) {
    // A path read from the disk's own registry ("C:\Users\..\..\home") must not lead
    // off the disk, where a restore would then write the user's hives.
    if (name == "." || name == "..") continue;
    std::error_code error;
    if (found && !std::filesystem::exists(path / name, error)) {
      found = false;
      for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (EqualsNoCase(entry.path().filename().string(), name)) {
          path = entry.path();
          found = true;
          break;
        }
      }
      if (found) continue;
    }
    path /= name;
  }
  return path;
}

bool IsInstallationFolder(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(FindNoCase(folder, "Windows"), error) &&
         (std::filesystem::is_directory(FindNoCase(folder, "Users"), error) ||
          std::filesystem::is_directory(FindNoCase(folder, "Documents and Settings"), error));
}

Result<std::vector<InstallationUser>>
ListInstallationUsers(const std::filesystem::path& systemDrive) {
  if (!IsInstallationFolder(systemDrive)) {
    return MakeError("The folder \"" + systemDrive.string() +
                     "\" is not the C: drive of a Windows installation: it holds no Windows "
                     "folder beside a Users or Documents and Settings folder.");
  }
  const std::filesystem::path softwareHive =
      FindNoCase(systemDrive, "Windows\\System32\\config\\SOFTWARE");
  std::error_code error;
  if (std::filesystem::exists(softwareHive, error)) {
    // The SOFTWARE hive of a used Windows runs to hundreds of megabytes; the profiles
    // are one small key of it.
    Result<std::optional<BinaryHive>> list = ReadBinaryHiveKey(softwareHive, kProfileList);
    if (!list) return list.error();
    if (*list) {
      std::vector<InstallationUser> users = UsersOfProfileList(systemDrive, (*list)->tree.root());
      if (!users.empty()) return users;
    }
  }
  return UsersOfProfileFolders(systemDrive);
}

Installation OpenInstallation(const std::filesystem::path& systemDrive, InstallationUser user,
                              std::vector<InstallationDrive> otherDrives) {
  Installation installation;
  installation.systemDrive = systemDrive;
  installation.otherDrives = std::move(otherDrives);
  installation.softwareHive = FindNoCase(systemDrive, "Windows\\System32\\config\\SOFTWARE");
  installation.systemHive = FindNoCase(systemDrive, "Windows\\System32\\config\\SYSTEM");
  installation.userHive = FindNoCase(user.profileFolder, "NTUSER.DAT");
  // Vista and later keep the user's classes in AppData\Local, XP in Local Settings.
  const std::filesystem::path vista =
      FindNoCase(user.profileFolder, "AppData\\Local\\Microsoft\\Windows\\UsrClass.dat");
  const std::filesystem::path xp = FindNoCase(
      user.profileFolder, "Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat");
  std::error_code error;
  installation.userClassesHive =
      !std::filesystem::exists(vista, error) && std::filesystem::exists(xp, error) ? xp : vista;
  installation.user = std::move(user);
  if (Result<std::optional<RegistryValue>> current =
          ReadBinaryHiveValue(installation.systemHive, "Select", "Current");
      current && *current) {
    if (std::optional<uint32_t> number = (*current)->AsDword(); number && *number < 1000) {
      const std::string digits = std::to_string(*number);
      installation.controlSet = "ControlSet" + std::string(3 - digits.size(), '0') + digits;
    }
  }
  return installation;
}

} // namespace corvane::platform
