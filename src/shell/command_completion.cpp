// The bash completion of both programs, written from the help table of command_help.cpp:
// the command words, each command's options and Windows-style parameters, and what a
// placeholder of the table (<archive>, <folder>, <clients>) is completed with. A command
// added to the table is completed without a line here.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_help.h"
#include "shell/command_line.h"

namespace corvane::shell {
namespace {

// The options that choose the environment come before the command word, each with a value.
constexpr std::string_view kEnvironmentOptions[] = {"--windows", "--user", "--drive"};

// One parameter of a form, with the brackets and repeat marks of the help taken off:
// "--clients" followed by the value "<clients>", "/c:" with "<clients>", "<archive>" alone.
struct FormParameter {
  std::string name;        // "--to", "/p:", "/full"; empty for a bare value
  std::string placeholder; // "<folder>", or empty for a switch
};

// One form of a command, as the completion reads it.
struct CompletedForm {
  std::string word;
  std::vector<FormParameter> parameters;
};

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word(text.substr(at, end - at));
    std::erase_if(word, [](char c) { return c == '[' || c == ']'; });
    if (word.ends_with("...")) word.resize(word.size() - 3);
    if (!word.empty()) words.push_back(std::move(word));
    at = end + 1;
  }
  return words;
}

CompletedForm ReadForm(std::string_view form) {
  const std::vector<std::string> words = Words(form);
  CompletedForm read;
  if (words.empty()) return read;
  read.word = words.front();
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.starts_with('<')) {
      // A value after an option belongs to it; otherwise it stands alone.
      if (!read.parameters.empty() && read.parameters.back().name.starts_with("--") &&
          read.parameters.back().placeholder.empty()) {
        read.parameters.back().placeholder = word;
      } else {
        read.parameters.push_back({{}, word});
      }
    } else if (const std::size_t colon = word.find(':');
               word.starts_with('/') && colon != std::string::npos) {
      read.parameters.push_back({word.substr(0, colon + 1), word.substr(colon + 1)});
    } else {
      read.parameters.push_back({word, {}});
    }
  }
  return read;
}

std::vector<CompletedForm> MainProgramForms() {
  std::vector<CompletedForm> forms;
  for (const HelpCommand& command : MainProgramHelp().commands) {
    for (const std::string& form : command.forms)
      forms.push_back(ReadForm(form));
  }
  return forms;
}

bool IsEnvironmentOption(std::string_view word) {
  return std::find(std::begin(kEnvironmentOptions), std::end(kEnvironmentOptions), word) !=
         std::end(kEnvironmentOptions);
}

// What bash runs to complete a placeholder's value in $cur; empty for free text.
std::string ValueCompletion(std::string_view placeholder) {
  if (placeholder == "<archive>") return "_filedir cvb";
  if (placeholder == "<folder>") return "_filedir -d";
  if (placeholder == "<clients>") return "_corvane_keywords \"$cur\"";
  return {};
}

// A Windows-style word in both cases, as the program takes it ("/b | /B"), each followed
// by `tail` ("/c:* | /C:*").
std::string CasePattern(const std::string& word, std::string_view tail = {}) {
  std::string upper = word;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string first = word + std::string(tail);
  return upper == word || !word.starts_with('/') ? first
                                                 : first + " | " + upper + std::string(tail);
}

void AddOnce(std::vector<std::string>& list, const std::string& word) {
  if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
}

// The case arms after the command word: the options of a long form, the parameter that
// comes next in a Windows-style one, or the file a bare value names.
std::string CommandArms(const std::vector<CompletedForm>& forms) {
  std::string arms;
  for (const CompletedForm& form : forms) {
    if (form.parameters.empty() || IsEnvironmentOption(form.word)) continue;
    std::vector<std::string> options;
    std::string positional;
    std::vector<std::string> steps;
    for (const FormParameter& parameter : form.parameters) {
      if (parameter.name.starts_with("--")) {
        options.push_back(parameter.name);
      } else if (parameter.name.starts_with('/')) {
        steps.push_back(parameter.name);
      } else if (positional.empty()) {
        positional = ValueCompletion(parameter.placeholder);
      }
    }
    std::string arm;
    if (!options.empty()) {
      std::string list;
      for (const std::string& option : options)
        list += (list.empty() ? "" : " ") + option;
      arm = "COMPREPLY=($(compgen -W \"" + list + "\" -- \"$cur\"))";
    } else if (!steps.empty()) {
      arm = "case $((cword - first)) in";
      for (std::size_t i = 0; i < steps.size(); ++i) {
        arm += " " + std::to_string(i + 1) + ") COMPREPLY=(\"" + steps[i] + "\")";
        if (steps[i].ends_with(':')) arm += "; compopt -o nospace";
        arm += " ;;";
      }
      arm += " esac";
    } else if (!positional.empty()) {
      arm = positional;
    }
    if (!arm.empty()) arms += "  " + CasePattern(form.word) + ") " + arm + " ;;\n";
  }
  return arms;
}

// The arms that complete an option's value, by the option before $cur ("--to <folder>").
std::string ValueArms(const std::vector<CompletedForm>& forms) {
  std::vector<std::string> done;
  std::string arms;
  for (const CompletedForm& form : forms) {
    std::vector<FormParameter> parameters = form.parameters;
    if (IsEnvironmentOption(form.word))
      parameters.insert(parameters.begin(), {form.word, "<folder>"});
    for (const FormParameter& parameter : parameters) {
      if (!parameter.name.starts_with("--") || parameter.placeholder.empty()) continue;
      if (std::find(done.begin(), done.end(), parameter.name) != done.end()) continue;
      done.push_back(parameter.name);
      const std::string value = ValueCompletion(parameter.placeholder);
      arms += "  " + parameter.name + ") " + (value.empty() ? "" : value + "; ") + "return ;;\n";
    }
  }
  return arms;
}

// The arms for a client list given in the same word as its option: "--clients=th",
// "/c:oexpress,th". The part before the last comma stays as typed.
std::string KeywordArms(const std::vector<CompletedForm>& forms) {
  std::vector<std::string> done;
  std::string arms;
  for (const CompletedForm& form : forms) {
    for (const FormParameter& parameter : form.parameters) {
      if (parameter.placeholder != "<clients>" ||
          std::find(done.begin(), done.end(), parameter.name) != done.end())
        continue;
      done.push_back(parameter.name);
      if (parameter.name.starts_with("--")) {
        const std::string prefix = parameter.name + "=";
        arms += "  " + prefix + "*) _corvane_keywords \"${cur#" + prefix + "}\"\n" +
                "    COMPREPLY=(\"${COMPREPLY[@]/#/" + prefix + "}\"); return ;;\n";
      } else {
        const std::string length = std::to_string(parameter.name.size());
        arms += "  " + CasePattern(parameter.name, "*") + ") _corvane_keywords \"${cur:" + length +
                "}\"\n" + "    COMPREPLY=(\"${COMPREPLY[@]/#/${cur:0:" + length +
                "}}\"); return ;;\n";
      }
    }
  }
  return arms;
}

// The words that may come first: every form's command word and the environment options.
// "/?" is left out, since bash would read it as a pattern of file names.
std::string FirstWords(const std::vector<CompletedForm>& forms) {
  std::vector<std::string> words;
  for (const CompletedForm& form : forms) {
    if (form.word.find_first_of("?*") == std::string::npos) AddOnce(words, form.word);
  }
  for (const std::string_view option : kEnvironmentOptions)
    AddOnce(words, std::string(option));
  std::string list;
  for (const std::string& word : words)
    list += (list.empty() ? "" : " ") + word;
  return list;
}

std::string EnvironmentPattern(std::string_view suffix) {
  std::string pattern;
  for (const std::string_view option : kEnvironmentOptions)
    pattern += (pattern.empty() ? "" : " | ") + std::string(option) + std::string(suffix);
  return pattern;
}

} // namespace

std::string BashCompletion() {
  std::string keywords;
  for (const ClientKeyword& keyword : ClientKeywords()) {
    if (!keywords.empty()) keywords += ' ';
    keywords += keyword.keyword;
  }
  const std::vector<CompletedForm> forms = MainProgramForms();
  // The keywords after "--clients" and "/c:" are completed one at a time in a list
  // separated by commas, so the part before the last comma is kept.
  return "# bash completion for corvane and wendle; made by corvane-documents.\n"
         "_corvane() {\n"
         "  local cur prev words cword\n"
         "  _init_completion -n =: || return\n"
         "  local keywords=\"" +
         keywords +
         "\"\n"
         "  _corvane_keywords() {\n"
         "    local done=\"\" last=\"$1\"\n"
         "    [[ $1 == *,* ]] && done=\"${1%,*},\" && last=\"${1##*,}\"\n"
         "    COMPREPLY=($(compgen -P \"$done\" -W \"$keywords\" -- \"$last\"))\n"
         "    compopt -o nospace\n"
         "  }\n"
         "  local first=1\n"
         "  while [[ $first -lt $cword ]]; do\n"
         "    case ${words[first]} in\n"
         "    " +
         EnvironmentPattern("") +
         ") ((first += 2)) ;;\n"
         "    " +
         EnvironmentPattern("=*") +
         ") ((first += 1)) ;;\n"
         "    *) break ;;\n"
         "    esac\n"
         "  done\n"
         "  if [[ $cword -eq $first ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         FirstWords(forms) +
         "\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  case $prev in\n" +
         ValueArms(forms) +
         "  esac\n"
         "  case $cur in\n" +
         KeywordArms(forms) +
         "  esac\n"
         "  case ${words[first]} in\n" +
         CommandArms(forms) +
         "  esac\n"
         "} &&\n"
         "  complete -F _corvane corvane\n"
         "\n"
         "_wendle() {\n"
         "  local cur prev words cword\n"
         "  _init_completion || return\n"
         "  COMPREPLY=($(compgen -W \"--help --version\" -- \"$cur\"))\n"
         "} &&\n"
         "  complete -F _wendle wendle\n";
}

} // namespace corvane::shell
