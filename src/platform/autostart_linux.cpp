#include "platform/autostart.h"

#include <cstdlib>
#include <system_error>

#include "platform/file_io.h"

namespace corvane::platform {
namespace {

bool IsValidId(std::string_view id) {
  if (id.empty() || id.front() == '.') return false;
  for (char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

// One argument of an Exec line, quoted. Inside double quotes the desktop's parser takes
// a backslash before '"', '`', '$' and '\' as an escape; '%' starts a field code anywhere
// and is doubled. The line is a string value too, whose own escapes are undone before the
// quotes are read, so every backslash is doubled once more and line breaks are escaped.
Result<std::string> QuoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    switch (c) {
    case '"':
    case '`':
    case '$':
      quoted += "\\\\";
      quoted += c;
      break;
    case '\\':
      quoted += "\\\\\\\\";
      break;
    case '%':
      quoted += "%%";
      break;
    case '\n':
      quoted += "\\n";
      break;
    case '\t':
      quoted += "\\t";
      break;
    case '\r':
      quoted += "\\r";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        return MakeError("The autostart entry cannot hold the control character in \"" +
                         std::string(argument) + "\".");
      }
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

// Plain text for the Name and Comment keys: only their own escapes matter.
std::string EscapeValue(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\t')
      escaped += "\\t";
    else
      escaped += c;
  }
  return escaped;
}

} // namespace

Result<std::filesystem::path> AutostartFolder() {
  // A relative $XDG_CONFIG_HOME is to be ignored, as the desktop's base folders require.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::filesystem::path(config) / "autostart";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return MakeError("The autostart folder is unknown: neither XDG_CONFIG_HOME nor HOME is set.");
  }
  return std::filesystem::path(home) / ".config" / "autostart";
}

Result<std::filesystem::path> AutostartFile(std::string_view id) {
  if (!IsValidId(id)) {
    // Built up in steps: GCC 12 at -O3 takes the chained concatenation for an overlapping
    // copy (a false -Wrestrict) and -Werror would stop the build.
    std::string message = "\"";
    message.append(id).append("\" cannot name an autostart entry.");
    return MakeError(message);
  }
  Result<std::filesystem::path> folder = AutostartFolder();
  if (!folder) return folder.error();
  return *folder / (std::string(id) + ".desktop");
}

Result<std::string> AutostartCommand(const AutostartEntry& entry) {
  if (!entry.program.is_absolute()) {
    return MakeError("The autostart entry needs an absolute program path, not \"" +
                     entry.program.string() + "\".");
  }
  std::string command;
  if (!entry.environment.empty()) {
    // env takes every argument with '=' for a variable, so a program path holding one
    // would never be run.
    if (entry.program.string().find('=') != std::string::npos) {
      return MakeError("The program path \"" + entry.program.string() +
                       "\" holds '=', which an autostart entry with an environment cannot run.");
    }
    command = "env";
    for (const auto& [name, value] : entry.environment) {
      if (name.empty() || name.find('=') != std::string::npos) {
        return MakeError("\"" + name + "\" cannot name an environment variable.");
      }
      Result<std::string> assignment = QuoteExecArgument(name + "=" + value);
      if (!assignment) return assignment.error();
      command += " " + *assignment;
    }
    command += " ";
  }
  Result<std::string> program = QuoteExecArgument(entry.program.string());
  if (!program) return program.error();
  return command + *program;
}

Status WriteAutostartEntry(const AutostartEntry& entry) {
  Result<std::filesystem::path> file = AutostartFile(entry.id);
  if (!file) return file.error();
  Result<std::string> command = AutostartCommand(entry);
  if (!command) return command.error();

  std::error_code error;
  std::filesystem::create_directories(file->parent_path(), error);
  if (error) {
    return MakeError("The autostart folder \"" + file->parent_path().string() +
                     "\" cannot be created: " + error.message());
  }
  std::string text = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=" +
                     EscapeValue(entry.displayName) + "\n";
  if (!entry.comment.empty()) text += "Comment=" + EscapeValue(entry.comment) + "\n";
  text += "Exec=" + *command +
          "\n"
          "Terminal=false\n"
          "NoDisplay=true\n"
          "X-GNOME-Autostart-enabled=true\n";
  return WriteFileAtomic(*file, text);
}

Result<bool> RemoveAutostartEntry(std::string_view id) {
  Result<std::filesystem::path> file = AutostartFile(id);
  if (!file) return file.error();
  std::error_code error;
  const bool removed = std::filesystem::remove(*file, error);
  if (error) {
    return MakeError("The autostart entry \"" + file->string() +
                     "\" cannot be removed: " + error.message());
  }
  return removed;
}

} // namespace corvane::platform
