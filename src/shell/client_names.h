#pragma once

// The names the windows give the e-mail clients: the client tree's words, and the
// version text of a variant after its family's name ("Poco Mail 3.x").

#include <string>
#include <string_view>

#include "archive/backup_selection.h"

namespace corvane::shell {

// The name of a family or variant; Outlook Express reads "Windows Mail" on Windows Vista.
// Empty for a code the program does not know.
std::string ClientName(archive::ClientCode code, std::string_view windowsVersion);

} // namespace corvane::shell
