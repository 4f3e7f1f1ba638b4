#pragma once

// An Outlook installation as a user of it has one: two mail profiles in the user's
// registry whose services name personal store files in the local Outlook folder, in a
// folder of drive D: (spelled in two letter cases by the two profiles) and in a folder
// of the user's documents with a non-ASCII name (named only in the UTF-16 form); the
// roaming Outlook folder with the rules, the nickname cache and the favorites cache;
// signatures; the Office settings and a mail account.
//
// The D: drive is mapped to a folder of the prefix when it is not mapped yet.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

// The user's folders the installation lies in (Windows paths, no trailing backslash).
struct OutlookFolders {
  std::string appData;      // "AppData"
  std::string localAppData; // "Local AppData"
  std::string documents;    // "Personal"
};

// Files by folder: relative path with "/" -> contents.
const std::map<std::string, std::string>& OutlookRoamingFiles();   // appData\Microsoft\Outlook
const std::map<std::string, std::string>& OutlookLocalFiles();     // localAppData\Microsoft\Outlook
const std::map<std::string, std::string>& OutlookSignatureFiles(); // appData\Microsoft\Signatures
const std::map<std::string, std::string>& OutlookDriveDFiles();    // D:\Mail
// documents + "\" + kOutlookDocumentsFolder
const std::map<std::string, std::string>& OutlookDocumentsFiles();

inline constexpr std::string_view kOutlookDocumentsFolder = "Outlook-Dateien";
inline constexpr std::string_view kOutlookDriveDFolder = "D:\\Mail";

// The profile names, in the registry's order.
inline constexpr std::string_view kOutlookProfile = "Outlook";
inline constexpr std::string_view kWorkProfile = "Work";

// Writes the files of the installation.
void WriteOutlook(const PrefixFiles& prefix, const OutlookFolders& folders);

// The keys of the user hive: the profiles (below profilesKey, the Windows NT form unless
// told otherwise), the Office settings, an account and the signatures names under
// Office 10.0 and 11.0. Shell folders are not among them.
std::vector<HiveKeyFixture> OutlookUserKeys(const OutlookFolders& folders,
                                            std::string_view profilesKey = {});

} // namespace corvane::testing
