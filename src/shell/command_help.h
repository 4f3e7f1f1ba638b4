#pragma once

// The help of our two programs as one table: what "corvane --help" and "wendle --help"
// print and what their manual pages (corvane.1, wendle.1) say are made from it, so that
// the two never tell different stories. The build makes the manual pages and the bash
// completion with the program corvane-documents (documents_main.cpp).

#include <string>
#include <string_view>
#include <vector>

namespace corvane::shell {

// One command, under every form it may be given in.
struct HelpCommand {
  // "/b /c:<clients> /p:<folder>", "backup --clients <clients> --to <folder>".
  std::vector<std::string> forms;
  // One paragraph, unwrapped.
  std::string description;
  std::vector<std::string> examples;
};

// A titled part of the manual that "--help" shows as well: paths, files, exit status.
struct HelpSection {
  std::string title;
  // Paragraphs; a paragraph of the form "TERM\tTEXT" is a term with its explanation.
  std::vector<std::string> paragraphs;
};

struct ProgramHelp {
  std::string name;    // "corvane"
  std::string summary; // what the program is, in a few words, for the manual's NAME
  std::string usage;   // "corvane [command]"
  std::string description;
  std::vector<HelpCommand> commands;
  std::vector<HelpSection> sections;
  std::vector<std::string> seeAlso;
};

// The version of both programs, as the build gives it.
std::string_view ProgramVersion();

const ProgramHelp& MainProgramHelp();
const ProgramHelp& AgentHelp();

// The text of "--help": wrapped to 80 columns.
std::string HelpText(const ProgramHelp& help);
// The main program's "--help".
std::string HelpText();
// The text of "--version".
std::string VersionText(const ProgramHelp& help);

// The manual page in the man macros of roff, section 1.
std::string ManualPage(const ProgramHelp& help);

// A bash completion script for both programs, made from the table: the commands, the
// options, the client keywords after "--clients" and "/c:", archives and folders where
// they are asked for (command_completion.cpp).
std::string BashCompletion();

} // namespace corvane::shell
