/*
 * Supplies a PocoMail installation as a table of relative paths and contents, writes it to a
 * prefix and builds the registry key that points to it. WritePocoMail takes the table for a given
 * data folder, turns its paths into Windows form and adds the settings file in the program folder.
 * PocoMailUnstoredFiles names a subset of the same table, so the two must change together.
 */
#include "support/poco_mail_fixture.h"

namespace corvane::testing {
namespace {

// The tables use "/" as separator; prefix paths are passed on with backslashes.
std::string ToWindows(std::string_view relative) {
  std::string path(relative);
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Adds the closing backslash itself, so the argument comes without one: "Messages" yields
// "MailPath=Messages\".
std::string UserSettings(std::string_view mailPath) {
  return "[Program]\r\nAddressPath=Address\\\r\nMailPath=" + std::string(mailPath) +
         "\\\r\nScriptPath=Scripts\\\r\nSigPath=Signatures\\\r\nTemplatePath=Templates\\\r\n"
         "\r\n[Mail]\r\nAttachPath=Attach\\\r\nCheckEvery=10\r\n";
}

} // namespace

std::map<std::string, std::string> PocoMailFiles(std::string_view dataFolder) {
  const std::string mainSettings =
      "[Program]\r\nVersion=3.5\r\nAddressPath=Address\\\r\nMailPath=Mail\\\r\n"
      "ScriptPath=Scripts\\\r\nSigPath=Signatures\\\r\nTemplatePath=Templates\\\r\n"
      "UsersPath=" +
      std::string(dataFolder) + "\\users\\\r\n\r\n[Mail]\r\nAttachPath=Attach\\\r\n";
  // The map orders paths by byte value, so iteration reaches "users/Bob" before "users/alice",
  // whatever the order below. Bob's mail lies in "Messages" to match the MailPath in his own
  // settings, while alice keeps the usual "Mail".
  return {
      {"poco.ini", mainSettings},
      {"accounts.ini", "[Account1]\r\nName=Work\r\nPOP3Server=pop.example.org\r\n"
                       "SMTPServer=smtp.example.org\r\nUser=bob\r\n"},
      {"Filters.ini", "[Filter1]\r\nName=Invoices\r\nSubject=Invoice\r\nMoveTo=Inbox\\Work\r\n"},
      {"Address/Address.pab", "Alice Example <alice@example.org>\r\n"},
      {"Address/Groups.ini", "[Friends]\r\nMember1=alice@example.org\r\n"},
      {"Attach/invoice.pdf", "%PDF-1.4 invoice"},
      {"Attach/Old/2019.pdf", "%PDF-1.4 older"},
      {"Templates/Reply.txt", "Thank you for your message.\r\n"},
      {"Scripts/Sort.pms", "If Subject contains \"Invoice\" then MoveTo \"Inbox\\Work\"\r\n"},
      {"Signatures/Work.sig", "-- \r\nBob, Example Ltd.\r\n"},
      {"Signatures/Home.sig", "-- \r\nBob\r\n"},
      {"Mail/Inbox.mbx", "From bob@example.org\r\nSubject: Welcome\r\n\r\nHello.\r\n"},
      {"Mail/Inbox.itx", "index:Inbox"},
      {"Mail/Sent.mbx", "From bob@example.org\r\nSubject: Sent\r\n\r\nSent.\r\n"},
      {"Mail/Sent.itx", "index:Sent"},
      {"Mail/Folders.dat", "Inbox;Sent;Inbox\\Work;Inbox\\Old"},
      {"Mail/Inbox/Work.mbx", "From boss@example.org\r\nSubject: Work\r\n\r\nPlan.\r\n"},
      {"Mail/Inbox/Work.itx", "index:Work"},
      {"Mail/Inbox/notes.txt", "not a mailbox"},
      {"Mail/Inbox/Old/2019.mbx", "From old@example.org\r\nSubject: Old\r\n\r\nOld.\r\n"},
      {"Mail/Inbox/Old/2019.itx", "index:2019"},
      {"Mail/Inbox/Old/2019.dat", "state:2019"},
      {"Mail/Inbox/Old/2018.mbx", "From older@example.org\r\nSubject: Older\r\n\r\n.\r\n"},
      {"Mail/Drafts/readme.txt", "no mailbox here"},
      {"users/alice/poco.ini", UserSettings("Mail")},
      {"users/alice/accounts.ini", "[Account1]\r\nName=Alice\r\nUser=alice\r\n"},
      {"users/alice/Filters.ini", "[Filter1]\r\nName=Lists\r\n"},
      {"users/alice/Address/alice.pab", "Bob <bob@example.org>\r\n"},
      {"users/alice/Mail/Inbox.mbx", "From bob@example.org\r\nSubject: Hi Alice\r\n\r\nHi.\r\n"},
      {"users/alice/Mail/Inbox.itx", "index:alice"},
      {"users/alice/Mail/Lists/Deep.mbx", "From list@example.org\r\n\r\nDeep.\r\n"},
      {"users/alice/Signatures/alice.sig", "-- \r\nAlice\r\n"},
      {"users/Bob/poco.ini", UserSettings("Messages")},
      {"users/Bob/accounts.ini", "[Account1]\r\nName=Private\r\nUser=bob.private\r\n"},
      {"users/Bob/Messages/Inbox.mbx", "From mum@example.org\r\nSubject: Sunday\r\n\r\n.\r\n"},
      {"users/Bob/Scripts/Private.pms", "MarkRead\r\n"},
      {"users/Bob/Templates/Note.txt", "Note\r\n"},
  };
}

const std::set<std::string>& PocoMailUnstoredFiles() {
  // Each entry must be spelled exactly like its key in PocoMailFiles, with "/" and the same letter
  // case, or a comparison of the two would miss it.
  static const std::set<std::string> kUnstored = {
      "Attach/Old/2019.pdf",
      "Mail/Inbox/notes.txt",
      "Mail/Drafts/readme.txt",
      "users/alice/Mail/Lists/Deep.mbx",
  };
  return kUnstored;
}

void WritePocoMail(const PrefixFiles& prefix, std::string_view programFolder,
                   std::string_view dataFolder, std::string_view dataPath) {
  for (const auto& [relative, contents] : PocoMailFiles(dataFolder))
    prefix.WriteFile(std::string(dataFolder) + "\\" + ToWindows(relative), contents);
  std::string system = "[Program]\r\nLanguage=English\r\n";
  // An empty dataPath leaves the line out altogether instead of writing an empty value. The path
  // is written as given and is not compared with dataFolder, so a caller can make the two differ.
  if (!dataPath.empty()) system += "DataPath=" + std::string(dataPath) + "\r\n";
  prefix.WriteFile(std::string(programFolder) + "\\pocosystem.ini", system);
}

HiveKeyFixture PocoMailRegistration(PocoMailKey key, std::string_view programFolder) {
  // Builds a key with a single string value; the versions differ only in key path and value name,
  // and the data is programFolder each time.
  const auto path = [&](std::string_view keyPath, std::string_view name) {
    return HiveKeyFixture{std::string(keyPath),
                          {{std::string(name), platform::RegistryValue::String(programFolder)}}};
  };
  // There is no default label, so a compiler can warn about a new enumerator that has no case.
  // kInstaller leaves the switch and is served by the return after it, which also gives the
  // function a result on every path.
  switch (key) {
  case PocoMailKey::kVersion2:
    return path("Software\\Poco\\Mail", "Path");
  case PocoMailKey::kVersion3:
    return path("Software\\Poco Systems Inc\\PocoMail 3", "Path");
  case PocoMailKey::kVersion4:
    return path("Software\\Poco Systems Inc\\PocoMail 4", "Path");
  case PocoMailKey::kInstaller:
    break;
  }
  return path("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\pocomail2moe_is1",
              "Inno Setup: App Path");
}

} // namespace corvane::testing
