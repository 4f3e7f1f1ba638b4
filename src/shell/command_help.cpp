/*
 * Builds the help of the two programs as tables held in memory and renders each one as plain
 * terminal text or as a roff manual page. MainProgramHelp and AgentHelp fill their table on first
 * use and hand out the same object afterwards. HelpText and ManualPage walk the same commands and
 * sections in table order, so an edit to a table reaches both outputs. The text output goes
 * through a word wrapper, while the manual page leaves line breaking to roff and escapes its text
 * instead. Both renderers rely on small conventions in the strings, such as a tab between a term
 * and its explanation.
 */
#include "shell/command_help.h"

#include <sstream>

#include "shell/command_line.h"

#ifndef CORVANE_VERSION
// Lets a build that does not define the version still compile; "--version" then prints "corvane
// unknown".
#define CORVANE_VERSION "unknown"
#endif

namespace corvane::shell {
namespace {

// The limit counts the indent as well as the words, in bytes as std::string::size() gives them.
constexpr std::size_t kWidth = 80;

ProgramHelp MakeMainProgramHelp() {
  ProgramHelp help;
  help.name = "corvane";
  help.summary = "back up and restore the data of desktop e-mail clients";
  // The usage has to begin with the program's name and one space: ManualPage cuts off that many
  // characters and prints the name itself in bold.
  help.usage = "corvane [--windows <folder> [--user <name>] [--drive <D:=folder>]...] [command]";
  help.description =
      "Corvane backs up and restores the data of desktop e-mail clients that run in a "
      "Windows environment (a Wine prefix): identities, mail folders, address books, "
      "accounts, rules, signatures and more, one archive (.cvb) per client. Without a "
      "command the main window opens; with one, the command runs without the window and "
      "the program ends. Every command has a Windows-style form and a long form; both run the "
      "same job.";
  // Each entry holds the forms, the description and the examples, in that order. The list of
  // client keywords comes from KeywordList(), so a keyword added to the parser's table appears
  // here by itself; the sentence after it about families is written by hand and has to be kept in
  // step.
  help.commands = {
      {{"/b /c:<clients> /p:<folder> [/full]", "backup --clients <clients> --to <folder> [--full]"},
       "Backs up each named client into a new dated archive in the folder, which is made "
       "when missing. Clients, in any order and with any separator: " +
           KeywordList() +
           ". pocomail, opera and netscape back up every installed version. Files that are "
           "unchanged since the folder's last archive of the client, and the unchanged "
           "start of a mailbox that grew, are copied from it (each part read and proven "
           "identical first); /full or --full compresses every "
           "file anew, as the option \"ReuseEarlierBackup\" does when it is off.",
       {"corvane /b /c:oexpress,thebat /p:D:\\Backups",
        "corvane backup --clients thunderbird,eudora --to ~/backups --full"}},
      {{"/r /f:<archive> /p:<folder>", "restore --from <archive> --to <folder>"},
       "Restores the archive into the installed client; when the client keeps running, the "
       "archive is extracted into the folder instead.",
       {"corvane /r \"/f:D:\\Backups\\ThunderbirdBackup 31-12-2008.cvb\" /p:D:\\Restored",
        "corvane restore --from \"backups/ThunderbirdBackup 31-12-2008.cvb\" --to restored"}},
      {{"/t /f:<archive>", "verify <archive>"},
       "Verifies the archive and its volumes: reads every file in it back and checks it, "
       "writing nothing, and lists each damaged file with the identity, folder or items of "
       "the backup it affects. An archive with a password asks for it.",
       {"corvane /t \"/f:D:\\Backups\\EudoraBackup 31-12-2008.cvb\"",
        "corvane verify \"backups/EudoraBackup 31-12-2008.cvb\""}},
      {{"/auto", "auto"},
       "Runs the scheduled backup of every client ticked in the schedule; the scheduler "
       "agent wendle starts it.",
       {"corvane /auto", "corvane auto"}},
      {{"/o <archive>", "open <archive>"},
       "Opens the archive in the wizard's restore page.",
       {"corvane /o \"D:\\Backups\\EudoraBackup 31-12-2008.cvb\"",
        "corvane open \"backups/EudoraBackup 31-12-2008.cvb\""}},
      {{"/uninstall", "uninstall"},
       "Stops the backup scheduler and removes its start entries (and, outside an "
       "installed package, its program).",
       {"corvane /uninstall", "corvane uninstall"}},
      {{"--windows <folder> [--user <name>] [--drive <D:=folder>]... <command>"},
       "Works on a Windows installation on disk instead of the Wine prefix: a mounted "
       "Windows drive or a copy of it, given by the folder that is its C: (the one holding "
       "Windows and Users or Documents and Settings). Its registry is read from its hives "
       "and a restore writes into them, keeping a copy of each changed hive beside it "
       "(NTUSER.DAT.corvane-<date>); a hive that Windows did not close cleanly (after "
       "hibernation or with fast startup) is read with a warning and never written. "
       "--user chooses one of its users; with several and none chosen, they are listed and "
       "nothing runs. --drive gives a further drive, as often as needed. Backups, restores "
       "and the window work there; scheduled backups do not.",
       {"corvane --windows /mnt/windows backup --clients oexpress --to ~/backups",
        "corvane restore --from \"backups/OutlookExpressBackup 31-12-2008.cvb\" --to restored",
        "corvane --windows /mnt/windows --user bob --drive D:=/mnt/data /b /c:eudora "
        "/p:/home/bob/backups"}},
      {{"--help", "/?"}, "Prints this help: the commands, paths, files and exit statuses.", {}},
      {{"--version"}, "Prints the program's name and version.", {}},
  };
  // Paragraphs with a tab become a term and its indented explanation, split at the first tab.
  // Those under "Paths" and "Exit status" have none and are set as plain paragraphs.
  help.sections = {
      {"Paths",
       {"Folders and archives may be given as Windows paths (D:\\Backups), as host paths "
        "(/home/user/backups) or relative to the current folder (backups, ..\\old\\x.cvb)."}},
      {"Environment",
       {"WINEPREFIX\tThe Windows environment whose clients are backed up and restored "
        "(default ~/.wine); it is made when missing.",
        "XDG_CONFIG_HOME\tHolds the autostart entry of the scheduler agent "
        "(autostart/corvane-wendle.desktop) and the key that protects stored passwords "
        "(corvane/secret.key); default ~/.config.",
        "XDG_DATA_HOME\tHolds the user's own language files in corvane/, listed beside the "
        "shipped ones; default ~/.local/share.",
        "DISPLAY, WAYLAND_DISPLAY\tThe desktop of the window and its dialogs; without one, "
        "questions are asked on the terminal."}},
      {"Files",
       {"Settings\tIn the environment's registry, HKEY_CURRENT_USER\\Software\\Corvane "
        "($WINEPREFIX/user.reg).",
        "Language files\tThe shipped ones beside the help in the program's data folder "
        "(/usr/share/corvane when installed, the program folder in a build); the user's own "
        "in ~/.local/share/corvane.",
        "Logs\tThere is no log file: progress, outcomes and errors of a command go to "
        "standard error. When standard error is a terminal, a backup or restore also shows "
        "one line there that it rewrites while it runs (client, item, percentage, bytes "
        "done, speed, time left); a file or a pipe gets the plain lines only."}},
      {"Exit status",
       {"0 when every backup or restore asked for succeeded and a verified archive is whole, "
        "1 when one failed, was aborted or was refused or the archive is damaged, 2 for an "
        "invalid command, for options that are wrong and when a user of a Windows "
        "installation has to be chosen with --user."}},
  };
  // Each reference needs its section in parentheses: ManualPage splits it at the "(", and without
  // one its substr call would throw std::out_of_range.
  help.seeAlso = {"wendle(1)", "wine(1)"};
  return help;
}

// The name set here also decides a heading: ManualPage compares it with "wendle" to title the list
// OPTIONS instead of COMMANDS, so a rename has to be made in both places.
ProgramHelp MakeAgentHelp() {
  ProgramHelp help;
  help.name = "wendle";
  help.summary = "the scheduler agent of Corvane";
  help.usage = "wendle [--help | --version]";
  help.description =
      "Wendle starts the scheduled backups of Corvane. Switching the schedule on in "
      "Corvane's window starts it and makes the desktop start it at every logon. Once a "
      "second it reads the schedule from the environment's registry and, when a backup is "
      "due, starts \"corvane /auto\" from its own folder. It ends by itself when the "
      "schedule is switched off. Only one copy runs per user.";
  // These entries have no examples, which is why the agent's manual page gets no EXAMPLES section.
  help.commands = {
      {{"--help"}, "Prints this help.", {}},
      {{"--version"}, "Prints the program's name and version.", {}},
  };
  help.sections = {
      {"Environment",
       {"WINEPREFIX\tThe Windows environment whose schedule is read (default ~/.wine).",
        "XDG_RUNTIME_DIR\tHolds the lock that keeps a second copy from running."}},
      {"Logs",
       {"There is no log file: a failure is shown in a box on the desktop, or written once "
        "to standard error."}},
  };
  help.seeAlso = {"corvane(1)"};
  return help;
}

// Words of text broken into lines of at most kWidth columns, each indented.
void AppendWrapped(std::string& out, std::string_view text, std::size_t indent) {
  // The braces matter: with parentheses this line would declare a function instead of a stream.
  // Reading word by word also folds any run of spaces, tabs or newlines in the text into a single
  // break.
  std::istringstream words{std::string(text)};
  std::string word;
  // Zero means that nothing stands on the current line yet; the indent is written only together
  // with the line's first word.
  std::size_t column = 0;
  while (words >> word) {
    // The 1 is the space before the word. At column 74 a word of 5 characters ends at 80 and
    // stays, while one of 6 would reach 81 and moves down. A word too long for any line is put on
    // its own line unbroken, since the test is skipped while the line is empty.
    if (column > 0 && column + 1 + word.size() > kWidth) {
      out += '\n';
      column = 0;
    }
    if (column == 0) {
      out.append(indent, ' ');
      column = indent;
    } else {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  // The last line is closed here, so callers add no newline of their own; an empty text still
  // gives one empty line.
  out += '\n';
}

// Text for roff: backslashes and hyphens escaped, and a line that would begin with a
// control character made plain.
std::string Roff(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // A bare backslash would start a roff escape, so D:\Backups is written as D:\eBackups. A bare
    // hyphen may be set as a typographic one, which a shell does not take for an option; "\-"
    // keeps "--to" fit for copying.
    if (c == '\\')
      escaped += "\\e";
    else if (c == '-')
      escaped += "\\-";
    else
      escaped += c;
  }
  // The "\&" prints nothing but moves the dot or quote off the start of the line, so ".wine" is
  // not read as a request. It is added after the loop, which would otherwise escape its backslash.
  // Only the start of the text is checked, so the text has to be a single line.
  if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) {
    escaped.insert(0, "\\&");
  }
  return escaped;
}

// Changes ASCII letters only, independent of the locale; other bytes stay as they are.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

} // namespace

std::string_view ProgramVersion() {
  return CORVANE_VERSION;
}

const ProgramHelp& MainProgramHelp() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold on to it.
  static const ProgramHelp help = MakeMainProgramHelp();
  return help;
}

const ProgramHelp& AgentHelp() {
  static const ProgramHelp help = MakeAgentHelp();
  return help;
}

// The indents show the structure: 0 for the description, 2 for forms, terms and plain paragraphs,
// 6 for what explains them. Each command and each section ends with an empty line.
std::string HelpText(const ProgramHelp& help) {
  std::string text;
  AppendWrapped(text, help.description, 0);
  text += "\nUsage: " + help.usage + "\n\n";
  for (const HelpCommand& command : help.commands) {
    // Forms and examples bypass the wrapper and may run past 80 columns, so that a command can be
    // copied as one line.
    for (const std::string& form : command.forms)
      text += "  " + form + "\n";
    AppendWrapped(text, command.description, 6);
    for (const std::string& example : command.examples)
      text += "      Example: " + example + "\n";
    text += "\n";
  }
  for (const HelpSection& section : help.sections) {
    text += section.title + ":\n";
    for (const std::string& paragraph : section.paragraphs) {
      // "WINEPREFIX\tThe Windows environment..." prints the term on its own line at indent 2 and
      // the explanation below it at indent 6.
      const std::size_t tab = paragraph.find('\t');
      if (tab == std::string::npos) {
        AppendWrapped(text, paragraph, 2);
      } else {
        text += "  " + paragraph.substr(0, tab) + "\n";
        AppendWrapped(text, std::string_view(paragraph).substr(tab + 1), 6);
      }
    }
    text += "\n";
  }
  // Drops the empty line after the last block, so the text ends with a single newline. Even a
  // table without commands and sections has one to drop, after the usage.
  text.pop_back();
  return text;
}

std::string HelpText() {
  return HelpText(MainProgramHelp());
}

std::string VersionText(const ProgramHelp& help) {
  return help.name + " " + std::string(ProgramVersion()) + "\n";
}

// Roff recognises a request only at the start of a line, so each piece appended here has to end
// with a newline before the next request. Section titles and the name in the .TH line go through
// Upper but not Roff, so they should be plain words.
std::string ManualPage(const ProgramHelp& help) {
  std::string page = ".\\\" Made by corvane-documents from the programs' help table in "
                     "src/shell/command_help.cpp; edit that instead.\n";
  // The empty argument is the date; it has to stay, quoted, so that the version and the manual's
  // title keep their places after it.
  page += ".TH " + Upper(help.name) + " 1 \"\" \"Corvane " + std::string(ProgramVersion()) +
          "\" \"User Commands\"\n";
  page += ".SH NAME\n" + Roff(help.name) + " \\- " + Roff(help.summary) + "\n";
  // For "corvane [--windows ..." the substr skips 8 characters, the name and its space, and leaves
  // the text from "[--windows" on.
  page += ".SH SYNOPSIS\n.B " + Roff(help.name) + "\n" +
          Roff(std::string_view(help.usage).substr(help.name.size() + 1)) + "\n";
  page += ".SH DESCRIPTION\n" + Roff(help.description) + "\n";
  page += ".SH " + std::string(help.name == "wendle" ? "OPTIONS" : "COMMANDS") + "\n";
  for (const HelpCommand& command : help.commands) {
    page += ".TP\n";
    // .TP takes the next line as the tag of an indented paragraph, and .TQ adds a further tag to
    // the same paragraph. "/auto" and "auto" thus stand one above the other over a shared
    // description.
    for (std::size_t i = 0; i < command.forms.size(); ++i) {
      if (i > 0) page += ".TQ\n";
      page += ".B " + Roff(command.forms[i]) + "\n";
    }
    page += Roff(command.description) + "\n";
  }
  for (const HelpSection& section : help.sections) {
    page += ".SH " + Upper(section.title) + "\n";
    for (const std::string& paragraph : section.paragraphs) {
      const std::size_t tab = paragraph.find('\t');
      if (tab == std::string::npos) {
        page += ".PP\n" + Roff(paragraph) + "\n";
      } else {
        page += ".TP\n.B " + Roff(std::string_view(paragraph).substr(0, tab)) + "\n" +
                Roff(std::string_view(paragraph).substr(tab + 1)) + "\n";
      }
    }
  }
  // The examples of all commands are gathered into one section near the end; the flag writes its
  // heading before the first of them, and not at all when there is none.
  bool examples = false;
  for (const HelpCommand& command : help.commands) {
    for (const std::string& example : command.examples) {
      if (!examples) page += ".SH EXAMPLES\n";
      examples = true;
      // .nf stops roff from filling lines, so a command is not joined or rebroken; .fi turns
      // filling on again for the text that follows.
      page += ".PP\n.nf\n" + Roff(example) + "\n.fi\n";
    }
  }
  if (!help.seeAlso.empty()) {
    page += ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < help.seeAlso.size(); ++i) {
      const std::string& reference = help.seeAlso[i];
      const std::size_t open = reference.find('(');
      // .BR sets its arguments alternately bold and roman without a space between them. For the
      // main program this gives ".BR wendle (1)," and then ".BR wine (1)": the comma clings to the
      // section number, and the last entry has none.
      page += ".BR " + Roff(reference.substr(0, open)) + " " + reference.substr(open) +
              (i + 1 < help.seeAlso.size() ? "," : "") + "\n";
    }
  }
  return page;
}

} // namespace corvane::shell
