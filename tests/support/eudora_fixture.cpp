/*
 * Supplies a made-up Eudora installation as plain data: a table of files, the command line that
 * points to them, and registry keys that carry this command line. WriteEudora puts the table on
 * disk below a data folder, and the key functions take the text from EudoraCommandLine, so a test
 * has to pass the same folder to both for files and registry to agree.
 */
#include "support/eudora_fixture.h"

namespace corvane::testing {

using platform::RegistryValue;

// Built on the first call and shared afterwards. The top descmap.pce names Work.fol, whose own
// descmap.pce names Clients.fol, which gives two levels of nesting; Trash.mbx is there as an empty
// file. In.toc is made with a byte count, since a plain literal would end at its first NUL and
// leave just "TOC".
const std::map<std::string, std::string>& EudoraFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"eudora.ini", "[Settings]\r\nPOPAccount=bob@pop.example.org\r\nRealName=Bob Example\r\n"
                     "SMTPServer=smtp.example.org\r\nSavePasswordText=1\r\n"},
      {"Spool/Q0001.snd", "To: alice@example.org\r\nSubject: Queued\r\n\r\nLater.\r\n"},
      {"In.mbx", "From ???@??? Mon Jan 02 10:00:00 2023\r\nSubject: Welcome\r\n\r\nHello.\r\n"},
      {"In.toc", std::string("TOC\0\x01\x02Welcome", 13)},
      {"Out.mbx", "From ???@??? Tue Jan 03 11:00:00 2023\r\nSubject: Invoice\r\n\r\nSent.\r\n"},
      {"Out.toc", std::string("TOC\0\x03Invoice", 11)},
      {"Trash.mbx", ""},
      {"Trash.toc", std::string("TOC\0", 4)},
      {"descmap.pce", "In,In.mbx,S,N\r\nOut,Out.mbx,S,N\r\nTrash,Trash.mbx,S,N\r\n"
                      "Work,Work.fol,F,N\r\n"},
      {"Work.fol/descmap.pce", "Projects,Projects.mbx,M,N\r\nClients,Clients.fol,F,N\r\n"},
      {"Work.fol/Projects.mbx",
       "From ???@??? Wed Jan 04 09:00:00 2023\r\nSubject: Plan\r\n\r\nStep one.\r\n"},
      {"Work.fol/Projects.toc", std::string("TOC\0\x05Plan", 8)},
      {"Work.fol/notes.txt", "not a mailbox"},
      {"Work.fol/Clients.fol/descmap.pce", "Acme,Acme.mbx,M,N\r\n"},
      {"Work.fol/Clients.fol/Acme.mbx",
       "From ???@??? Thu Jan 05 08:00:00 2023\r\nSubject: Über Größe\r\n\r\nUmlaute.\r\n"},
      {"Work.fol/Clients.fol/Acme.toc", std::string("TOC\0\x07", 5)},
      {"Stationery/Thanks.sta", "Thank you for your message.\r\n"},
      {"Filters/Reports.txt", "monthly reports\r\n"},
      {"filters.pce", "rule Newsletter\r\nheader From:\r\nverb contains\r\nvalue news@\r\n"},
      {"Sigs/Standard.txt", "-- \r\nBob Example\r\n"},
      {"Sigs/Alternate.txt", "-- \r\nB.\r\n"},
      {"nndbase.toc", std::string("NN\0\x01", 4)},
      {"nndbase.txt", "alias alice alice@example.org\r\nnote alice <name:Alice Example>\r\n"},
      {"Attach/report.pdf", "%PDF-1.4 report"},
  };
  return kFiles;
}

const std::set<std::string>& EudoraUncoveredFiles() {
  // The entries have to be spelled like the keys of EudoraFiles(), with "/" as separator.
  static const std::set<std::string> kUncovered = {"Attach/report.pdf", "Work.fol/notes.txt"};
  return kUncovered;
}

// Expects the folder without a trailing backslash. For C:\Mail the last two parts are "C:\Mail"
// and "C:\Mail\eudora.ini", and the quotes keep the blanks in the program's path from splitting
// it.
std::string EudoraCommandLine(std::string_view dataFolder) {
  return "\"" + std::string(kEudoraProgram) + "\" \"" + std::string(dataFolder) + "\" \"" +
         std::string(dataFolder) + "\\eudora.ini\"";
}

void WriteEudora(const PrefixFiles& prefix, std::string_view dataFolder) {
  for (const auto& [relative, contents] : EudoraFiles()) {
    std::string windowsPath(dataFolder);
    windowsPath += '\\';
    // The table's separators become backslashes here: Work.fol/notes.txt below C:\Mail is written
    // as C:\Mail\Work.fol\notes.txt.
    for (const char c : relative)
      windowsPath += c == '/' ? '\\' : c;
    prefix.WriteFile(windowsPath, contents);
  }
}

// The Options key holds one number, one string and one binary value, so code that copies it meets
// three value types. The binary one has zero bytes inside and therefore needs its length of 6.
std::vector<HiveKeyFixture> EudoraUserKeys(std::string_view commandLine) {
  return {
      {"Software\\Qualcomm\\Eudora\\CommandLine",
       {{"Current", RegistryValue::String(commandLine)}}},
      {"Software\\Qualcomm\\Eudora\\Options",
       {{"ShowToolbar", RegistryValue::Dword(1)},
        {"LastPersona", RegistryValue::String("Dominant")},
        {"WindowPlacement", RegistryValue::Binary(std::string("\x2c\0\0\0\x01\xff", 6))}}},
  };
}

// Here Current is a key and the command line sits in its value with the empty name, while the
// user's side has a value called Current below CommandLine.
std::vector<HiveKeyFixture> EudoraMachineKeys(std::string_view commandLine) {
  return {
      {"Software\\Classes\\SOFTWARE\\Qualcomm\\Eudora\\CommandLine\\Current",
       {{"", RegistryValue::String(commandLine)}}},
      {"Software\\Clients\\Mail\\Eudora", {{"", RegistryValue::String("Eudora")}}},
  };
}

} // namespace corvane::testing
