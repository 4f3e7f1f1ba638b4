#pragma once

// The English language file that the program carries inside itself, so that at least one
// language exists even when the program folder holds none. It is written out as
// "English.lng" on the first start in such a folder.

#include <string>

namespace corvane::shell {

// The whole file: [Language], the messages in double quotes and the captions of the
// windows without quotes, every line ended by CR LF as the Windows tools that edit these
// files expect.
std::string BuiltInEnglishText();

} // namespace corvane::shell
