#pragma once

// A Windows installation on disk with one user's mail: Eudora, and on the XP layout
// Outlook Express, written by the clients' fixtures through a drive C: that is the
// installation's folder. The profile lies below "users", as the clients' fixtures spell
// it; the system's folders are the layout's own.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/installation_fixture.h"

namespace corvane::testing {

// The user's Eudora data folder, as the fixture writes it.
std::string MailInstallationEudoraFolder(std::string_view user);

// Builds the installation at `systemDrive`; `scratch` is a folder of the caller's that
// the fixture writers' drive mapping lives in.
void BuildMailInstallation(const std::filesystem::path& systemDrive, WindowsLayout layout,
                           std::string_view user, const std::filesystem::path& scratch);

} // namespace corvane::testing
