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
// A registry export of the archive that is no registry file that can be read (no header,
// text that does not decode); none of its keys were restored.
inline constexpr std::string_view kMessageRegistryFileUnreadable = "MessageRegistryFileUnreadable";
// A registry export of the archive that could not be applied.
inline constexpr std::string_view kMessageRegistryImportFailed = "MessageRegistryImportFailed";
// A stored folder name that climbs out of the folder it is restored into.
inline constexpr std::string_view kMessageUnsafeEntryName = archive::kMessageUnsafeEntryName;

// ---- IncrediMail, Opera ----
// The client's data folder is not known to the environment, so files that belong there
// were not restored; the registry settings were.
inline constexpr std::string_view kMessageClientFolderMissing = "MessageClientFolderMissing";
// The stationery folder could not be written to the machine's registry; the restore
// went on. The text is the program's own and stays as it has always been shown.
inline constexpr std::string_view kMessageRegistryWriteFailed = "MessageRegistryWriteFailed";
// ---- Clients whose archives name their own user folders ----

// The client's folder is not known here (it is not installed); the restore wrote into
// the folder the note names, from which the data can be imported.
inline constexpr std::string_view kMessageClientFolderNotFound = "MessageClientFolderNotFound";
// ---- Outlook ----
// A store folder of the archive that lies in another user's profile; the client's own
// folder is used.
inline constexpr std::string_view kMessageOtherUsersFolder = "MessageOtherUsersFolder";
// A folder of the user's own folders where the backup was made (another user's, or
// those of another Windows environment), restored to the same place among this user's.
inline constexpr std::string_view kMessageFolderMoved = "MessageFolderMoved";

// The keys above that are this layer's own, for the checks that each language file holds
// them.
std::span<const std::string_view> ClientMessageKeys();

} // namespace corvane::clients
