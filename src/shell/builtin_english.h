#pragma once

// The English language file that the program carries inside itself, so that at least one
// language exists even when the program folder holds none. It is the shipped English file
// itself, taken into the program when it is built: a folder without language files then
// reads every text and caption as a folder with the English file does, and a text added
// to that file cannot be missing here. It is written out as "English.lng" on the first
// start in such a folder.

#include <string>
#include <string_view>

namespace corvane::shell {

// The whole file, every line ended by CR LF as the Windows tools that edit these files
// expect: [Language], the messages in double quotes and the captions of the windows.
std::string BuiltInEnglishText();

// The English text of a message key as the built-in file holds it; "ERROR" for a key it
// lacks, as a language file answers.
std::string BuiltInEnglishMessage(std::string_view key);

// The shipped English file as the build found it, line ends as they stand there.
std::string_view ShippedEnglishFile();

} // namespace corvane::shell
