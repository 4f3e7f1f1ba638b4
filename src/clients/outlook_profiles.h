#pragma once

// Outlook's mail profiles as the registry holds them, apart from the archive: where the
// profiles key lies in its two forms, how a profile's services name their store files,
// how an export of the profiles is turned into the other form, and how store paths are
// moved to the folders a restore put the files into.
//
// Windows NT keeps the profiles below "Windows NT\CurrentVersion", the older systems
// directly below "Microsoft"; a restore writes both, so that an archive from either kind
// of system serves both.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"

namespace corvane::clients::outlook {

inline constexpr std::string_view kProfilesKey =
    "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
inline constexpr std::string_view kOlderProfilesKey =
    "\\Software\\Microsoft\\Windows Messaging Subsystem\\Profiles";

// The store path of a service, as 8-bit text, and the same as UTF-16.
inline constexpr std::string_view kStorePathValue = "001e6700";
inline constexpr std::string_view kUnicodeStorePathValue = "001f6700";

// The UTF-16 form: the path's UTF-16LE units, then three zero bytes (a terminating unit
// and one byte more, as the client writes it). Read back up to the first zero unit, so
// that any letter survives, not only ASCII.
std::string EncodeUnicodeStorePath(std::string_view path);
std::string DecodeUnicodeStorePath(std::string_view bytes);

// The store path a service key names: the 8-bit value when it is there, else the UTF-16
// one, else empty. The 8-bit value is read as a string or, as the client itself keeps
// it, as bytes up to the first zero.
std::string ReadStorePath(const platform::RegistryKey& service);

// The lines of a profiles export turned into the other form: "Windows NT\CurrentVersion\"
// taken out of every key line that has it, or, when none has, put in before "Windows
// Messaging" in every key line below "Microsoft\Windows Messaging". Value lines stay as
// they are: their text is the profile's own data.
std::vector<std::string> OtherProfilesForm(std::vector<std::string> lines);

// The folder part of a path, with its trailing backslash, and the name after it; both
// empty for a path without a backslash.
std::string FolderOfPath(std::string_view path);
std::string FileNameOfPath(std::string_view path);

// Where a restore put the store files of the archive, for moving the profiles' paths.
struct StoreMoves {
  // The backed-up machine's application-data and local application-data folders; empty
  // when the archive does not say.
  std::string oldAppData;
  std::string oldLocalAppData;
  // This user's roaming and local Outlook folders.
  std::string roamingOutlook;
  std::string localOutlook;
  // Outside store folders whose files went elsewhere, with the folder they went to; both
  // end with a backslash.
  std::vector<std::pair<std::string, std::string>> movedFolders;
  // Whether a drive letter exists on this machine.
  std::function<bool(char)> driveExists;
};

// The path a store path becomes, or nothing when it stays. Later rules win: a path on a
// drive this machine lacks goes to the roaming folder; one below the old application
// data to the roaming folder; one in an outside folder that was moved to where its
// files went; one below the old local application data to the local folder.
std::optional<std::string> RestoredStorePath(std::string_view path, const StoreMoves& moves);

// Rewrites both store path values of every service of every profile, below both forms
// of the profiles key, in one registry write.
platform::Status RewriteStorePaths(platform::Registry& registry, const StoreMoves& moves);

// Whether a path's first three characters name a drive root ("D:\").
std::optional<char> DriveOfPath(std::string_view path);

} // namespace corvane::clients::outlook
