#pragma once

// The Thunderbird archive that the window tests show, restore from or make again: the
// whole of the fixture's profile, named as the program names it on the fixture's date.

#include "archive/backup_selection.h"
#include "shell/program_context.h"
#include "support/prefix_files.h"

namespace corvane::shell::ui {

inline constexpr char kThunderbirdArchive[] = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";

// Every identity and item of the fixture's Thunderbird, into kThunderbirdArchive.
archive::BackupSelection WholeThunderbird();

// Makes kThunderbirdArchive with the program's backup job, its folder first. A job that
// does not succeed fails the test: call it inside ASSERT_NO_FATAL_FAILURE.
void BackUpThunderbird(ProgramContext& context, const testing::PrefixFiles& prefix);

} // namespace corvane::shell::ui
