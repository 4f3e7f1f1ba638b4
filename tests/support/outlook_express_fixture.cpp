/*
 * Describes an Outlook Express user twice, as registry keys and as files, from shared sources: the
 * identity list and the folder functions serve both sides, so the paths in the registry lead to
 * the files written. OutlookExpressUserKeys and WriteOutlookExpress therefore need the same user
 * name and place. An empty field of the place means the Wine prefix's usual folder. The Windows
 * Mail store is the exception, written only when the place names no profile.
 */
#include "support/outlook_express_fixture.h"

namespace corvane::testing {
namespace {

using platform::RegistryValue;

// The first bytes of a mail store file, so that the stores look like what they are.
const std::string kDbxHeader("\xCF\xAD\x12\xFE\xC5\xFD\x74\x6F\x66\xE3\xD1\x11", 12);

std::string Profile(std::string_view userName, const OutlookExpressPlace& place = {}) {
  return place.profile.empty() ? "C:\\users\\" + std::string(userName) : place.profile;
}

// The two overrides are independent: a place that sets only the profile gets "AppData\Roaming"
// below that profile.
std::string AppData(std::string_view userName, const OutlookExpressPlace& place) {
  return place.appData.empty() ? Profile(userName, place) + "\\AppData\\Roaming" : place.appData;
}

std::string ToWindows(std::string_view relative) {
  std::string path(relative);
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// `folder` must not end in a backslash, as one is added here. The "/" in the maps' names is turned
// into a backslash, so "Local Folders/Inbox/winmail.fol" lands two folders down.
void WriteFiles(const PrefixFiles& prefix, const std::string& folder,
                const std::map<std::string, std::string>& files) {
  for (const auto& [relative, contents] : files)
    prefix.WriteFile(folder + "\\" + ToWindows(relative), contents);
}

std::string IdentityKey(const OutlookExpressIdentity& identity) {
  return "identities\\" + identity.keyName;
}

// Each identity has a Software branch of its own below its key, so the same setting can differ
// between identities of one user.
std::string SettingsKey(const OutlookExpressIdentity& identity) {
  return IdentityKey(identity) + "\\Software\\Microsoft\\Outlook Express\\5.0";
}

void AddIdentityKeys(std::vector<HiveKeyFixture>& keys, const OutlookExpressIdentity& identity,
                     uint32_t ordinal) {
  const std::string settings = SettingsKey(identity);
  const std::string accounts =
      IdentityKey(identity) + "\\Software\\Microsoft\\Internet Account Manager\\Accounts";
  // Becomes the POP3 user name. Only the main identity is replaced, by the fixed "bob" whatever
  // the Windows user is called; "Work" and "Family" stay as they are, capitals included.
  const std::string lower = identity.userName == "Main Identity" ? "bob" : identity.userName;
  keys.push_back({IdentityKey(identity),
                  {{"Username", RegistryValue::String(identity.userName)},
                   {"User ID", RegistryValue::String(identity.keyName)},
                   {"Identity Ordinal", RegistryValue::Dword(ordinal)},
                   {"Use Password", RegistryValue::Dword(0)}}});
  // The expandable type matters for the identities whose path starts with a user profile variable.
  keys.push_back({settings,
                  {{"Store Root", RegistryValue::ExpandString(identity.storeRoot)},
                   {"Shared Installation", RegistryValue::Dword(0)},
                   {"Store Migrated", RegistryValue::Dword(1)}}});
  keys.push_back({settings + "\\Mail",
                  {{"Check Mail on Startup", RegistryValue::Dword(1)},
                   {"Poll For Mail", RegistryValue::Dword(1800000)},
                   {"Signature Flags", RegistryValue::Dword(1)}}});
  // The length is given because the bytes contain zeros: a view made from the pointer alone would
  // end after the first byte.
  keys.push_back(
      {settings + "\\Columns",
       {{"Mail Columns", RegistryValue::Binary(std::string_view("\x02\x00\x0a\x00", 4))}}});
  // The value names the subkey added next; the two must change together.
  keys.push_back(
      {settings + "\\Signatures", {{"Default Signature", RegistryValue::String("00000000")}}});
  keys.push_back({settings + "\\Signatures\\00000000",
                  {{"name", RegistryValue::String("Signature #1")},
                   {"text", RegistryValue::String("Regards,\r\n" + identity.userName)},
                   {"type", RegistryValue::Dword(1)}}});
  // The order lists rule subkeys by name, here the single "000" that follows.
  keys.push_back({settings + "\\Rules\\Mail", {{"Order", RegistryValue::String("000")}}});
  keys.push_back({settings + "\\Rules\\Mail\\000",
                  {{"Rule Name", RegistryValue::String("Invoices of " + identity.userName)},
                   {"Enabled", RegistryValue::Dword(1)},
                   {"Version", RegistryValue::Dword(0x00050000)}}});
  keys.push_back({settings + "\\Block Senders\\Mail\\Criteria\\0",
                  {{"Sender", RegistryValue::String("offers@spam.example.com")},
                   {"Flags", RegistryValue::Dword(0)}}});
  // Names the account subkey below. Each identity has its own "00000001", kept apart by the
  // identity's key in the path.
  keys.push_back({accounts, {{"Default Mail Account", RegistryValue::String("00000001")}}});
  keys.push_back(
      {accounts + "\\00000001",
       {{"Account Name", RegistryValue::String("pop.example.org")},
        {"POP3 Server", RegistryValue::String("pop.example.org")},
        {"POP3 User Name", RegistryValue::String(lower)},
        {"SMTP Server", RegistryValue::String("smtp.example.org")},
        {"SMTP Display Name", RegistryValue::String(identity.userName)},
        {"POP3 Password2", RegistryValue::Binary(std::string_view("\x01\x02\x03\xff", 4))}}});
}

} // namespace

std::vector<OutlookExpressIdentity> OutlookExpressIdentities(std::string_view userName,
                                                             const OutlookExpressPlace& place) {
  // Stays below the profile even when the place moves the application data elsewhere.
  const std::string localData = "Local Settings\\Application Data\\Identities\\";
  const std::string main = "{1C2A7F30-0D4B-4E6A-9B1E-5D3C8A000001}";
  const std::string work = "{1C2A7F30-0D4B-4E6A-9B1E-5D3C8A000002}";
  const std::string family = "{1C2A7F30-0D4B-4E6A-9B1E-5D3C8A000003}";
  return {
      {main, "Main Identity", "%UserProfile%\\" + localData + main + "\\Microsoft\\Outlook Express",
       localData + main + "\\Microsoft\\Outlook Express"},
      {work, "Work", Profile(userName, place) + "\\Mail\\Work\\", "Mail\\Work"},
      {family, "Family", "%userprofile%\\" + localData + family + "\\Microsoft\\Outlook Express",
       localData + family + "\\Microsoft\\Outlook Express"},
  };
}

// Most contents carry the identity's name or key, so a store restored to the wrong identity shows:
// the Inbox of Work ends in "Inbox of Work". Folders.dbx and Offline.dbx are the same for all
// three.
std::map<std::string, std::string>
OutlookExpressStoreFiles(const OutlookExpressIdentity& identity) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"Inbox", "Outbox", "Sent Items", "Deleted Items", "Drafts"})
    files[std::string(folder) + ".dbx"] = kDbxHeader + folder + " of " + identity.userName;
  files["Folders.dbx"] = kDbxHeader + "folder tree";
  // Just the header, a store with nothing in it.
  files["Offline.dbx"] = kDbxHeader;
  files["Pop3uidl.dbx"] = kDbxHeader + "uidl " + identity.keyName;
  return files;
}

const std::map<std::string, std::string>& OutlookExpressAddressBookFiles() {
  // The length keeps the zero byte, where a plain literal would end. The text is joined separately
  // because a hex escape takes all hex digits after it, and would swallow the "c" of "contacts".
  static const std::map<std::string, std::string> kFiles = {
      {"bob.wab", std::string("\x9c\xcb\xcb\x8d\x13\x75\xd2\x11\x91\x58\x00\xc0", 12) + "contacts"},
      {"bob.wa~", std::string("\x9c\xcb\xcb\x8d", 4) + "previous contacts"},
  };
  return kFiles;
}

const std::map<std::string, std::string>& OutlookExpressStationeryFiles() {
  // Names with spaces and a page that refers to its picture by name; the JPEG bytes are a separate
  // string for the same reason as in the address book, as "b" is a hex digit.
  static const std::map<std::string, std::string> kFiles = {
      {"Ivy.htm", "<HTML><BODY background=\"Ivy.gif\"></BODY></HTML>"},
      {"Ivy.gif", "GIF89a ivy"},
      {"Balloon Party Invitation.htm", "<HTML><BODY>Party!</BODY></HTML>"},
      {"Balloon Party Invitation Bkgrd.jpg", std::string("\xff\xd8\xff\xe0", 4) + "balloons"},
  };
  return kFiles;
}

const std::map<std::string, std::string>& WindowsMailFiles() {
  // Several names recur in different folders, such as winmail.fol, so a copy that flattened the
  // tree would lose files.
  static const std::map<std::string, std::string> kFiles = {
      {"Mail.MSMessageStore", std::string("\xef\xcd\xab\x89", 4) + "message store"},
      {"Mail.pat", "pattern"},
      {"account{6D1B2C40-1A2B-4C3D-8E9F-000000000001}.oeaccount",
       "<?xml version=\"1.0\"?><MessageAccount><Account_Name>pop.example.org</Account_Name>"
       "</MessageAccount>"},
      {"Local Folders/Inbox/{5A1E0001-0000-0000-0000-000000000000}.eml",
       "Subject: Welcome\r\n\r\nHello.\r\n"},
      {"Local Folders/Inbox/{5A1E0002-0000-0000-0000-000000000000}.eml",
       "Subject: Invoice\r\n\r\nAttached.\r\n"},
      {"Local Folders/Inbox/winmail.fol", "Inbox"},
      {"Local Folders/Sent Items/{5A1E0003-0000-0000-0000-000000000000}.eml",
       "Subject: Re: Invoice\r\n\r\nThanks.\r\n"},
      {"Local Folders/Sent Items/winmail.fol", "Sent Items"},
      {"Stationery/Ivy.htm", "<HTML></HTML>"},
  };
  return kFiles;
}

std::string OutlookExpressAddressBookFolder(std::string_view userName,
                                            const OutlookExpressPlace& place) {
  return AppData(userName, place) + "\\Microsoft\\Address Book";
}

std::string OutlookExpressStationeryFolder() {
  return "C:\\Program Files\\Common Files\\Microsoft Shared\\Stationery";
}

std::string WindowsMailFolder(std::string_view userName) {
  return Profile(userName) + "\\AppData\\Local\\Microsoft\\Windows Mail";
}

std::vector<HiveKeyFixture> OutlookExpressUserKeys(std::string_view userName,
                                                   const OutlookExpressPlace& place) {
  std::vector<HiveKeyFixture> keys;
  const std::vector<OutlookExpressIdentity> identities = OutlookExpressIdentities(userName, place);
  // Default and last used identity differ on purpose of the data: code that confuses the two picks
  // Work instead of the main identity.
  keys.push_back({"identities",
                  {{"Default User ID", RegistryValue::String(identities[0].keyName)},
                   {"Last User ID", RegistryValue::String(identities[1].keyName)},
                   {"Last Username", RegistryValue::String(identities[1].userName)}}});
  // Ordinals start at 1, so Main Identity, Work and Family get 1, 2 and 3.
  uint32_t ordinal = 1;
  for (const OutlookExpressIdentity& identity : identities)
    AddIdentityKeys(keys, identity, ordinal++);
  // The directory account belongs to the user and lies outside the identities, whose mail accounts
  // sit below their own keys. The value names the subkey added next.
  keys.push_back({"Software\\Microsoft\\Internet Account Manager",
                  {{"Default LDAP Account", RegistryValue::String("00000002")}}});
  keys.push_back({"Software\\Microsoft\\Internet Account Manager\\Accounts\\00000002",
                  {{"Account Name", RegistryValue::String("Active Directory")},
                   {"LDAP Server", RegistryValue::String("ldap.example.org")}}});
  keys.push_back(
      {"Software\\Microsoft\\WAB\\WAB4",
       {{"FirstRun", RegistryValue::Dword(1)}, {"ShowAllContacts", RegistryValue::Dword(0)}}});
  // The empty name is the key's default value. Its path comes from the function that
  // WriteOutlookExpress uses for the folder, and "bob.wab" must match the name in
  // OutlookExpressAddressBookFiles.
  keys.push_back({"Software\\Microsoft\\WAB\\WAB4\\Wab File Name",
                  {{"", RegistryValue::String(OutlookExpressAddressBookFolder(userName, place) + "\\" +
                                              "bob.wab")}}});
  keys.push_back({"Software\\Microsoft\\WAB\\WAB Sort State",
                  {{"State", RegistryValue::Binary(std::string_view("\x01\x00\x00\x00", 4))}}});
  // This path holds a variable although its type is a plain string, unlike the identities' Store
  // Root. The key is added for any place, also one for which no Windows Mail files are written.
  keys.push_back({"Software\\Microsoft\\Windows Mail",
                  {{"Store Root", RegistryValue::String(
                                      "%USERPROFILE%\\AppData\\Local\\Microsoft\\Windows Mail")},
                   {"Migrated7", RegistryValue::Dword(1)}}});
  keys.push_back({"Software\\Microsoft\\Windows Mail\\Mail",
                  {{"Check Mail on Startup", RegistryValue::Dword(1)},
                   {"Poll For Mail", RegistryValue::Dword(600000)}}});
  return keys;
}

// Paths start with "Software\" as in a Wine machine hive. The stationery value must expand to the
// folder that OutlookExpressStationeryFolder spells out in full.
std::vector<HiveKeyFixture> OutlookExpressMachineKeys() {
  return {
      {"Software\\Microsoft\\Shared Tools\\Stationery",
       {{"Stationery Folder", RegistryValue::ExpandString(
                                  "%ProgramFiles%\\Common Files\\Microsoft Shared\\Stationery")}}},
      {"Software\\Clients\\Mail\\Outlook Express",
       {{"", RegistryValue::String("Outlook Express")}}},
  };
}

void WriteOutlookExpress(const PrefixFiles& prefix, std::string_view userName,
                         const OutlookExpressPlace& place) {
  for (const OutlookExpressIdentity& identity : OutlookExpressIdentities(userName, place)) {
    // Uses the relative path instead of the registry's Store Root, so no variable needs expanding
    // here.
    WriteFiles(prefix, Profile(userName, place) + "\\" + identity.storeBelowProfile,
               OutlookExpressStoreFiles(identity));
  }
  WriteFiles(prefix, OutlookExpressAddressBookFolder(userName, place),
             OutlookExpressAddressBookFiles());
  WriteFiles(prefix, OutlookExpressStationeryFolder(), OutlookExpressStationeryFiles());
  // Windows Mail came with Vista alone; only the prefix, which plays every version,
  // keeps a store of it beside Outlook Express's.
  if (!place.profile.empty()) return;
  WriteFiles(prefix, WindowsMailFolder(userName), WindowsMailFiles());
  // A map of files cannot describe an empty folder, so this one is made by itself.
  prefix.MakeFolder(WindowsMailFolder(userName) + "\\" + ToWindows(kWindowsMailEmptyFolder));
}

} // namespace corvane::testing
