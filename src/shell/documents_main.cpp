// corvane-documents: writes the manual pages and the bash completion from the programs'
// own help, so that what the build installs says what "--help" says. The build runs it;
// it is not installed.
//
//   corvane-documents man corvane FILE    the manual page corvane.1
//   corvane-documents man wendle FILE     the manual page wendle.1
//   corvane-documents completion FILE     the bash completion of both programs

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "shell/command_help.h"

namespace {

int Write(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "corvane-documents: cannot write \"" << file << "\".\n";
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  using namespace corvane::shell;
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "man" && argc == 4) {
    const std::string_view program = argv[2];
    if (program == "corvane") return Write(argv[3], ManualPage(MainProgramHelp()));
    if (program == "wendle") return Write(argv[3], ManualPage(AgentHelp()));
  } else if (what == "completion" && argc == 3) {
    return Write(argv[2], BashCompletion());
  }
  std::cerr << "Usage: corvane-documents man corvane|wendle FILE\n"
               "       corvane-documents completion FILE\n";
  return 2;
}
