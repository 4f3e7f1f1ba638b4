/*
 * Holds a mail profile as a map from relative path to contents and writes it below a data folder
 * of the caller's choice. Tests can use the same map to check what was written or restored. The
 * empty folder has no entry in the map, since that lists files only, and is made separately.
 */
#include "support/thunderbird_fixture.h"

#include <filesystem>

namespace corvane::testing {

const std::map<std::string, std::string>& ThunderbirdFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"profiles.ini", "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\n"
                       "IsRelative=1\r\nPath=Profiles/k3x9.default\r\nDefault=1\r\n"},
      {"installs.ini", "[308046B0AF4A39CB]\r\nDefault=Profiles/k3x9.default\r\nLocked=1\r\n"},
      {"Profiles/k3x9.default/prefs.js",
       "user_pref(\"mail.account.account1.server\", \"server1\");\n"
       "user_pref(\"mail.server.server1.directory\", "
       "\"C:\\\\users\\\\bob\\\\AppData\\\\Roaming\\\\Thunderbird\\\\Profiles\\\\k3x9.default"
       "\\\\ImapMail\\\\imap.example.org\");\n"},
      {"Profiles/k3x9.default/abook.sqlite", std::string("SQLite format 3\0addressbook", 27)},
      {"Profiles/k3x9.default/history.sqlite", std::string("SQLite format 3\0collected", 25)},
      {"Profiles/k3x9.default/Mail/Local Folders/Inbox",
       "From - Mon Jan 02 10:00:00 2023\nSubject: Welcome\n\nHello.\n\n"},
      {"Profiles/k3x9.default/Mail/Local Folders/Inbox.msf",
       "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"},
      {"Profiles/k3x9.default/Mail/Local Folders/Trash", ""},
      {"Profiles/k3x9.default/Mail/pop.example.org/Inbox",
       "From - Tue Jan 03 11:00:00 2023\nSubject: Invoice\n\nAttached.\n\n"
       "From - Tue Jan 03 12:00:00 2023\nSubject: Re: Invoice\n\nThanks.\n\n"},
      {"Profiles/k3x9.default/Mail/pop.example.org/Inbox.msf",
       "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"},
      {"Profiles/k3x9.default/Mail/pop.example.org/Sent.sbd/Archive",
       "From - Wed Jan 04 09:00:00 2023\nSubject: Old\n\nArchived.\n\n"},
      {"Profiles/k3x9.default/ImapMail/imap.example.org/INBOX",
       "From - Thu Jan 05 08:00:00 2023\nSubject: Über Größe\n\nUmlaute.\n\n"},
      {"Profiles/k3x9.default/ImapMail/imap.example.org/INBOX.msf", "// mork\n"},
      {"Profiles/k3x9.default/ImapMail/imap.example.org/msgFilterRules.dat",
       "version=\"9\"\nlogging=\"no\"\n"},
  };
  return kFiles;
}

void WriteThunderbird(const PrefixFiles& prefix, std::string_view dataFolder) {
  for (const auto& [relative, contents] : ThunderbirdFiles()) {
    // Map keys use slashes and the prefix takes Windows paths, so "Profiles/k3x9.default/prefs.js"
    // is appended as "\Profiles\k3x9.default\prefs.js".
    std::string windowsPath(dataFolder);
    windowsPath += '\\';
    for (const char c : relative)
      windowsPath += c == '/' ? '\\' : c;
    prefix.WriteFile(windowsPath, contents);
  }
  // A copy, because the constant is a view that cannot be changed in place.
  std::string empty(kThunderbirdEmptyFolder);
  for (char& c : empty)
    if (c == '/') c = '\\';
  prefix.MakeFolder(std::string(dataFolder) + "\\" + empty);
}

} // namespace corvane::testing
