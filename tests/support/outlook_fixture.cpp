/*
 * Builds an Outlook user's data in two parts that have to match: WriteOutlook puts the files of
 * five maps below the application data, local data, documents and drive D: folders, and
 * OutlookUserKeys returns registry keys whose profiles name the stores among them. Both take an
 * OutlookFolders, and the registry paths lead to the written files only if a test passes equal
 * folders to each. The store paths appear in several encodings, made with Bytes and WidePath.
 */
#include "support/outlook_fixture.h"

#include "platform/registry_value.h"

namespace corvane::testing {
namespace {

using platform::RegistryValue;

// The parent key of the profiles when OutlookUserKeys gets an empty profilesKey.
constexpr std::string_view kNtProfilesKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

// The bytes of a literal, zero bytes inside included.
template <std::size_t N> std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's terminating zero, so N - 1 drops just that one:
  // Bytes("\x02\x00\x00\x00") has N = 5 and gives four bytes. Conversion from the pointer alone
  // would stop at the first zero and give one.
  return std::string(literal, N - 1);
}

// The UTF-16 store path as the client writes it.
RegistryValue WidePath(std::string_view path) {
  std::string bytes = platform::TextToUtf16Bytes(path);
  // Two of the zero bytes make a UTF-16 terminator and the third leaves the byte count odd, so a
  // reader cannot count on whole 16-bit units up to the end.
  bytes.append(3, '\0');
  return RegistryValue::Binary(bytes);
}

} // namespace

// A literal with a zero byte inside needs Bytes, or its contents end there: outlook.FAV would keep
// just "favorite folders".
const std::map<std::string, std::string>& OutlookRoamingFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Outlook.NK2", Bytes("\x0d\xf0\xad\xba\x0a\x00\x00\x00nickname cache")},
      {"Outlook.rwz", "RWZ rules: move mail from lists@example.org to Lists"},
      {"Outlook.srs", Bytes("\x01\x00send/receive settings")},
      {"outlook.FAV", Bytes("favorite folders\0cache")},
      {"Outlook.xml", "<?xml version=\"1.0\"?><nav><group name=\"Mail\"/></nav>"},
  };
  return kFiles;
}

const std::map<std::string, std::string>& OutlookLocalFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Outlook.pst", Bytes("!BDN\x0e\x00SM personal store: Inbox, Sent Items")},
      {"Archive.pst", Bytes("!BDN\x0e\x00SM archive 2022")},
      {"extend.dat", "[Extensions]\r\n"},
  };
  return kFiles;
}

const std::map<std::string, std::string>& OutlookSignatureFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Work.htm", "<html><body><p>Bob Example<br>Example Ltd.</p></body></html>"},
      {"Work.txt", "Bob Example\r\nExample Ltd.\r\n"},
      {"Work.rtf", "{\\rtf1\\ansi Bob Example\\par Example Ltd.}"},
  };
  return kFiles;
}

const std::map<std::string, std::string>& OutlookDriveDFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Projects.pst", Bytes("!BDN\x0e\x00SM projects")},
      {"Private.pst", Bytes("!BDN\x0e\x00SM private")},
      // Not named by any profile, so no backup takes it.
      {"Old.pst", "an old store no profile uses"},
  };
  return kFiles;
}

// The file name has to equal the one OutlookUserKeys builds into its path, including the letter
// outside ASCII.
const std::map<std::string, std::string>& OutlookDocumentsFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Persönlich.pst", Bytes("!BDN\x0e\x00SM persönlich")},
  };
  return kFiles;
}

void WriteOutlook(const PrefixFiles& prefix, const OutlookFolders& folders) {
  // A drive d: that the prefix already has is left as it is. Otherwise drive_d becomes the drive,
  // which has to happen before files are written to D: below.
  if (!std::filesystem::exists(prefix.Root() / "dosdevices" / "d:"))
    prefix.MapDrive('d', prefix.Root() / "drive_d");
  prefix.WriteFilesBelow(folders.appData + "\\Microsoft\\Outlook", OutlookRoamingFiles());
  prefix.WriteFilesBelow(folders.localAppData + "\\Microsoft\\Outlook", OutlookLocalFiles());
  prefix.WriteFilesBelow(folders.appData + "\\Microsoft\\Signatures", OutlookSignatureFiles());
  prefix.WriteFilesBelow(kOutlookDriveDFolder, OutlookDriveDFiles());
  prefix.WriteFilesBelow(folders.documents + "\\" + std::string(kOutlookDocumentsFolder),
             OutlookDocumentsFiles());
}

// A non-empty profilesKey moves the profiles below another key; the Office keys at the end of the
// list stay where they are.
std::vector<HiveKeyFixture> OutlookUserKeys(const OutlookFolders& folders,
                                            std::string_view profilesKey) {
  const std::string profiles(profilesKey.empty() ? kNtProfilesKey : profilesKey);
  const std::string local = folders.localAppData + "\\Microsoft\\Outlook\\";
  const std::string personal =
      folders.documents + "\\" + std::string(kOutlookDocumentsFolder) + "\\Persönlich.pst";
  // Both prefixes end with a backslash, so a service's key name can be appended directly, as file
  // names can to local.
  const std::string outlook = profiles + "\\" + std::string(kOutlookProfile) + "\\";
  const std::string work = profiles + "\\" + std::string(kWorkProfile) + "\\";
  // The stores are spread over the value forms: 001e6700 as a string or as bytes, 001f6700 as
  // UTF-16 bytes. One key names Archive.pst in two of them, so collecting values without comparing
  // paths lists that store twice.
  return {
      {profiles, {{"DefaultProfile", RegistryValue::String(kOutlookProfile)}}},
      // The account manager's service names no store.
      {outlook + "9375CFF0413111d3B88A00104B2A6676",
       {{"{ED475418-B0D6-11D2-8C3B-00104B2A6676}",
         RegistryValue::Binary(Bytes("\x02\x00\x00\x00"))},
        {"LastChangeVer", RegistryValue::Binary(Bytes("\x05\x00\x00\x00\x00\x00\x00\x00"))}}},
      {outlook + "13dbb0c8aa05101a9bb000aa002fc45a",
       {{"001e3001", RegistryValue::String("Personal Folders")},
        {"001e6700", RegistryValue::String(local + "Outlook.pst")}}},
      {outlook + "4c8f4f4a1e4c4b4c8c6b1a2b3c4d5e6f",
       {{"001e3001", RegistryValue::String("Projects")},
        {"001e6700", RegistryValue::String(std::string(kOutlookDriveDFolder) + "\\Projects.pst")},
        {"00036601", RegistryValue::Dword(0x10)}}},
      {work + "0a0d020000000000c000000000000046",
       {{"001e3001", RegistryValue::String("Archive Folders")},
        {"001e6700", RegistryValue::String(local + "Archive.pst")},
        {"001f6700", WidePath(local + "Archive.pst")}}},
      // The same folder of drive D: as the first profile's, in other letter case, and
      // kept as the client itself keeps it: bytes ending with a zero.
      {work + "8503020000000000c000000000000046",
       {{"001e3001", RegistryValue::String("Private")},
        {"001e6700", RegistryValue::Binary(Bytes("d:\\mail\\Private.pst\0"))}}},
      // A path with a letter outside ASCII, in the UTF-16 form alone.
      {work + "a2c7b0e4d1f34e2c9b8a7f6e5d4c3b2a",
       {{"001f3001", RegistryValue::Binary(platform::TextToUtf16Bytes("Persönlich"))},
        {"001f6700", WidePath(personal)}}},
      {"Software\\Microsoft\\Office\\11.0\\Outlook",
       {{"Machine Name", RegistryValue::String("DESKTOP")}}},
      {"Software\\Microsoft\\Office\\11.0\\Outlook\\Options\\Mail",
       {{"EditorPreference", RegistryValue::Dword(0x20000)},
        {"Send Mail Immediately", RegistryValue::Dword(1)}}},
      {"Software\\Microsoft\\Office\\Outlook\\OMI Account Manager",
       {{"Default Mail Account", RegistryValue::String("00000001")}}},
      {"Software\\Microsoft\\Office\\Outlook\\OMI Account Manager\\Accounts\\00000001",
       {{"Account Name", RegistryValue::String("pop.example.org")},
        {"POP3 Server", RegistryValue::String("pop.example.org")},
        {"POP3 User Name", RegistryValue::String("bob")},
        {"POP3 Port", RegistryValue::Dword(110)},
        {"SMTP Server", RegistryValue::String("smtp.example.org")}}},
      {"Software\\Microsoft\\Office\\10.0\\Common\\General",
       {{"Signatures", RegistryValue::String("Signatures")}}},
      {"Software\\Microsoft\\Office\\11.0\\Common\\General",
       {{"Signatures", RegistryValue::String("Signatures")}}},
  };
}

} // namespace corvane::testing
