#pragma once

// Whole-file reads and crash-safe whole-file writes on host paths. Everything that
// rewrites a file the user cares about (hives, INI files, text files) writes it through
// WriteFileAtomic, so that a crash or a full disk leaves either the old file or the new
// one, never half of each.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane::platform {

Result<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes to a temporary file in the same folder, flushes it to disk and renames it over
// the target. The target's permission bits are kept when it already exists.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Flushes a file that was written by other means (a stream) to disk, so that renaming it
// over an older file afterwards cannot leave an empty file behind after a crash.
Status SyncFileToDisk(const std::filesystem::path& path);

} // namespace corvane::platform
