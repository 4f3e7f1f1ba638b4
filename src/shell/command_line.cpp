/*
 * Turns the start parameters into a ParsedCommand, brings typed paths into Windows form, and
 * builds the help text. ParseCommandLine picks the command by the first parameter and hands "/b"
 * and "/r" to ParseBackup and ParseRestore, which fill in the same ParsedCommand. One keyword
 * table feeds the matching, the order of the clients and the list in the help. Paths leave the
 * parser as typed; turning them into Windows paths is a separate step that the parser does not
 * take.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>

#include "clients/client_codes.h"
#include "platform/text.h"

namespace corvane::shell {
namespace {

// Keywords must be lower case, because they are searched for in lowered text. None may be part of
// another: an added "outlook" would also match wherever "msoutlook" is given. The array size must
// equal the number of entries, since a spare element would hold an empty keyword, which is found
// in every list.
constexpr std::array<ClientKeyword, 11> kKeywords{{
    {"oexpress", clients::kOutlookExpress},
    {"msoutlook", clients::kOutlook},
    {"eudora", clients::kEudora},
    {"incredimail", clients::kIncrediMail},
    {"pegasus", clients::kPegasusMail},
    {"thebat", clients::kTheBat},
    {"pocomail", clients::kPocoMail},
    {"opera", clients::kOpera},
    {"netscape", clients::kNetscape},
    {"favorites", clients::kInternetExplorer},
    {"thunderbird", clients::kThunderbird},
}};

// Command words and keywords are ASCII; this lowers ASCII letters and nothing else, so
// that a path in the same parameter keeps its bytes.
std::string AsciiLower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The prefix must be given in lower case, as only the parameter is lowered; "/C:opera" matches
// "/c".
bool StartsWith(std::string_view parameter, std::string_view prefix) {
  return parameter.size() >= prefix.size() &&
         AsciiLower(parameter.substr(0, prefix.size())) == prefix;
}

// StartsWith vouches for two characters only, and substr(3) throws on a text shorter than three.
// The size test makes "/c" and "/c:" both give an empty text.
std::string TextAfterPrefix(std::string_view parameter) {
  return parameter.size() > 3 ? std::string(parameter.substr(3)) : std::string();
}

// The parameters count from the command word, so three is the least, and their order is fixed:
// "/p" before "/c" is an error. The first colon of "/p" must be in third place, so "/pD:\x", with
// its colon in fourth, is refused.
void ParseBackup(const std::vector<std::string>& parameters, ParsedCommand& command) {
  if (parameters.size() < 3 || !StartsWith(parameters[1], "/c") ||
      !StartsWith(parameters[2], "/p") || parameters[2].find(':') != 2) {
    command.commandError = true;
    return;
  }
  command.clients = ClientsOfKeywordList(TextAfterPrefix(parameters[1]));
  command.folder = TextAfterPrefix(parameters[2]);
  // A folder left empty would put the archives wherever the program was started from.
  if (command.folder.empty()) command.commandError = true;
}

// Unlike in ParseBackup, an empty text after a prefix is no command error here: "/f:" leaves
// archivePath empty.
void ParseRestore(const std::vector<std::string>& parameters, ParsedCommand& command) {
  if (parameters.size() < 3 || !StartsWith(parameters[1], "/f") ||
      !StartsWith(parameters[2], "/p")) {
    command.commandError = true;
    return;
  }
  command.archivePath = TextAfterPrefix(parameters[1]);
  if (parameters[2].find(':') == 2) command.folder = TextAfterPrefix(parameters[2]);
}

} // namespace

std::span<const ClientKeyword> ClientKeywords() {
  return kKeywords;
}

// Looping over the table rather than the list is what gives keyword order and drops repeats:
// "thebat,oexpress,thebat" yields Outlook Express, then The Bat, and separators need no parsing.
std::vector<archive::ClientCode> ClientsOfKeywordList(std::string_view list) {
  const std::string lowered = AsciiLower(list);
  std::vector<archive::ClientCode> codes;
  for (const ClientKeyword& keyword : kKeywords) {
    if (lowered.find(keyword.keyword) != std::string::npos) codes.push_back(keyword.code);
  }
  return codes;
}

// An unknown first word leaves kNone without an error, just as no parameters do. Parameters beyond
// those a command reads are ignored.
ParsedCommand ParseCommandLine(const std::vector<std::string>& parameters) {
  ParsedCommand command;
  if (parameters.empty()) return command;
  const std::string word = AsciiLower(parameters[0]);
  if (word == "/auto") {
    command.word = CommandWord::kAuto;
  } else if (word == "/uninstall") {
    command.word = CommandWord::kUninstall;
  } else if (word == "/b") {
    command.word = CommandWord::kBackup;
    ParseBackup(parameters, command);
  } else if (word == "/r") {
    command.word = CommandWord::kRestore;
    ParseRestore(parameters, command);
  } else if (word == "/o") {
    command.word = CommandWord::kOpen;
    if (parameters.size() > 1) command.archivePath = parameters[1];
  } else if (word == "--help" || word == "/?" || word == "-h") {
    command.word = CommandWord::kHelp;
  }
  return command;
}

std::string WindowsPathOf(const platform::FileSystem& files, std::string_view path,
                          const std::filesystem::path& currentFolder) {
  const auto windowsPathOfHost =
      [&](const std::filesystem::path& host) -> std::optional<std::string> {
    platform::Result<platform::WindowsPath> windows = files.Paths().ToWindowsPath(host);
    if (!windows) return std::nullopt;
    return windows->ToString();
  };
  if (path.empty()) return std::string(path);
  const bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (hasDrive) {
    // The length is tested first, so that a bare "D:" is returned before path[2] is read.
    if (path.size() == 2 || path[2] == '\\') return std::string(path);
    return std::string(path.substr(0, 2)) + "\\" + std::string(path.substr(2));
  }
  // Must come before the test for a single leading backslash, which a share path would pass too.
  if (path.starts_with("\\\\")) return std::string(path);
  if (path.front() == '\\') {
    // Only the drive is taken from the current folder: with C:\Users\bob current, "\Backups"
    // becomes "C:\Backups". Without a drive letter to borrow, the path is returned unchanged.
    const std::optional<std::string> current = windowsPathOfHost(currentFolder);
    if (!current || current->size() < 2 || (*current)[1] != ':') return std::string(path);
    return current->substr(0, 2) + std::string(path);
  }
  std::filesystem::path host;
  if (path.front() == '/') {
    host = std::filesystem::path(std::string(path));
  } else {
    std::string relative(path);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Resolves ".." by text alone, so the path need not exist: "..\x.cvb" in /home/bob/mail
    // becomes /home/bob/x.cvb.
    host = (currentFolder / relative).lexically_normal();
  }
  return windowsPathOfHost(host).value_or(std::string(path));
}

std::string WindowsPathOf(const platform::FileSystem& files, std::string_view path) {
  std::error_code failed;
  // The error_code overload keeps a current folder that cannot be read from throwing. An empty
  // path then stands in, and paths that name a drive still work.
  const std::filesystem::path currentFolder = std::filesystem::current_path(failed);
  return WindowsPathOf(files, path, failed ? std::filesystem::path() : currentFolder);
}

std::string HelpText() {
  std::string text =
      "Corvane backs up and restores the data of desktop e-mail clients.\n"
      "\n"
      "Usage: corvane [command]\n"
      "\n"
      "Without a command the main window opens.\n"
      "\n"
      "  /b /c:<clients> /p:<folder>\n"
      "      Backs up each named client into a new dated archive in the folder, which is\n"
      "      made when missing. Clients (any separator, any order):\n"
      "        ";
  // A keyword added to the table shows up here by itself; the line on families below is written by
  // hand and must be kept in step.
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    text += kKeywords[i].keyword;
    text += i + 1 < kKeywords.size() ? ", " : "\n";
  }
  text += "      pocomail, opera and netscape back up every installed version.\n"
          "      Example: corvane /b /c:oexpress,thebat /p:D:\\Backups\n"
          "\n"
          "  /r /f:<archive> /p:<folder>\n"
          "      Restores the archive into the installed client; when the client keeps\n"
          "      running, the archive is extracted into the folder instead.\n"
          "      Example: corvane /r \"/f:D:\\Backups\\ThunderbirdBackup 31-12-2008.cvb\" "
          "/p:D:\\Restored\n"
          "\n"
          "  /auto\n"
          "      Runs the scheduled backup of every client ticked in the schedule.\n"
          "      Example: corvane /auto\n"
          "\n"
          "  /o <archive>\n"
          "      Opens the archive in the wizard's restore page.\n"
          "      Example: corvane /o \"D:\\Backups\\EudoraBackup 31-12-2008.cvb\"\n"
          "\n"
          "  /uninstall\n"
          "      Stops the backup scheduler, removes it and its start entries.\n"
          "      Example: corvane /uninstall\n"
          "\n"
          "  --help, /?\n"
          "      Prints this text.\n"
          "\n"
          "Folders and archives may be given as Windows paths (D:\\Backups), as host paths\n"
          "(/home/user/backups) or relative to the current folder (backups, ..\\old\\x.cvb).\n"
          "The Windows environment is $WINEPREFIX (default ~/.wine).\n"
          "\n"
          "Exit status: 0 when every backup or restore asked for succeeded, 1 when one failed,\n"
          "was aborted or was refused, 2 for an invalid command.\n";
  return text;
}

} // namespace corvane::shell
