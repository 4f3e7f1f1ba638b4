#pragma once

// Pegasus Mail installations as their users have them. A multi-user installation keeps
// its user list "PMAIL.USR" and one mailbox folder per user in the Pegasus folder (one
// mailbox also holds a folder of attachments, which a backup does not take); a
// single-user installation keeps its one mailbox in the folder "Mail" and has no user
// list. The machine keys name the mailbox and the user name.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

enum class PegasusMode { kMultiUser, kSingleUser };

// The Pegasus folder of each installation.
inline constexpr std::string_view kPegasusMultiUserFolder = "C:\\PMAIL\\MAIL";
inline constexpr std::string_view kPegasusSingleUserFolder = "C:\\PMAIL";
std::string_view PegasusFolder(PegasusMode mode);

// The user list of the multi-user installation, as its lines read; its users are
// ADMIN, ALICE and BOB, in that order.
std::string_view PegasusUserList();

// The mailbox folders below the Pegasus folder ("ADMIN", or "Mail" for the single
// user) with the files directly in each: folder -> (file name -> contents).
const std::map<std::string, std::map<std::string, std::string>>& PegasusMailboxes(PegasusMode mode);

// A file below a mailbox's sub-folder, relative to the Pegasus folder.
inline constexpr std::string_view kPegasusAttachment = "ALICE\\ATTACH\\report.pdf";

// The installation's user name ("ADMIN", or the single-user mark in mixed case).
std::string_view PegasusUserName(PegasusMode mode);

// The keys of the machine hive; without the user name when withUserName is false, as
// an installation that nobody has used yet has them.
std::vector<HiveKeyFixture> PegasusMailMachineKeys(PegasusMode mode, bool withUserName = true);

// Writes the installation's files (the registry keys are the caller's).
void WritePegasusMail(const PrefixFiles& prefix, PegasusMode mode);

} // namespace corvane::testing
