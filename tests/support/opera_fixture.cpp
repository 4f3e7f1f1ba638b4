/*
 * Supplies the file trees of three Opera generations as maps and writes such a map below a Windows
 * folder. Each tree is a function-local static, built on the first call and handed out by const
 * reference, so a test can write it and later compare against the same data. Beside each tree
 * stands a set of the paths a backup leaves out. WriteOperaFiles does the writing; WriteOpera6
 * calls it with the fixed program folder and adds the signature file that lies elsewhere.
 */
#include "support/opera_fixture.h"

namespace corvane::testing {
namespace {

// One message is enough for a mailbox: a From line, a subject, an empty line and a body of a
// single dot. The subject tells mailboxes apart, so a swapped file shows up in a comparison.
std::string Mailbox(std::string_view subject) {
  return "From - Mon Jan 02 10:00:00 2006\r\nSubject: " + std::string(subject) + "\r\n\r\n.\r\n";
}

} // namespace

// Paths inside the settings have to agree with the tree: Work's SignatureFile names
// Signatures/work.txt below kOpera6ProgramFolder, Home's the file outside it. Work has both
// Inbox.MBS and a folder Inbox with its own Inbox.mbs, told apart by the subjects Welcome and
// Filed.
const OperaFiles& Opera6Files() {
  static const OperaFiles kFiles = {
      {"Contacts.adr", "Opera Hotlist version 2.0\r\n#CONTACT\r\n\tNAME=Alice\r\n"},
      {"opera6.ini", "[User Prefs]\r\nLanguage=en\r\n"},
      {"Signatures/work.txt", "-- \r\nExample Ltd.\r\n"},
      {"Mail/Accounts.ini", "[Accounts]\r\nWork\r\nHome\r\n[Order]\r\nHome\r\n"},
      {"Mail/Work/Account.ini",
       "[INCOMING]\r\nServer=pop.example.org\r\n[OUTGOING]\r\n"
       "SignatureFile=C:\\Program Files\\Opera6\\Signatures\\work.txt\r\n"},
      {"Mail/Work/filters.dat", "filter: Invoice -> Projects"},
      {"Mail/Work/Folder.ini", "[Folders]\r\nCount=7\r\n"},
      {"Mail/Work/Drafts.MBS", Mailbox("Draft")},
      {"Mail/Work/Drafts.IDX", "idx:Drafts"},
      {"Mail/Work/Inbox.MBS", Mailbox("Welcome")},
      {"Mail/Work/Inbox.IDX", "idx:Inbox"},
      {"Mail/Work/Sent.MBS", Mailbox("Sent")},
      {"Mail/Work/Sent.IDX", "idx:Sent"},
      {"Mail/Work/Inbox/Inbox.mbs", Mailbox("Filed")},
      {"Mail/Work/Inbox/Inbox.idx", "idx:Inbox/Inbox"},
      {"Mail/Work/Inbox/folder.ini", "[Folder]\r\nName=Inbox\r\n"},
      {"Mail/Work/Inbox/Sub/Sub.mbs", Mailbox("Deeper")},
      {"Mail/Work/Inbox/Sub/Sub.idx", "idx:Sub"},
      {"Mail/Work/Inbox/Sub/folder.ini", "[Folder]\r\nName=Sub\r\n"},
      {"Mail/Work/Projects/Projects.mbs", Mailbox("Projects")},
      {"Mail/Work/Projects/Projects.idx", "idx:Projects"},
      {"Mail/Work/Projects/Alpha.mbs", Mailbox("Alpha")},
      {"Mail/Work/Projects/Beta.mbs", Mailbox("Beta")},
      {"Mail/Work/Projects/folder.ini", "[Folder]\r\nName=Projects\r\n"},
      {"Mail/Work/Projects/notes.txt", "not mail"},
      {"Mail/Home/Account.ini",
       "[OUTGOING]\r\nSignatureFile=" + std::string(kOpera6OutsideSignature) + "\r\n"},
      {"Mail/Home/filters.dat", "filter: none"},
      {"Mail/Home/Folder.ini", "[Folders]\r\nCount=5\r\n"},
      {"Mail/Home/Inbox.MBS", Mailbox("Sunday")},
      {"Mail/Home/Inbox.IDX", "idx:Home"},
  };
  return kFiles;
}

// Entries have to match keys of Opera6Files character for character, with "/" and the same letter
// case.
const std::set<std::string>& Opera6UnstoredFiles() {
  static const std::set<std::string> kUnstored = {"opera6.ini", "Mail/Work/Projects/notes.txt"};
  return kUnstored;
}

void WriteOpera6(const PrefixFiles& prefix) {
  WriteOperaFiles(prefix, kOpera6ProgramFolder, Opera6Files());
  // The outside signature is no key of Opera6Files, whose paths are relative to the program
  // folder, so it needs its own write.
  prefix.WriteFile(kOpera6OutsideSignature, kOpera6OutsideSignatureText);
}

const OperaFiles& Opera7Files() {
  static const OperaFiles kFiles = {
      {"Mail/accounts.ini", "[Accounts]\r\nCount=1\r\n[Account1]\r\nName=Work\r\n"},
      {"Mail/index.ini", "[Indexes]\r\nCount=3\r\n"},
      {"Mail/Cache/0001.tmp", "cached"},
      {"Mail/index/0001.idx", "idx:1"},
      {"Mail/index/0002.idx", "idx:2"},
      {"Mail/index/old/0000.idx", "idx:0"},
      {"Mail/storage/draft1.mbs", Mailbox("Draft")},
      {"Mail/storage/signature1.txt", "-- \r\nBob\r\n"},
      {"profile/contacts.adr", "Opera Hotlist version 2.0\r\n"},
      {"profile/opera6.ini", "[User Prefs]\r\n"},
  };
  return kFiles;
}

// The unstored index file lies one folder deeper than the stored ones.
const std::set<std::string>& Opera7UnstoredFiles() {
  static const std::set<std::string> kUnstored = {"Mail/index/old/0000.idx", "profile/opera6.ini"};
  return kUnstored;
}

// Both months hold an a.mbs, so copying the store without its folders would let one overwrite the
// other.
const OperaFiles& Opera9Files() {
  static const OperaFiles kFiles = {
      {"Mail/accounts.ini", "[Accounts]\r\nCount=1\r\n"},
      {"Mail/index.ini", "[Index]\r\n"},
      {"Mail/Cache/0001.tmp", "cached"},
      {"Mail/indexer/0.idx", "idx:0"},
      {"Mail/indexer/lexicon/words.dat", "words"},
      {"Mail/indexer/lexicon/deep/more.dat", "more"},
      {"Mail/store/store.log", "store log"},
      {"Mail/store/2007/01/a.mbs", Mailbox("January")},
      {"Mail/store/2007/01/a.log", "not stored"},
      {"Mail/store/2007/02/a.mbs", Mailbox("February")},
      {"profile/contacts.adr", "Opera Hotlist version 2.0\r\n"},
      {"profile/notes.adr", "Opera Hotlist version 2.0\r\n#NOTE\r\n"},
      {"profile/opera6.ini", "[User Prefs]\r\n"},
      {"cache4/sesn/opr0001.tmp", "browser cache"},
  };
  return kFiles;
}

// The extension does not decide: store/store.log is stored, the a.log beside a mailbox is not.
const std::set<std::string>& Opera9UnstoredFiles() {
  static const std::set<std::string> kUnstored = {"Mail/store/2007/01/a.log",
                                                  "cache4/sesn/opr0001.tmp"};
  return kUnstored;
}

void WriteOperaFiles(const PrefixFiles& prefix, std::string_view folder, const OperaFiles& files) {
  for (const auto& [relative, contents] : files) {
    std::string path = std::string(folder) + "\\" + relative;
    // The loop runs over the joined path, so Mail/index.ini below C:\Opera becomes
    // C:\Opera\Mail\index.ini; a "/" in folder is turned as well.
    for (char& c : path)
      if (c == '/') c = '\\';
    prefix.WriteFile(path, contents);
  }
}

HiveKeyFixture OperaRegistration(std::string_view program) {
  return {"Software\\Opera Software",
          {{"Last CommandLine", platform::RegistryValue::String(program)}}};
}

} // namespace corvane::testing
