#pragma once

// Corvane runs without Wine. When the environment's folder does not exist yet (or is an
// empty folder), it makes the smallest one that Wine itself accepts and completes on its
// next start: the three hives with the user's shell folders and environment, drive C:
// with the user's profile folders and the Windows folder, and the drive links C: and Z:.

#include "platform/prefix.h"
#include "platform/registry.h"
#include "platform/result.h"

namespace corvane::platform {

// Whether the prefix folder is missing or empty, and so would be made by EnsurePrefix.
bool PrefixNeedsSetup(const Prefix& prefix);

// Makes the minimal environment when PrefixNeedsSetup; true when it made one. An
// environment that already holds anything is left exactly as it is.
Result<bool> EnsurePrefix(const Prefix& prefix, RegistryOptions options = {});

} // namespace corvane::platform
