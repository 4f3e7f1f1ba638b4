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
  // Further parameters have always been ignored; "/full" among them asks for a full backup.
  for (std::size_t i = 3; i < parameters.size(); ++i) {
    if (AsciiLower(parameters[i]) == "/full") command.fullBackup = true;
  }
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

// "/t /f:<archive>": the archive to verify. An empty path can only be a slip.
void ParseVerify(const std::vector<std::string>& parameters, ParsedCommand& command) {
  if (parameters.size() != 2 || !StartsWith(parameters[1], "/f") || parameters[1].find(':') != 2 ||
      TextAfterPrefix(parameters[1]).empty()) {
    command.commandError = true;
    return;
  }
  command.archivePath = TextAfterPrefix(parameters[1]);
}

// The long options of "backup" and "restore", each given as "--name value" or
// "--name=value", in any order, each once. Fills what was asked for; on anything else
// sets the command error with the message that says what is wrong.
struct LongOption {
  std::string_view name;
  std::optional<std::string>* value;
  // An empty folder or archive can only be a slip (where "/p" without its colon restores
  // nothing silently), and is said to be one; an empty keyword list backs up nothing, as
  // "/c:" does.
  bool mayBeEmpty = false;
};

void Fail(ParsedCommand& command, std::string_view key, std::string detail) {
  command.commandError = true;
  command.problemKey = key;
  command.problemDetail = std::move(detail);
}

void ParseLongOptions(std::span<const std::string> arguments, std::span<const LongOption> options,
                      ParsedCommand& command) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("--")) return Fail(command, kMessageParameterUnexpected, argument);
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const LongOption& o) { return name.substr(2) == o.name; });
    if (option == options.end()) return Fail(command, kMessageOptionUnknown, name);
    if (option->value->has_value()) return Fail(command, kMessageOptionRepeated, name);
    if (equals != std::string::npos) {
      *option->value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      *option->value = arguments[++i];
    } else {
      return Fail(command, kMessageOptionNeedsValue, name);
    }
  }
  for (const LongOption& option : options) {
    if (!option.value->has_value())
      return Fail(command, kMessageOptionMissing, "--" + std::string(option.name));
  }
  for (const LongOption& option : options) {
    if (!option.mayBeEmpty && option.value->value().empty())
      return Fail(command, kMessageOptionEmpty, "--" + std::string(option.name));
  }
}

// "backup --clients <keywords> --to <folder>", the twin of "/b /c:<keywords> /p:<folder>".
void ParseLongBackup(const std::vector<std::string>& parameters, ParsedCommand& command) {
  std::optional<std::string> clients;
  std::optional<std::string> folder;
  const LongOption options[] = {{"clients", &clients, true}, {"to", &folder}};
  // "--full" is a switch without a value; the options with values are what remains.
  std::vector<std::string> valued;
  for (std::size_t i = 1; i < parameters.size(); ++i) {
    if (parameters[i] != "--full") {
      valued.push_back(parameters[i]);
    } else if (command.fullBackup) {
      return Fail(command, kMessageOptionRepeated, parameters[i]);
    } else {
      command.fullBackup = true;
    }
  }
  ParseLongOptions(valued, options, command);
  if (command.commandError) return;
  command.clients = ClientsOfKeywordList(*clients);
  command.folder = *folder;
}

// "restore --from <archive> --to <folder>", the twin of "/r /f:<archive> /p:<folder>".
void ParseLongRestore(const std::vector<std::string>& parameters, ParsedCommand& command) {
  std::optional<std::string> archive;
  std::optional<std::string> folder;
  const LongOption options[] = {{"from", &archive}, {"to", &folder}};
  ParseLongOptions(std::span(parameters).subspan(1), options, command);
  if (command.commandError) return;
  command.archivePath = *archive;
  command.folder = *folder;
}

// "verify <archive>", the twin of "/t /f:<archive>", and "open <archive>", the twin of
// "/o <archive>": one archive, named as it is.
void ParseLongArchive(const std::vector<std::string>& parameters, ParsedCommand& command) {
  if (parameters.size() < 2) return Fail(command, kMessageOptionMissing, "<archive>");
  if (parameters[1].starts_with("--")) return Fail(command, kMessageOptionUnknown, parameters[1]);
  if (parameters.size() > 2) return Fail(command, kMessageParameterUnexpected, parameters[2]);
  if (parameters[1].empty()) return Fail(command, kMessageOptionEmpty, "<archive>");
  command.archivePath = parameters[1];
}

// "auto" and "uninstall", the twins of "/auto" and "/uninstall": a Linux command takes
// nothing it does not use, so that a slip is said rather than ignored.
void ParseLongWithoutParameters(const std::vector<std::string>& parameters,
                                ParsedCommand& command) {
  if (parameters.size() > 1) Fail(command, kMessageParameterUnexpected, parameters[1]);
}

// The long forms by their words, each with how it reads its parameters.
struct LongCommand {
  std::string_view word;
  CommandWord command;
  void (*parse)(const std::vector<std::string>& parameters, ParsedCommand& command);
};
constexpr LongCommand kLongCommands[] = {
    {"backup", CommandWord::kBackup, ParseLongBackup},
    {"restore", CommandWord::kRestore, ParseLongRestore},
    {"verify", CommandWord::kVerify, ParseLongArchive},
    {"open", CommandWord::kOpen, ParseLongArchive},
    {"auto", CommandWord::kAuto, ParseLongWithoutParameters},
    {"uninstall", CommandWord::kUninstall, ParseLongWithoutParameters},
};

} // namespace

std::span<const ClientKeyword> ClientKeywords() {
  return kKeywords;
}

std::string KeywordList() {
  std::string list;
  for (const ClientKeyword& keyword : kKeywords) {
    if (!list.empty()) list += ", ";
    list += keyword.keyword;
  }
  return list;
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
  } else if (word == "/t") {
    command.word = CommandWord::kVerify;
    ParseVerify(parameters, command);
  } else if (word == "/o") {
    command.word = CommandWord::kOpen;
    if (parameters.size() > 1) command.archivePath = parameters[1];
  } else if (word == "--help" || word == "/?" || word == "-h") {
    command.word = CommandWord::kHelp;
  } else if (word == "--version") {
    command.word = CommandWord::kVersion;
  } else {
    // The long forms are Linux commands: their words and options are written exactly.
    for (const LongCommand& form : kLongCommands) {
      if (parameters[0] != form.word) continue;
      command.word = form.command;
      form.parse(parameters, command);
      break;
    }
  }
  return command;
}

EnvironmentOptions TakeEnvironmentOptions(std::vector<std::string>& parameters) {
  EnvironmentOptions options;
  const auto fail = [&](std::string_view key, std::string detail) {
    options.problemKey = key;
    options.problemDetail = std::move(detail);
    return options;
  };
  size_t taken = 0;
  while (taken < parameters.size()) {
    const std::string& argument = parameters[taken];
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (name != "--windows" && name != "--user" && name != "--drive") break;
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (taken + 1 < parameters.size()) {
      value = parameters[++taken];
    } else {
      return fail(kMessageOptionNeedsValue, name);
    }
    ++taken;
    if (value.empty()) return fail(kMessageOptionEmpty, name);
    if (name == "--drive") {
      // "D:=FOLDER": C: is the installation itself, and the letter must be one.
      const char letter = value.size() > 3 ? AsciiLower(value.substr(0, 1))[0] : '\0';
      if (letter < 'd' || letter > 'z' || value[1] != ':' || value[2] != '=')
        return fail(kMessageDriveOptionMalformed, value);
      const char upper = static_cast<char>(letter - 'a' + 'A');
      for (const auto& [given, folder] : options.drives) {
        if (given == upper) return fail(kMessageOptionRepeated, name + " " + value.substr(0, 2));
      }
      options.drives.emplace_back(upper, value.substr(3));
      continue;
    }
    std::optional<std::string>& slot = name == "--windows" ? options.windowsFolder : options.user;
    if (slot) return fail(kMessageOptionRepeated, name);
    slot = value;
  }
  parameters.erase(parameters.begin(), parameters.begin() + static_cast<ptrdiff_t>(taken));
  if (!options.windowsFolder && options.user) return fail(kMessageOptionNeedsWindows, "--user");
  if (!options.windowsFolder && !options.drives.empty())
    return fail(kMessageOptionNeedsWindows, "--drive");
  return options;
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

} // namespace corvane::shell
