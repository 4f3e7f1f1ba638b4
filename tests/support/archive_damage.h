#pragma once

// Damage done by hand to an archive the program wrote, as a failing disk would do it.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace corvane::testing {

// Flips one byte of the stored data of the entry named `storedName` ("Dir3/prefs.js", with
// "/" as stored), `into` bytes after the start of its data (for an encrypted entry, the
// salt and the password verifier come first); an empty name stands for the first entry. False when
// the archive holds no such entry or its data is shorter.
bool FlipEntryByte(const std::filesystem::path& archive, std::string_view storedName,
                   std::size_t into);

} // namespace corvane::testing
