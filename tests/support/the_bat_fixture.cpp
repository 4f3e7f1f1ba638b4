/*
 * Supplies the same mail installation in two forms: as maps of file contents and registry keys
 * that a test can compare against, and as files written below a Wine prefix. WriteTheBat walks
 * TheBatUsers, takes each user's map and places its files in the folder that TheBatUserFolder
 * names. The registry keys are only returned, so a test that needs them has to put them into a
 * hive itself. A new user has to be added to the user list, the file maps and the keys alike.
 */
#include "support/the_bat_fixture.h"

namespace corvane::testing {
namespace {

// Joins with one backslash and turns each slash of the relative part into another:
// "Inbox/Sub/Messages.tbi" below "C:\Mail\Bob" becomes "C:\Mail\Bob\Inbox\Sub\Messages.tbi". The
// folder must come without a trailing backslash, or the result has two in a row.
std::string WindowsPath(std::string_view folder, std::string_view relative) {
  std::string path(folder);
  path += '\\';
  for (const char c : relative)
    path += c == '/' ? '\\' : c;
  return path;
}

// Owner and folder name go into the text, so the message files all differ and a file restored to
// the wrong place shows up in a comparison.
std::string Messages(const std::string& owner, const std::string& folder) {
  return "From: list@example.org\r\nTo: " + owner + "@example.org\r\nSubject: " + folder +
         "\r\n\r\nText of " + folder + ".\r\n";
}

std::string Index(const std::string& folder) {
  // The explicit length keeps the three zero bytes; without it the string would end after the
  // first byte.
  return std::string("\x06\x00\x00\x00", 4) + "TBI " + folder;
}

} // namespace

const std::vector<std::string>& TheBatUsers() {
  static const std::vector<std::string> kUsers = {"Alice", "Bob", "Carol"};
  return kUsers;
}

// The maps are built on first use and live until the program ends, so callers may keep the
// reference.
const std::map<std::string, std::string>& TheBatUserFiles(std::string_view user) {
  static const std::map<std::string, std::string> kAlice = {
      {"Messages.tbb", Messages("alice", "root")},
      {"Messages.tbi", Index("root")},
      {"Inbox/Messages.tbb", Messages("alice", "Inbox")},
      {"Inbox/Messages.tbi", Index("Inbox")},
      {"Inbox/Sub/Messages.tbb", Messages("alice", "Sub")},
      {"Inbox/Sub/Messages.tbi", Index("Sub")},
      {"Sent/Messages.tbb", Messages("alice", "Sent")},
      {"Sent/Messages.tbi", Index("Sent")},
      {"account.flx", "folders"},
      {"account.m_d", "deleted"},
      {"account.m_r", "read"},
      {"account.pfx", "prefix"},
      {"account.qtn", "quick templates"},
      {"account.sce", "scheduler"},
      {"ACCOUNT.SRB", "sorting"},
      {"ACCOUNT.HIS", "history"},
      {"ACCOUNT.FLB", "folder bar"},
      {"Account.CFN", "config names"},
      {"Account.log", "2023-06-01 connected\r\n"},
      {"account.cfg", "[Account]\r\nServer=pop.example.org\r\nUser=alice\r\n"},
      {"account.vcf", "BEGIN:VCARD\r\nFN:Alice\r\nEND:VCARD\r\n"},
      {"account.srx", "filter: spam -> Trash\r\n"},
  };
  static const std::map<std::string, std::string> kBob = {
      {"Messages.tbb", Messages("bob", "root")},
      {"Messages.tbi", Index("root")},
      {"Outbox/Messages.tbb", Messages("bob", "Outbox")},
      {"Outbox/Messages.tbi", Index("Outbox")},
      {"account.flx", "bob folders"},
      {"Account.log", "2023-06-02 connected\r\n"},
      {"account.cfg", "[Account]\r\nServer=imap.example.org\r\nUser=bob\r\n"},
  };
  static const std::map<std::string, std::string> kCarol = {
      {"Messages.tbb", Messages("carol", "root")},
      {"Messages.tbi", Index("root")},
      {"account.cfg", "[Account]\r\nUser=carol\r\n"},
      {"account.srx", "filter: none\r\n"},
  };
  if (user == "Alice") return kAlice;
  if (user == "Bob") return kBob;
  // Any name other than Alice or Bob gets Carol's files, a misspelt one included.
  return kCarol;
}

const std::map<std::string, std::string>& TheBatAddressBook() {
  static const std::map<std::string, std::string> kBook = {
      {"Main.abd", "ABD main: carol@example.net"},
      {"Friends.abd", "ABD friends: dave@example.com"},
      {"Groups.cfg", "[Groups]\r\nFriends=dave\r\n"},
      {"ADDRBOOK.INI", "[Books]\r\nMain=Main.abd\r\nFriends=Friends.abd\r\n"},
  };
  return kBook;
}

std::vector<HiveKeyFixture> TheBatUserKeys() {
  using platform::RegistryValue;
  // Count and the numbered values have to agree with the order of TheBatUsers.
  return {
      {"Software\\RIT", {}},
      {"Software\\RIT\\The Bat!",
       {{"Working Directory", RegistryValue::String(kTheBatWorkingDirectory)},
        {"Version", RegistryValue::Dword(0x0308)}}},
      {"Software\\RIT\\The Bat!\\Users Depot",
       {{"Count", RegistryValue::Dword(3)},
        {"User #1", RegistryValue::String("Alice")},
        {"Dir #1", RegistryValue::String("")},
        {"User #2", RegistryValue::String("Bob")},
        {"Dir #2", RegistryValue::String(kTheBatBobFolder)},
        {"User #3", RegistryValue::String("Carol")},
        {"Dir #3", RegistryValue::String("")}}},
      {"Software\\RIT\\The Bat!\\Options",
       {{"Window", RegistryValue::Binary(std::string("\x10\x00\x20\x00\x80\x02", 6))},
        {"Sound", RegistryValue::Dword(1)}}},
  };
}

std::string TheBatUserFolder(std::string_view appData, std::string_view user) {
  // Bob's folder does not depend on appData. The constant's trailing backslash is cut off, giving
  // "C:\Mail\Bob", because WindowsPath adds its own.
  if (user == "Bob") return std::string(kTheBatBobFolder.substr(0, kTheBatBobFolder.size() - 1));
  return std::string(appData) + "\\The Bat!\\" + std::string(user);
}

// The Drafts folder and the stray file are written here but appear in none of the maps, so a test
// that compares the disk with the maps has to allow for them.
void WriteTheBat(const PrefixFiles& prefix, std::string_view appData) {
  for (const std::string& user : TheBatUsers()) {
    for (const auto& [relative, contents] : TheBatUserFiles(user))
      prefix.WriteFile(WindowsPath(TheBatUserFolder(appData, user), relative), contents);
  }
  // A mail folder without messages yet.
  prefix.MakeFolder(TheBatUserFolder(appData, "Alice") + "\\Drafts");
  // The address book lies directly in the folder that also holds Alice's and Carol's folders.
  const std::string book = std::string(appData) + "\\The Bat!";
  for (const auto& [name, contents] : TheBatAddressBook())
    prefix.WriteFile(book + "\\" + name, contents);
  prefix.WriteFile(book + "\\" + std::string(kTheBatStrayFile), "not part of the address book");
}

} // namespace corvane::testing
