#pragma once

// What is installed in the Windows environment: its Windows version, the mail clients
// registered there, the default one, and the versions of the clients that have several.
// Detection reads the registry and files only; a key, value or file it cannot read
// counts as absent, and nothing here reports an error.

#include <string>
#include <vector>

#include "clients/client_codes.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"

namespace corvane::clients {

// The Windows version the environment tells its programs ("OsWinVista" for Vista and
// every later version, "OsWin2003", "OsWinXP", ..., "OsWin95", "OsUnknown"): the version
// its registry states when it states one (a Wine prefix states the version it is set to
// play), otherwise the newest function the system library "kernel32" exports; "No" when
// the registry states none and the environment has no such library.
std::string WindowsVersionName(platform::Registry& registry, const platform::FileSystem& files);

// Whether a family (1 to 11) is installed; windowsVersion decides family 1's keyword.
bool IsClientInstalled(platform::Registry& registry, ClientCode family,
                       std::string_view windowsVersion);

// The family of the default mail client, 0 when it is none the program serves.
ClientCode DefaultMailClient(platform::Registry& registry);

// One installed version of a client: the text shown and the variant it is restored and
// backed up as. An entry detected without a version it knows stays empty (code 0).
struct VersionEntry {
  std::string VersionText;
  ClientCode VariantCode = 0;

  friend bool operator==(const VersionEntry&, const VersionEntry&) = default;
};

// The versions of family 7 (PocoMail), 8 (Opera) or 9 (Netscape) found installed; none
// for other families.
std::vector<VersionEntry> DetectClientVersions(platform::Registry& registry,
                                               const platform::FileSystem& files,
                                               const platform::ShellFolders& shellFolders,
                                               ClientCode family);

} // namespace corvane::clients
