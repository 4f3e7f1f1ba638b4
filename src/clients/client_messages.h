#pragma once

// The message keys of what a restore reports about an archive it did not follow in full.
// The jobs show them with the detail each note carries.

#include <span>
#include <string_view>

#include "archive/archive_messages.h"

namespace corvane::clients {

// A registry key of the archive outside the keys the client's backup exports.
inline constexpr std::string_view kMessageRegistryKeySkipped = "MessageRegistryKeySkipped";
// A folder the archive names that a restore may not write to; the client's own is used.
inline constexpr std::string_view kMessageDestinationReplaced = "MessageDestinationReplaced";
// A registry export of the archive that could not be applied.
inline constexpr std::string_view kMessageRegistryImportFailed = "MessageRegistryImportFailed";
// A stored folder name that climbs out of the folder it is restored into.
inline constexpr std::string_view kMessageUnsafeEntryName = archive::kMessageUnsafeEntryName;

// ---- Outlook ----
// A store folder of the archive that lies in another user's profile; the client's own
// folder is used.
inline constexpr std::string_view kMessageOtherUsersFolder = "MessageOtherUsersFolder";

// The English wording of the keys above that are this layer's own.
std::span<const archive::MessageText> ClientMessageTexts();

} // namespace corvane::clients
