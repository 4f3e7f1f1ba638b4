/*
 * Runs tables of command lines through the parser and compares what comes out. Options that choose
 * the environment are taken off the front first and the rest is parsed as a command, so the two
 * steps are tested apart. The help table is then held against the parser, the manual page and the
 * completion, which must agree on the commands. The completion script is also run in a real bash,
 * so that test needs bash on the machine.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "clients/client_codes.h"
#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace corvane::shell {
namespace {

using Codes = std::vector<archive::ClientCode>;

// Covers the Windows-style forms and the long forms in one table. In a row marked as an error, the
// clients, folder and archive are not compared, so their values there mean nothing.
TEST(CommandLineTest, GrammarOfTheCommands) {
  struct Case {
    std::vector<std::string> parameters;
    CommandWord word;
    bool error;
    Codes clients;
    std::string folder;
    std::string archive;
  };
  // The client codes come out in a fixed order, whatever order the keywords were typed in:
  // "OExpress,TheBat" and "thebat,OExpress" both give 1 and 6. An unknown keyword gives an empty
  // list, not an error. In the long forms a value is split off at the first equals sign, so
  // "--to=D:\x=y" keeps "D:\x=y", and the word after an option is its value even when it begins
  // with dashes. A missing, empty or repeated option is an error.
  const Case cases[] = {
      {{"/B", "/C:OExpress,TheBat", "/P:D:\\Backups"},
       CommandWord::kBackup,
       false,
       {1, 6},
       "D:\\Backups",
       ""},
      // Keywords are substrings in any order and with any separators; the third character
      // of "/c" is not looked at.
      {{"/b", "/cXthunderbird+favorites opera;EUDORA", "/p:D:\\x"},
       CommandWord::kBackup,
       false,
       {3, 8, 10, 11},
       "D:\\x",
       ""},
      {{"/b", "/c:nothing", "/p:D:\\x"}, CommandWord::kBackup, false, {}, "D:\\x", ""},
      {{"/b", "/c:eudora"}, CommandWord::kBackup, true, {}, "", ""},
      {{"/b", "/c:eudora", "/pD:\\x"}, CommandWord::kBackup, true, {}, "", ""},
      {{"/b", "/x:eudora", "/p:D:\\x"}, CommandWord::kBackup, true, {}, "", ""},
      {{"/b", "/c:eudora", "/p:"}, CommandWord::kBackup, true, {3}, "", ""},
      {{"/R", "/F:D:\\a.cvb", "/P:D:\\out"},
       CommandWord::kRestore,
       false,
       {},
       "D:\\out",
       "D:\\a.cvb"},
      {{"/r", "/f:D:\\a.cvb"}, CommandWord::kRestore, true, {}, "", ""},
      {{"/r", "/x:D:\\a.cvb", "/p:D:\\out"}, CommandWord::kRestore, true, {}, "", ""},
      // A folder without its colon in third place is no folder: nothing is restored.
      {{"/r", "/f:D:\\a.cvb", "/pD:\\out"}, CommandWord::kRestore, false, {}, "", "D:\\a.cvb"},
      {{"/o", "D:\\a b.cvb"}, CommandWord::kOpen, false, {}, "", "D:\\a b.cvb"},
      {{"/AUTO"}, CommandWord::kAuto, false, {}, "", ""},
      {{"/Uninstall"}, CommandWord::kUninstall, false, {}, "", ""},
      // Their long twins take exactly what they use.
      {{"open", "D:\\a b.cvb"}, CommandWord::kOpen, false, {}, "", "D:\\a b.cvb"},
      {{"open"}, CommandWord::kOpen, true, {}, "", ""},
      {{"open", "a.cvb", "b.cvb"}, CommandWord::kOpen, true, {}, "", ""},
      {{"auto"}, CommandWord::kAuto, false, {}, "", ""},
      {{"auto", "--now"}, CommandWord::kAuto, true, {}, "", ""},
      {{"uninstall"}, CommandWord::kUninstall, false, {}, "", ""},
      {{"uninstall", "x"}, CommandWord::kUninstall, true, {}, "", ""},
      {{"Open", "a.cvb"}, CommandWord::kNone, false, {}, "", ""},
      // The long forms, each option as "--name value" or "--name=value", in any order.
      {{"backup", "--clients", "thebat,OExpress", "--to", "D:\\x"},
       CommandWord::kBackup,
       false,
       {1, 6},
       "D:\\x",
       ""},
      {{"backup", "--to=D:\\x=y", "--clients="}, CommandWord::kBackup, false, {}, "D:\\x=y", ""},
      {{"restore", "--to", "D:\\out", "--from", "--odd.cvb"},
       CommandWord::kRestore,
       false,
       {},
       "D:\\out",
       "--odd.cvb"},
      {{"backup", "--clients", "eudora"}, CommandWord::kBackup, true, {}, "", ""},
      {{"backup", "--clients", "eudora", "--to"}, CommandWord::kBackup, true, {}, "", ""},
      {{"backup", "--clients", "eudora", "--to", ""}, CommandWord::kBackup, true, {}, "", ""},
      {{"backup", "--clients", "eudora", "--to", "a", "--to", "b"},
       CommandWord::kBackup,
       true,
       {},
       "",
       ""},
      {{"backup", "-c", "eudora", "--to", "a"}, CommandWord::kBackup, true, {}, "", ""},
      {{"restore", "--from", "a.cvb", "--clients", "x", "--to", "b"},
       CommandWord::kRestore,
       true,
       {},
       "",
       ""},
      {{"restore", "--to", "b"}, CommandWord::kRestore, true, {}, "", ""},
      // Linux commands are written exactly.
      {{"Backup", "--clients", "eudora", "--to", "a"}, CommandWord::kNone, false, {}, "", ""},
      {{"--version"}, CommandWord::kVersion, false, {}, "", ""},
      {{"--help"}, CommandWord::kHelp, false, {}, "", ""},
      {{"/?"}, CommandWord::kHelp, false, {}, "", ""},
      {{"/backup"}, CommandWord::kNone, false, {}, "", ""},
      {{}, CommandWord::kNone, false, {}, "", ""},
  };
  for (const Case& c : cases) {
    const ParsedCommand command = ParseCommandLine(c.parameters);
    // The label is more than a message: its first character decides below whether the line counts
    // as Windows-style, so it has to begin with the first parameter.
    std::string label = c.parameters.empty() ? "(none)" : c.parameters.front();
    // Starts at the second parameter, as the first is already in the label. With no parameters the
    // loop does not run.
    for (std::size_t i = 1; i < c.parameters.size(); ++i)
      label += " " + c.parameters[i];
    EXPECT_EQ(command.word, c.word) << label;
    EXPECT_EQ(command.commandError, c.error) << label;
    // Only the long forms say what is wrong; the Windows-style ones keep to their message.
    EXPECT_EQ(!command.problemKey.empty(), c.error && !label.starts_with("/")) << label;
    // After an error the remaining fields are left unchecked, since a caller has no use for them.
    if (c.error) continue;
    EXPECT_EQ(command.clients, c.clients) << label;
    EXPECT_EQ(command.folder, c.folder) << label;
    EXPECT_EQ(command.archivePath, c.archive) << label;
  }
}

// Unlike the table above, this one compares the switch in error rows too, so those values count.
TEST(CommandLineTest, FullBackupSwitchInBothForms) {
  struct Case {
    std::vector<std::string> parameters;
    bool error;
    bool full;
  };
  // The Windows-style switch is taken in capitals and stands after the folder, while the long one
  // may stand anywhere among the options. Given twice it is an error, though the flag is already
  // set by the first. With a value, as in "--full=yes", it is an error and the flag stays off.
  const Case cases[] = {
      {{"/b", "/c:eudora", "/p:D:\\x"}, false, false},
      {{"/b", "/c:eudora", "/p:D:\\x", "/FULL"}, false, true},
      // Before the folder it is no switch: "/b" wants its client list and folder first.
      {{"/b", "/full", "/c:eudora", "/p:D:\\x"}, true, false},
      {{"backup", "--clients", "eudora", "--to", "D:\\x"}, false, false},
      {{"backup", "--full", "--clients", "eudora", "--to", "D:\\x"}, false, true},
      {{"backup", "--clients", "eudora", "--full", "--to", "D:\\x"}, false, true},
      {{"backup", "--clients", "eudora", "--to", "D:\\x", "--full", "--full"}, true, true},
      {{"backup", "--clients", "eudora", "--to", "D:\\x", "--full=yes"}, true, false},
  };
  for (const Case& c : cases) {
    const ParsedCommand command = ParseCommandLine(c.parameters);
    std::string line;
    for (const std::string& p : c.parameters)
      line += p + " ";
    EXPECT_EQ(command.word, CommandWord::kBackup) << line;
    EXPECT_EQ(command.commandError, c.error) << line;
    EXPECT_EQ(command.fullBackup, c.full) << line;
  }
}

// The call shortens the list it is given: what is left begins with the command. Reading stops at
// the first word that is not such an option.
TEST(CommandLineTest, EnvironmentOptionsComeOffTheFrontOfTheCommand) {
  struct Case {
    std::vector<std::string> parameters;
    std::vector<std::string> rest;
    std::string_view problemKey;
    std::string problemDetail;
  };
  // "--user" and "--drive" need "--windows" beside them. A drive is written as letter, colon,
  // equals sign and folder. C: is not accepted there, and a missing colon or an empty folder is
  // malformed as well. Letters are compared without regard to case, so "D:=/x" followed by "d:=/y"
  // is a repetition, reported in the spelling of the second.
  const Case cases[] = {
      {{"/b", "/c:eudora", "/p:x"}, {"/b", "/c:eudora", "/p:x"}, {}, {}},
      {{"--windows", "/mnt/c", "--user=bob", "--drive", "d:=/mnt/d", "backup", "--to", "x"},
       {"backup", "--to", "x"},
       {},
       {}},
      // Only options before the command choose the environment.
      {{"backup", "--windows", "/mnt/c"}, {"backup", "--windows", "/mnt/c"}, {}, {}},
      {{"--windows"}, {}, kMessageOptionNeedsValue, "--windows"},
      {{"--windows=", "/b"}, {}, kMessageOptionEmpty, "--windows"},
      {{"--windows", "a", "--windows", "b", "/b"}, {}, kMessageOptionRepeated, "--windows"},
      {{"--user", "bob", "/b"}, {}, kMessageOptionNeedsWindows, "--user"},
      {{"--drive", "D:=/x", "/b"}, {}, kMessageOptionNeedsWindows, "--drive"},
      {{"--windows", "a", "--drive", "C:=/x"}, {}, kMessageDriveOptionMalformed, "C:=/x"},
      {{"--windows", "a", "--drive", "D=/x"}, {}, kMessageDriveOptionMalformed, "D=/x"},
      {{"--windows", "a", "--drive", "D:="}, {}, kMessageDriveOptionMalformed, "D:="},
      {{"--windows", "a", "--drive", "D:=/x", "--drive", "d:=/y"},
       {},
       kMessageOptionRepeated,
       "--drive d:"},
  };
  for (const Case& c : cases) {
    // A copy is needed because the call changes its argument, while the messages below still print
    // the original line.
    std::vector<std::string> parameters = c.parameters;
    const EnvironmentOptions options = TakeEnvironmentOptions(parameters);
    EXPECT_EQ(options.problemKey, c.problemKey) << ::testing::PrintToString(c.parameters);
    EXPECT_EQ(options.problemDetail, c.problemDetail) << ::testing::PrintToString(c.parameters);
    // What is left over is compared only when nothing was wrong; the empty lists in the problem
    // rows are not an expectation.
    if (c.problemKey.empty()) {
      EXPECT_EQ(parameters, c.rest);
    }
  }
  // "--drive" may come before "--windows", so the need for a Windows folder can be judged only
  // once the options are read. The drives keep the order in which they were typed, their letters
  // are raised to capitals, and a blank inside a folder stays.
  std::vector<std::string> parameters = {"--drive=e:=/mnt/e f", "--windows=/mnt/c", "--drive",
                                         "D:=/mnt/d", "/b"};
  const EnvironmentOptions options = TakeEnvironmentOptions(parameters);
  EXPECT_EQ(options.windowsFolder, "/mnt/c");
  // No user was named, which is kept apart from an empty name.
  EXPECT_FALSE(options.user);
  EXPECT_EQ(options.drives,
            (std::vector<std::pair<char, std::string>>{{'E', "/mnt/e f"}, {'D', "/mnt/d"}}));
}

// The help table is where help, manual page and completion come from: every form it shows
// must be one the parser takes, or the documents promise a command that does not run.
TEST(CommandLineTest, EveryCommandOfTheHelpIsParsedAndDocumented) {
  const std::string manual = ManualPage(MainProgramHelp());
  const std::string completion = BashCompletion();
  for (const HelpCommand& command : MainProgramHelp().commands) {
    for (const std::string& form : command.forms) {
      // A form without a blank is a single word: find then gives npos and substr returns the whole
      // form.
      const std::string word = form.substr(0, form.find(' '));
      if (word == "--windows") continue; // chooses the environment, before a command
      // Just the first word is parsed. Its parameters are missing, so the result may be an error,
      // but the word is recognised all the same: "open" alone gives kOpen with an error.
      EXPECT_NE(ParseCommandLine({word}).word, CommandWord::kNone) << form;
      // The indent and the line break are part of the search, so a form that is merely the
      // beginning of a longer one does not count.
      EXPECT_NE(HelpText().find("  " + form + "\n"), std::string::npos) << form;
      std::string roff;
      // A hyphen is written as "\-" and a backslash as "\e" in the manual page source, so "--to"
      // has to be looked for as "\-\-to".
      for (const char c : form)
        roff += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
      EXPECT_NE(manual.find(".B " + roff + "\n"), std::string::npos) << form;
      // The completion does not have to offer this form of help, so it is left out of that check.
      if (word != "/?") {
        // The blanks on both sides keep "/b" from being found inside a longer word.
        EXPECT_NE(completion.find(" " + word + " "), std::string::npos) << form;
      }
    }
  }
}

// The completion runs in bash with the completion library's helpers stood in for: what it
// offers after each line typed so far.
TEST(CommandLineTest, TheCompletionOffersTheCommandsAndTheirParameters) {
  const testing::TempFolder folder;
  const std::filesystem::path script = folder.path() / "complete.bash";
  const std::filesystem::path output = folder.path() / "offered.txt";
  struct Case {
    std::string typed;
    std::string offered;
  };
  // A blank at the end means that the next word is to be completed, while "op" is a word still
  // being typed. The "files:" entries come from the helper defined below, which prints its
  // arguments instead of listing files: "cvb" for archives, "-d" for folders. Several offers stand
  // on one line with blanks between them.
  const Case cases[] = {
      {"corvane op", "open"},
      {"corvane un", "uninstall"},
      {"corvane au", "auto"},
      {"corvane ve", "verify"},
      {"corvane --windows /mnt/c --user bob op", "open"},
      {"corvane open ", "files:cvb"},
      {"corvane /O ", "files:cvb"},
      {"corvane verify ", "files:cvb"},
      {"corvane /b ", "/c:"},
      {"corvane /b /c:eudora ", "/p:"},
      {"corvane /t ", "/f:"},
      {"corvane backup --c", "--clients"},
      {"corvane backup --to ", "files:-d"},
      {"corvane restore --from ", "files:cvb"},
      {"corvane /b /c:oexpress,th", "/c:oexpress,thebat /c:oexpress,thunderbird"},
      {"corvane backup --clients=eu", "--clients=eudora"},
      {"corvane auto ", ""},
  };
  // The helpers are defined after the completion's own text, which is early enough because they
  // are called first when _corvane runs. compopt is replaced by a command that does nothing, since
  // bash refuses it outside a completion.
  std::string text = BashCompletion() +
                     "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD;\n"
                     "  cur=${words[cword]}; prev=${words[cword-1]}; }\n"
                     "_filedir() { COMPREPLY=(\"files:$*\"); }\n"
                     "compopt() { :; }\n";
  for (const Case& c : cases) {
    std::string words;
    std::size_t at = 0;
    // Splits at blanks and quotes each piece. "corvane open " becomes 'corvane' 'open' '', and the
    // empty last word must be kept, because it is the one being completed.
    for (std::size_t space = c.typed.find(' '); space != std::string::npos;
         at = space + 1, space = c.typed.find(' ', at))
      words += "'" + c.typed.substr(at, space - at) + "' ";
    words += "'" + c.typed.substr(at) + "'";
    // The index of the current word is the number of words less one, so 2 for three words.
    // COMPREPLY is emptied for each case, or offers of the previous one could show up again.
    text += "COMP_WORDS=(" + words +
            "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()\n"
            "_corvane; echo \"${COMPREPLY[*]}\"\n";
  }
  ASSERT_TRUE(platform::WriteFileAtomic(script, text).ok());
  // Start-up files are skipped so that the user's own bash settings do not change the result.
  // Error messages go into the same file, where they upset the comparison instead of being lost.
  const std::string command = "bash --norc --noprofile '" + script.string() + "' > '" +
                              output.string() + "' 2>&1 < /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // An unreadable file becomes an empty string, which then fails the first search for a line end.
  const std::string offered = platform::ReadFileBytes(output).value_or("");
  std::size_t at = 0;
  for (const Case& c : cases) {
    // Lines and cases are matched by position. A case with no offers still prints an empty line,
    // as for "corvane auto ", so the ones after it stay in step.
    const std::size_t end = offered.find('\n', at);
    ASSERT_NE(end, std::string::npos) << offered;
    EXPECT_EQ(offered.substr(at, end - at), c.offered) << c.typed;
    at = end + 1;
  }
}

TEST(CommandLineTest, EveryClientHasAKeywordAndTheHelpShowsThem) {
  const std::string help = HelpText();
  // Walks the parser's own keyword table, so a client added there without a mention in the help
  // fails here.
  for (const ClientKeyword& keyword : ClientKeywords())
    EXPECT_NE(help.find(keyword.keyword), std::string::npos) << keyword.keyword;
  for (const char* command : {"/b /c:", "/r /f:", "/auto", "/o ", "/uninstall"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
  // Capitals make no difference, and the list holds this one client and no other.
  EXPECT_EQ(ClientsOfKeywordList("THUNDERBIRD"), Codes{clients::kThunderbird});
}

} // namespace
} // namespace corvane::shell
