#pragma once

// An Outlook Express installation as a user of it has one, with three identities: each
// with its registry subtree (settings, columns, accounts, signatures, message rules and
// blocked senders) and its mail store of .dbx files, one store root written with the
// %UserProfile% variable, one with "%userprofile%" in lower case and one as a plain
// folder; the accounts kept outside the identities; the address book with its settings;
// and the machine's stationery folder, written with %ProgramFiles%. Beside it the Windows
// Mail store of the same user, one folder tree with its registry key.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

struct OutlookExpressIdentity {
  std::string keyName;   // the key below "identities"
  std::string userName;  // "Username"
  std::string storeRoot; // "Store Root" as written in the registry
  // The store folder relative to the user profile (C:\users\<user>).
  std::string storeBelowProfile;
};

// Where the user's folders lie. Left empty, the profile is C:\users\<user> and the
// application data its AppData\Roaming, as in a Wine prefix; a Windows installation on
// disk names its own ("C:\Documents and Settings\Bob", "...\Application Data").
struct OutlookExpressPlace {
  std::string profile = {};
  std::string appData = {};
};

// The identities in the registry's order of their key names.
std::vector<OutlookExpressIdentity> OutlookExpressIdentities(std::string_view userName,
                                                             const OutlookExpressPlace& place = {});

// The files of one identity's mail store: file name -> contents.
std::map<std::string, std::string> OutlookExpressStoreFiles(const OutlookExpressIdentity& identity);
// The address book folder's and the stationery folder's files: name -> contents.
const std::map<std::string, std::string>& OutlookExpressAddressBookFiles();
const std::map<std::string, std::string>& OutlookExpressStationeryFiles();
// The Windows Mail store: relative path with "/" -> contents.
const std::map<std::string, std::string>& WindowsMailFiles();
// A folder of the Windows Mail store with nothing below it.
inline constexpr std::string_view kWindowsMailEmptyFolder = "Local Folders/Deleted Items";

// Folders, for a user of that name (C:\users\<user>\...).
std::string OutlookExpressAddressBookFolder(std::string_view userName,
                                            const OutlookExpressPlace& place = {});
std::string OutlookExpressStationeryFolder();
std::string WindowsMailFolder(std::string_view userName);

// The user's and the machine's keys of both clients.
std::vector<HiveKeyFixture> OutlookExpressUserKeys(std::string_view userName,
                                                   const OutlookExpressPlace& place = {});
std::vector<HiveKeyFixture> OutlookExpressMachineKeys();

// Writes the files of both clients; the keys are written by the caller with the rest
// of the hive.
void WriteOutlookExpress(const PrefixFiles& prefix, std::string_view userName,
                         const OutlookExpressPlace& place = {});

} // namespace corvane::testing
