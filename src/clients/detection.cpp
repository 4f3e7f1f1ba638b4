/*
 * Answers what is installed by probing registry keys, registry values and files, and turns each
 * failed probe into "not there". The Windows version comes from the registry or, failing that,
 * from the exports of the system library. Its name is then passed by the caller into the installed
 * check, where it changes one family's keyword. The catalogue supplies the texts that the
 * mail-clients key is compared with, while the version checks use fixed keys and files of their
 * own. No state is kept between calls.
 */
#include "clients/detection.h"

#include <array>
#include <optional>
#include <string_view>

#include "clients/catalogue.h"
#include "platform/pe_file.h"
#include "platform/reported_windows_version.h"
#include "platform/text.h"

namespace corvane::clients {
namespace {

using platform::RootKey;

// Serves two questions: the subkeys tell which clients are registered, and the key's own value
// tells which one is the default.
constexpr std::string_view kMailClientsKey = "\\software\\clients\\mail";

// A failed query counts as a missing key, so callers cannot tell the two apart.
bool KeyExists(platform::Registry& registry, RootKey root, std::string_view path) {
  platform::Result<bool> exists = registry.Key(root, path).Exists();
  return exists.ok() && *exists;
}

// Folds two cases into nullopt: the read failed, or it succeeded and found no value.
std::optional<std::string> ReadString(platform::Registry& registry, RootKey root,
                                      std::string_view path, std::string_view name) {
  platform::Result<std::optional<std::string>> value = registry.Key(root, path).ReadString(name);
  if (!value) return std::nullopt;
  return *value;
}

// Also true for empty text, since the search then finds no character at all.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The checks that find a client which did not register itself as a mail client.
bool InstalledByFallback(platform::Registry& registry, ClientCode family) {
  switch (family) {
  case kPocoMail:
    return KeyExists(
               registry, RootKey::kCurrentUser,
               "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\pocomail2moe_is1") ||
           KeyExists(registry, RootKey::kCurrentUser, "\\software\\poco") ||
           KeyExists(registry, RootKey::kCurrentUser, "\\Software\\Poco Systems Inc");
  case kPegasusMail:
    return KeyExists(registry, RootKey::kLocalMachine,
                     "\\SOFTWARE\\Classes\\software\\pegasus mail");
  case kOpera:
    return KeyExists(registry, RootKey::kCurrentUser, "\\Software\\Opera Software");
  case kThunderbird:
    return KeyExists(registry, RootKey::kLocalMachine, "\\Software\\Mozilla\\Mozilla Thunderbird");
  default:
    return false;
  }
}

VersionEntry PocoMailVersion(platform::Registry& registry) {
  constexpr std::string_view kVendor = "\\Software\\Poco Systems Inc";
  struct Known {
    std::string_view subkey;
    std::string_view text;
    ClientCode code;
  };
  // Version 4 keeps the data layout of version 3, so both restore as 3.x.
  constexpr std::array<Known, 3> kKnown{{{"PocoMail 4", "4.x", kPocoMail3},
                                         {"PocoMail 3", "3.x", kPocoMail3},
                                         {"PocoMail 2", "2.x", kPocoMail2}}};
  // The first key found wins, so the rows must stay newest first: with the keys of 4 and 2 both
  // present, the answer is 4.x.
  for (const Known& known : kKnown) {
    if (KeyExists(registry, RootKey::kCurrentUser,
                  std::string(kVendor) + "\\" + std::string(known.subkey)))
      return {std::string(known.text), known.code};
  }
  return {};
}

// Reads the product version out of the program file itself. Each step that fails gives an empty
// entry, which the caller still lists.
VersionEntry OperaVersion(const platform::FileSystem& files, std::string_view program) {
  platform::Result<std::string> bytes = files.ReadFile(program);
  if (!bytes) return {};
  platform::Result<platform::PeFile> pe = platform::PeFile::FromBytes(std::move(*bytes));
  if (!pe) return {};
  platform::Result<std::optional<std::string>> version = pe->VersionText("ProductVersion");
  // The blank check must come before the switch, which reads the first character and needs one to
  // exist.
  if (!version || !*version || IsBlank(**version)) return {};
  // Only the first character decides, so "9.64" gives 9.x.
  switch ((**version)[0]) {
  case '7':
    return {"7.x", kOpera7};
  case '6':
    return {"6.x", kOpera6};
  case '9':
    return {"9.x", kOpera9};
  default:
    return {};
  }
}

// The name of a version the environment states, in the words of the export probe.
std::string VersionNameOf(const platform::WindowsVersion& version) {
  using platform::WindowsLine;
  // The line is settled first because version numbers overlap: 4.0 is Windows 95 on the 9x line
  // but NT 4 on the NT line.
  switch (version.line) {
  case WindowsLine::kWindows16:
    return "OsUnknown";
  case WindowsLine::kWindows9x:
    if (version.major != 4) return "OsUnknown";
    if (version.minor >= 90) return "OsWinME";
    if (version.minor >= 10) return "OsWin98";
    // The second release of Windows 95 kept the version 4.0 and raised the build.
    return version.minor > 0 || version.build > 950 ? "OsWin95OSR2" : "OsWin95";
  case WindowsLine::kWindowsNt:
    break;
  }
  // Everything from 6.0 up shares one name, so 6.1 and 10.0 both give the Vista answer.
  if (version.major >= 6) return std::string(kWindowsVista);
  // Version 5.2 is shared by Server 2003 and the 64-bit edition of XP, so the server flag has to
  // separate them.
  if (version.major == 5 && version.minor >= 2) return version.server ? "OsWin2003" : "OsWinXP";
  if (version.major == 5) return version.minor == 1 ? "OsWinXP" : "OsWin2000";
  if (version.major == 4) return "OsWinNT4";
  if (version.major == 3) return "OsWinNT3";
  return "OsUnknown";
}

// The version by the newest function the system library exports, for an environment
// whose registry states none.
std::string VersionNameByExports(const platform::FileSystem& files) {
  platform::Result<std::string> bytes = files.ReadFile("C:\\windows\\system32\\kernel32.dll");
  // Differs from the "OsUnknown" below: here the library could not be read at all.
  if (!bytes) return "No";
  platform::Result<platform::PeFile> pe = platform::PeFile::FromBytes(std::move(*bytes));
  // A file that is there but unreadable as a library exports nothing we can find.
  if (!pe) return "OsUnknown";
  struct Probe {
    std::string_view function;
    std::string_view version;
  };
  // The order carries the meaning. Later systems keep most older exports, so the newest must be
  // tried first; a library with both GetNativeSystemInfo and Beep is named OsWinXP, and with Beep
  // in front it would be taken for Windows 95.
  constexpr std::array<Probe, 10> kProbes{{{"GetLocaleInfoEx", kWindowsVista},
                                           {"GetLargePageMinimum", "OsWin2003"},
                                           {"GetNativeSystemInfo", "OsWinXP"},
                                           {"ReplaceFile", "OsWin2000"},
                                           {"OpenThread", "OsWinME"},
                                           {"GetThreadPriorityBoost", "OsWinNT4"},
                                           {"IsDebuggerPresent", "OsWin98"},
                                           {"GetDiskFreeSpaceEx", "OsWin95OSR2"},
                                           {"ConnectNamedPipe", "OsWinNT3"},
                                           {"Beep", "OsWin95"}}};
  for (const Probe& probe : kProbes) {
    platform::Result<bool> exported = pe->Exports(probe.function);
    // A lookup that fails is treated like a missing export, and the search goes on to the next
    // older probe.
    if (exported.ok() && *exported) return std::string(probe.version);
  }
  return "OsUnknown";
}

} // namespace

std::string WindowsVersionName(platform::Registry& registry, const platform::FileSystem& files) {
  if (const std::optional<platform::WindowsVersion> reported =
          platform::ReportedWindowsVersion(registry)) {
    return VersionNameOf(*reported);
  }
  return VersionNameByExports(files);
}

bool IsClientInstalled(platform::Registry& registry, ClientCode family,
                       std::string_view windowsVersion) {
  // Answered without looking at the registry or the catalogue.
  if (family == kInternetExplorer) return true;
  const ClientFamily* known = FindFamily(family);
  // An unknown family and one without a keyword both stop here, so the fallback checks are never
  // reached for them.
  if (known == nullptr || known->installedKeyword.empty()) return false;
  std::string keyword(known->installedKeyword);
  if (family == kOutlookExpress && windowsVersion == kWindowsVista) keyword = "windows mail";

  platform::Result<std::vector<std::string>> names =
      registry.Key(RootKey::kLocalMachine, kMailClientsKey).SubkeyNames();
  if (names) {
    for (const std::string& name : *names) {
      // Only the subkey name is lowered, so keywords have to be lower case in the catalogue. The
      // match is on part of the name, so "windows mail" also finds "Windows Mail (x86)".
      if (platform::ToLower(name).find(keyword) != std::string::npos) return true;
    }
  }
  // Reached as well when the subkeys could not be listed, so a client can still be found by its
  // own keys.
  return InstalledByFallback(registry, family);
}

ClientCode DefaultMailClient(platform::Registry& registry) {
  const std::optional<std::string> value =
      ReadString(registry, RootKey::kLocalMachine, kMailClientsKey, "");
  if (!value) return 0;
  const std::string lower = platform::ToLower(*value);
  for (const ClientFamily& family : Families()) {
    // Unlike the installed check, this compares the whole text. Without the test for empty, a
    // blank default value would match the first family that has no text.
    if (!family.defaultClientText.empty() && lower == family.defaultClientText)
      return family.family;
  }
  return 0;
}

std::vector<VersionEntry> DetectClientVersions(platform::Registry& registry,
                                               const platform::FileSystem& files,
                                               const platform::ShellFolders& shellFolders,
                                               ClientCode family) {
  std::vector<VersionEntry> entries;
  switch (family) {
  case kPocoMail:
    // The vendor key alone yields an entry; if no known version lies below it, that entry is empty
    // with code 0, which differs from an empty list.
    if (KeyExists(registry, RootKey::kCurrentUser, "\\Software\\Poco Systems Inc"))
      entries.push_back(PocoMailVersion(registry));
    break;
  case kOpera:
    if (const std::optional<std::string> program = ReadString(
            registry, RootKey::kCurrentUser, "Software\\Opera Software", "Last CommandLine")) {
      entries.push_back(OperaVersion(files, *program));
    }
    break;
  case kNetscape: {
    const std::string appData = shellFolders.Folder("AppData").value_or("");
    // The two Netscape checks are independent, so both versions can be listed, with 6.x/7.x ahead
    // of 4.x.
    if (files.FileExists(appData + "\\Mozilla\\registry.dat"))
      entries.push_back({"6.x/7.x", kNetscape6});
    if (KeyExists(registry, RootKey::kCurrentUser, "\\Software\\Netscape\\Netscape Navigator"))
      entries.push_back({"4.x", kNetscape4});
    break;
  }
  default:
    break;
  }
  return entries;
}

} // namespace corvane::clients
