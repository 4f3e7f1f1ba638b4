#pragma once

// The main program's command line: the command words, the grammar of their parameters,
// the client keywords of "/b" and the help text. Parsing decides only what was asked;
// start_sequence.h runs it.
//
// The first parameter is compared with the command words without regard to case; the
// other parameters are told apart by their first two characters, also without regard to
// case, and their text begins at the fourth character (the third is normally ":").
//
// Beside them stand the forms a Linux command takes, as aliases of the same jobs:
// "backup --clients <keywords> --to <folder>" for "/b", "restore --from <archive> --to
// <folder>" for "/r", "verify <archive>" for "/t /f:<archive>", "open <archive>" for "/o",
// "auto" for "/auto", "uninstall" for "/uninstall", "--version" and "--help". Their words and
// options are written exactly, each option is given as "--name value" or "--name=value",
// once, and a parameter a long form does not take is an error.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/backup_selection.h"
#include "platform/file_system.h"
#include "shell/command_help.h"

namespace corvane::shell {

enum class CommandWord {
  kNone,
  kAuto,
  kUninstall,
  kBackup,
  kRestore,
  kVerify,
  kOpen,
  kHelp,
  kVersion
};

struct ClientKeyword {
  std::string_view keyword;
  archive::ClientCode code;
};

// The keywords of "/b" in the order their clients are backed up. "pocomail", "opera" and
// "netscape" name families, which stand for every installed version. "thunderbird" comes
// last, so that every client the program serves can be reached from the command line.
std::span<const ClientKeyword> ClientKeywords();

// The keywords in that order, separated by ", ", as the help and the messages list them.
std::string KeywordList();

struct ParsedCommand {
  CommandWord word = CommandWord::kNone;
  // A malformed "/b" or "/r" (or "backup" or "restore"): "Invalid command!", and nothing
  // runs.
  bool commandError = false;
  // What is wrong with a malformed "backup" or "restore", for standard error: the key of
  // a message that says it, and the option or parameter it names. The Windows-style
  // commands say only "Invalid command!", as they always have.
  std::string_view problemKey;
  std::string problemDetail;
  // "/b": the clients named, in keyword order, each once.
  std::vector<archive::ClientCode> clients;
  // "/b" and "/r": the folder as given after "/p:"; empty for an "/r" whose "/p" has no
  // colon in third place (nothing is restored then, and nothing said).
  std::string folder;
  // "/r", "/t" and "/o": the archive path.
  std::string archivePath;
  // "/b ... /full", "backup ... --full": every file is compressed anew instead of copied
  // from the folder's earlier archive.
  bool fullBackup = false;
};

ParsedCommand ParseCommandLine(const std::vector<std::string>& parameters);

// The messages of a malformed long form; each is followed by the option or parameter.
inline constexpr std::string_view kMessageOptionUnknown = "MessageOptionUnknown";
inline constexpr std::string_view kMessageOptionNeedsValue = "MessageOptionNeedsValue";
inline constexpr std::string_view kMessageOptionRepeated = "MessageOptionRepeated";
inline constexpr std::string_view kMessageOptionMissing = "MessageOptionMissing";
inline constexpr std::string_view kMessageOptionEmpty = "MessageOptionEmpty";
inline constexpr std::string_view kMessageParameterUnexpected = "MessageParameterUnexpected";
// The same for the options that choose the environment.
inline constexpr std::string_view kMessageOptionNeedsWindows = "MessageOptionNeedsWindows";
inline constexpr std::string_view kMessageDriveOptionMalformed = "MessageDriveOptionMalformed";
// The command line's own lines about what it runs, skips or waits for.
// A first parameter that names no command; the parameter follows.
inline constexpr std::string_view kMessageCommandUnknown = "MessageCommandUnknown";
// A family's keyword for which no version is installed; follows the family's name.
inline constexpr std::string_view kMessageNoVersionInstalled = "MessageNoVersionInstalled";
// A client this build has no backup for; follows the family's name.
inline constexpr std::string_view kMessageClientNotInBuild = "MessageClientNotInBuild";
// A client left out of "/b" since it runs; follows the archive path.
inline constexpr std::string_view kMessageSkippedClientRunning = "MessageSkippedClientRunning";
// Wine holds the hives and the job waits; "%1" is the longest wait in seconds.
inline constexpr std::string_view kMessageWaitingForWine = "MessageWaitingForWine";
// No main window can be shown: it is not built in, or there is no display.
inline constexpr std::string_view kMessageMainWindowNotBuilt = "MessageMainWindowNotBuilt";
inline constexpr std::string_view kMessageMainWindowNeedsDisplay = "MessageMainWindowNeedsDisplay";
inline constexpr std::string_view kCommandLineMessageKeys[] = {
    kMessageOptionUnknown,      kMessageOptionNeedsValue,     kMessageOptionRepeated,
    kMessageOptionMissing,      kMessageOptionEmpty,          kMessageParameterUnexpected,
    kMessageOptionNeedsWindows, kMessageDriveOptionMalformed, kMessageCommandUnknown,
    kMessageNoVersionInstalled, kMessageClientNotInBuild,     kMessageSkippedClientRunning,
    kMessageWaitingForWine,     kMessageMainWindowNotBuilt,   kMessageMainWindowNeedsDisplay};

// The options that choose the Windows environment, given before the command:
// "--windows FOLDER" (a Windows installation on disk, by the folder that is its C:),
// "--user NAME" (one of its users) and "--drive D:=FOLDER" (a further drive, as often as
// needed), each as "--name value" or "--name=value". Without them the environment is
// the Wine prefix, as always.
struct EnvironmentOptions {
  std::optional<std::string> windowsFolder;
  std::optional<std::string> user;
  // Upper-case drive letters with their host folders, in the order given.
  std::vector<std::pair<char, std::string>> drives;
  // What is wrong, as for a malformed long form; empty when nothing is.
  std::string_view problemKey;
  std::string problemDetail;
};

// Takes the environment options off the front of the parameters; the command and its
// parameters remain.
EnvironmentOptions TakeEnvironmentOptions(std::vector<std::string>& parameters);

// The clients of a keyword list (the text after "/c:"), searched as substrings of its
// lower-cased text, in keyword order.
std::vector<archive::ClientCode> ClientsOfKeywordList(std::string_view list);

// A folder or archive path as the program works with it, read the way a command-line
// program reads a path:
// - "D:\Backups" is a Windows path and stays as written. "D:Backups" names a folder
//   relative to the drive's current folder on Windows; drives here have no current
//   folder of their own, so it is taken from the drive's root ("D:\Backups").
// - "\\server\share" stays as written (no drive maps it, so the job says so).
// - "\Backups" is the root of the current folder's drive, as on Windows.
// - "/home/bob/x" is a host path, turned into the Windows path of the environment.
// - Anything else ("backups", "backups/x.cvb", "..\x.cvb") is relative to the current
//   folder. Backslashes in it separate folders, as in the Windows paths the help shows:
//   a host name that holds a backslash could not be named by any Windows path anyway.
// A host path that no drive of the environment reaches stays as given, so that the job
// reports it.
std::string WindowsPathOf(const platform::FileSystem& files, std::string_view path,
                          const std::filesystem::path& currentFolder);
// The same with the process's current folder.
std::string WindowsPathOf(const platform::FileSystem& files, std::string_view path);

} // namespace corvane::shell
