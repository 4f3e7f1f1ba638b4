/*
 * Holds the profiles of two browser generations, Netscape 4 and Mozilla, as file maps, registry
 * keys and the bytes of their own registry files. For each, a Write function puts the main files,
 * the other files and the registry file into a prefix. The paths in these parts must agree: the
 * Mozilla registry file names absolute profile folders, so it is built only once the application
 * data folder is known.
 */
#include "support/netscape_fixture.h"

namespace corvane::testing {
namespace {

using namespace std::string_literals;

using platform::RegistryValue;

constexpr std::string_view kBiffUsers = "Software\\Netscape\\Netscape Navigator\\biff\\users";

// One message in mbox form: the "From - " line opens it, and a blank line ends the headers and
// again the message. The subject tells the mail files apart.
std::string Mbox(std::string_view subject) {
  return "From - Mon Mar 05 10:00:00 2001\r\nX-Mozilla-Status: 0001\r\nSubject: " +
         std::string(subject) + "\r\n\r\nBody.\r\n\r\n";
}

} // namespace

// The literal for "bob/abook.na2" is split because a hex escape takes every hex digit that
// follows: joined, "\x01" would swallow the "ab" of "abook". A folder named "X.sbd" holds the
// subfolders of mail file "X", here nested two deep under "Inbox".
const std::map<std::string, std::string>& Netscape4Files() {
  static const std::map<std::string, std::string> kFiles = {
      {"bob/prefs.js", "user_pref(\"mail.pop_name\", \"bob\");\r\n"},
      {"bob/liprefs.js", "user_pref(\"li.enabled\", false);\r\n"},
      {"bob/pab.na2", std::string("\x00\x01pab", 5)},
      {"bob/abook.na2", "\x00\x01"
                        "abook"s},
      {"bob/Mail/Inbox", Mbox("Hello Bob")},
      {"bob/Mail/Inbox.snm", std::string("\x00snm", 4)},
      {"bob/Mail/Sent", Mbox("Sent by Bob")},
      {"bob/Mail/popstate", "# Netscape POP3 State File\r\n*pop.example.org bob\r\n"},
      {"bob/Mail/Inbox.sbd/Work", Mbox("Work")},
      {"bob/Mail/Inbox.sbd/Work.snm", std::string("\x00snm", 4)},
      {"bob/Mail/Inbox.sbd/Old.sbd/2001", Mbox("Old times")},
      {"alice/prefs.js", "user_pref(\"mail.pop_name\", \"alice\");\r\n"},
      {"alice/pab.na2", std::string("\x00\x02pab", 5)},
      {"alice/Mail/Inbox", Mbox("Hello Alice")},
      {"alice/Mail/Family.sbd/Kids", Mbox("Kids")},
  };
  return kFiles;
}

const std::map<std::string, std::string>& Netscape4OtherFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"bob/cookies.txt", "# Netscape HTTP Cookie File\r\n"},
      {"bob/Cache/M0A1B2C3", "cached"},
  };
  return kFiles;
}

// Eight leading bytes, then names that each end in a zero byte, 24 bytes in all. The suffix on the
// literal keeps the zeros.
std::string Netscape4RegistryBytes() {
  return "\x76\x6b\x23\x1b\x01\x00\x02\x00Users\0bob\0alice\0"s;
}

void WriteNetscape4(const PrefixFiles& prefix) {
  prefix.WriteFilesBelow(kNetscapeUsersRoot, Netscape4Files());
  prefix.WriteFilesBelow(kNetscapeUsersRoot, Netscape4OtherFiles());
  prefix.WriteFile(kNetscapeRegistryFile, Netscape4RegistryBytes());
}

// Bob's popstatePath says "mail" where the file map has "Mail", so finding the file takes a lookup
// that ignores case, as Windows does. Alice's path names a popstate file that neither map
// contains.
std::vector<HiveKeyFixture> Netscape4UserKeys() {
  const std::string users(kBiffUsers);
  const std::string root(kNetscapeUsersRoot);
  return {
      {"Software\\Netscape\\Netscape Navigator\\Main",
       {{"Install Directory", RegistryValue::String("C:\\Program Files\\Netscape\\Communicator")}}},
      {users + "\\bob", {{"defaultServer", RegistryValue::String("pop.example.org")}}},
      {users + "\\bob\\servers\\pop.example.org",
       {{"popstatePath", RegistryValue::String(root + "\\bob\\mail\\popstate")},
        {"Check", RegistryValue::Dword(1)}}},
      {users + "\\alice", {{"defaultServer", RegistryValue::String("mail.example.net")}}},
      {users + "\\alice\\servers\\mail.example.net",
       {{"popstatePath", RegistryValue::String(root + "\\alice\\Mail\\popstate")},
        {"Check", RegistryValue::Dword(0)}}},
  };
}

// Relative to the application data folder, with backslashes. MozillaFiles lists the same two
// profiles relative to "Mozilla" with "/", so a change to one list must be made in the other.
const std::vector<std::string>& MozillaProfiles() {
  static const std::vector<std::string> kProfiles = {
      "Mozilla\\Profiles\\default\\ab12cd.slt",
      "Mozilla\\Profiles\\work\\x9y8z7.slt",
  };
  return kProfiles;
}

const std::map<std::string, std::string>& MozillaFiles() {
  // The lambda runs once, on the first call, which lets the map be filled in a loop and still be
  // const.
  static const std::map<std::string, std::string> kFiles = [] {
    std::map<std::string, std::string> files;
    for (const std::string_view profile :
         {"Profiles/default/ab12cd.slt", "Profiles/work/x9y8z7.slt"}) {
      const std::string p(profile);
      // The profile path goes into the contents, so files swapped between the two profiles are
      // noticed.
      files[p + "/prefs.js"] = "user_pref(\"mail.root.none\", \"" + p + "\");\n";
      files[p + "/abook.mab"] = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n";
      files[p + "/history.mab"] = "// <!-- <mdb:mork:z v=\"1.4\"/> --> history\n";
      files[p + "/panacea.dat"] = std::string("\x00\x01panacea", 9);
      files[p + "/xul.mfl"] = std::string("\xca\xfe\x00\x02xul", 7);
      files[p + "/localstore.rdf"] = "<?xml version=\"1.0\"?>\n<RDF:RDF/>\n";
      files[p + "/panels.rdf"] = "<?xml version=\"1.0\"?>\n<RDF:RDF panels=\"1\"/>\n";
      files[p + "/Mail/accounts.ini"] = "[Accounts]\r\nCount=1\r\n";
      files[p + "/Mail/Local Folders/Inbox"] = Mbox("Local " + p);
      files[p + "/Mail/Local Folders/Inbox.msf"] = "// mork\n";
    }
    // Only the default profile has a POP account folder, so the two profiles differ in shape too.
    files["Profiles/default/ab12cd.slt/Mail/pop.example.org/Inbox"] = Mbox("POP");
    files["Profiles/default/ab12cd.slt/Mail/pop.example.org/Inbox.sbd/Sub"] = Mbox("Sub");
    return files;
  }();
  return kFiles;
}

const std::map<std::string, std::string>& MozillaOtherFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Profiles/default/ab12cd.slt/cookies.txt", "# HTTP Cookie File\n"},
      {"Profiles/default/ab12cd.slt/ImapMail/imap.example.org/INBOX", Mbox("IMAP")},
  };
  return kFiles;
}

std::string MozillaRegistryBytes(const std::vector<std::string>& profileFolders) {
  // The explicit length keeps the zero bytes in and after the first eight.
  std::string bytes("\x76\x6b\x23\x1b\x01\x00\x02\x00\x80\x00\x00\x00", 12);
  bytes += "Common\0Profiles\0"s;
  for (const std::string& folder : profileFolders) {
    const std::size_t last = folder.rfind('\\');
    const std::size_t before = folder.rfind('\\', last - 1);
    // The profile's name is the folder above the last one: "...\Profiles\default\ab12cd.slt" gives
    // "default".
    bytes += folder.substr(before + 1, last - before - 1);
    bytes += '\0';
    bytes += "directory";
    // Appended by itself, because adding a plain literal stops at its terminator.
    bytes += '\0';
    bytes += folder;
    bytes += '\0';
    bytes += "NCHavePregInfo\0no\0migrated\0yes\0"s;
  }
  // The current profile is "default" whatever folders are passed, so the list should include one
  // of that name.
  bytes += "CurrentProfile\0default\0Version Registry\0"s;
  return bytes;
}

void WriteMozilla(const PrefixFiles& prefix, std::string_view appData) {
  const std::string mozilla = std::string(appData) + "\\Mozilla";
  // A copy, since the shared map must stay as it is: registry.dat is added here only, and
  // MozillaFiles never lists it.
  std::map<std::string, std::string> files = MozillaFiles();
  std::vector<std::string> folders;
  for (const std::string& profile : MozillaProfiles())
    folders.push_back(std::string(appData) + "\\" + profile);
  files["registry.dat"] = MozillaRegistryBytes(folders);
  prefix.WriteFilesBelow(mozilla, files);
  prefix.WriteFilesBelow(mozilla, MozillaOtherFiles());
}

} // namespace corvane::testing
