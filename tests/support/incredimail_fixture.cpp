/*
 * Describes one mail installation as file maps and registry keys that refer to the same four
 * identities. The identity keys from the header name both the data folders and the registry keys,
 * so the two sides fit together only while both use those constants. IncrediMailSettingsKeys is
 * the common core: the user layout puts the application path in front of it, and the older machine
 * layout adds the mail-client entry to that. WriteIncrediMail writes the files alone; the caller
 * writes the keys.
 */
#include "support/incredimail_fixture.h"

namespace corvane::testing {

using platform::RegistryValue;

namespace {

constexpr char kIdentities[] = "SOFTWARE\\incredimail\\identities\\";

// Puts the identity folder in front, as in "{2A6C...}/Message Store/Inbox.imm".
std::string Id(std::string_view key, std::string_view relative) {
  return std::string(key) + "/" + std::string(relative);
}

} // namespace

// Contents with zero bytes are given with their length, since a bare literal would end at the
// first zero: "IML\0\x01\x02" is 6 bytes, not 3. The nameless and invalid identities have a
// message store as well, so only their registry keys set them apart.
const std::map<std::string, std::string>& IncrediMailIdentityFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {Id(kIncrediMailAliceKey, "Message Store/Inbox.imm"),
       "Subject: Welcome\r\n\r\nHello Alice.\r\n"},
      {Id(kIncrediMailAliceKey, "Message Store/Inbox.iml"), std::string("IML\0\x01\x02", 6)},
      {Id(kIncrediMailAliceKey, "Message Store/Sent Items.imm"), "Subject: Re\r\n\r\nThanks.\r\n"},
      {Id(kIncrediMailAliceKey, "Message Store/Attachments/photo.jpg"),
       std::string("\xff\xd8\xff\xe0JFIF", 8)},
      {Id(kIncrediMailAliceKey, "RuleOrder.dat"), std::string("\x02\0\0\0", 4)},
      {Id(kIncrediMailAliceKey, "AddressBook/addrbook.imb"), "Bob;bob@example.org\r\n"},
      {Id(kIncrediMailAliceKey, "Backup/old.imm"), "an old copy"},
      {Id(kIncrediMailBobKey, "Message Store/Inbox.imm"), "Subject: Über Größe\r\n\r\nBob.\r\n"},
      {Id(kIncrediMailBobKey, "AddressBook/addrbook.imb"), "Alice;alice@example.org\r\n"},
      {Id(kIncrediMailNamelessKey, "Message Store/Inbox.imm"), "nameless"},
      {Id(kIncrediMailInvalidKey, "Message Store/Inbox.imm"), "invalid"},
  };
  return kFiles;
}

// Each of the eight content folders holds one file; "Fonts" is a ninth folder that is not content.
const std::map<std::string, std::string>& IncrediMailStationeryFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Animation/dance.ima", "animation"}, {"ECard/birthday.imc", "ecard"},
      {"Emoticon/smile.ime", "emoticon"},   {"Letter/Blue Sky.iml", "letter"},
      {"Notifier/bell.imn", "notifier"},    {"Skin/Classic.ims", "skin"},
      {"Sound/ding.wav", "RIFF sound"},     {"Image/logo.jpg", "image"},
      {"Fonts/extra.ttf", "not content"},
  };
  return kFiles;
}

// Entries must match the map keys exactly. The maps hold 11 and 9 files and 4 are listed here,
// which leaves 16 covered. One set can serve both maps because identity paths begin with "{" and
// stationery paths do not.
const std::set<std::string>& IncrediMailUncoveredFiles() {
  static const std::set<std::string> kUncovered = {
      Id(kIncrediMailAliceKey, "Backup/old.imm"),
      Id(kIncrediMailNamelessKey, "Message Store/Inbox.imm"),
      Id(kIncrediMailInvalidKey, "Message Store/Inbox.imm"), "Fonts/extra.ttf"};
  return kUncovered;
}

// The identities differ in the values that decide their standing: Alice has a name and IsValid 1,
// Bob a name and no IsValid at all, the nameless one IsValid 1 and no name, the invalid one a name
// and IsValid 0. "DefaultLetter" names the one file in the stationery folder "Letter", and "Count"
// there is 1.
std::vector<HiveKeyFixture> IncrediMailSettingsKeys() {
  const std::string alice = std::string(kIdentities) + std::string(kIncrediMailAliceKey);
  const std::string bob = std::string(kIdentities) + std::string(kIncrediMailBobKey);
  return {
      {alice,
       {{"Identity", RegistryValue::String("Alice")},
        {"IsValid", RegistryValue::Dword(1)},
        {"LastUsed", RegistryValue::Binary(std::string("\x01\0\xff", 3))}}},
      {alice + "\\accounts\\{0001}",
       {{"POP3Server", RegistryValue::String("pop.example.org")},
        {"UserName", RegistryValue::String("alice")},
        {"Port", RegistryValue::Dword(110)}}},
      {alice + "\\rules\\Rule1",
       {{"Name", RegistryValue::String("Newsletters")},
        {"Data", RegistryValue::Binary(std::string("\x10\x20", 2))}}},
      {bob, {{"Identity", RegistryValue::String("Bob")}}},
      {bob + "\\accounts\\{0001}", {{"POP3Server", RegistryValue::String("mail.example.com")}}},
      {std::string(kIdentities) + std::string(kIncrediMailNamelessKey),
       {{"IsValid", RegistryValue::Dword(1)}}},
      {std::string(kIdentities) + std::string(kIncrediMailInvalidKey),
       {{"Identity", RegistryValue::String("Old")}, {"IsValid", RegistryValue::Dword(0)}}},
      {"SOFTWARE\\incredimail\\content", {{"DefaultLetter", RegistryValue::String("Blue Sky")}}},
      {"SOFTWARE\\incredimail\\content\\Letter", {{"Count", RegistryValue::Dword(1)}}},
  };
}

std::vector<HiveKeyFixture> IncrediMailUserKeys(std::string_view applicationPath) {
  std::vector<HiveKeyFixture> keys = {
      {"SOFTWARE\\incredimail", {{"ApplicationPath", RegistryValue::String(applicationPath)}}}};
  // The returned vector lives until the loop ends and belongs to nobody else, so its elements can
  // be moved out.
  for (HiveKeyFixture& key : IncrediMailSettingsKeys())
    keys.push_back(std::move(key));
  return keys;
}

// An empty value name means the key's default value. "SOFTWARE" and "Software" name the same key,
// as registry names ignore case.
std::vector<HiveKeyFixture> IncrediMailMachineKeys(std::string_view commonDataPath) {
  return {
      {"SOFTWARE\\incredimail", {{"CommonDataPath", RegistryValue::String(commonDataPath)}}},
      {"Software\\Clients\\Mail\\IncrediMail", {{"", RegistryValue::String("IncrediMail")}}},
  };
}

std::vector<HiveKeyFixture> IncrediMailOldMachineKeys(std::string_view applicationPath) {
  // The user layout is reused whole, so ApplicationPath sits beside the settings and there is no
  // CommonDataPath.
  std::vector<HiveKeyFixture> keys = IncrediMailUserKeys(applicationPath);
  keys.push_back(
      {"Software\\Clients\\Mail\\IncrediMail", {{"", RegistryValue::String("IncrediMail")}}});
  return keys;
}

void WriteIncrediMail(const PrefixFiles& prefix, std::string_view identitiesFolder,
                      std::string_view stationeryFolder) {
  prefix.WriteFilesBelow(identitiesFolder, IncrediMailIdentityFiles());
  prefix.WriteFilesBelow(stationeryFolder, IncrediMailStationeryFiles());
}

} // namespace corvane::testing
