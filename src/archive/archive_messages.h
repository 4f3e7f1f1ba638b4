#pragma once

// The message keys of the archive engine's texts, and which text a result of the
// archiver library stands for.
//
// The first keys are the program's long-standing ones. The later ones say what went
// wrong when the library reports a failure that the older texts have no words for (a
// wrong password, a damaged archive, a missing volume): each such failure must reach the
// user as an error with a text, never as a completed backup or restore.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::archive {

inline constexpr std::string_view kMessageInsertVolume = "Message14";
inline constexpr std::string_view kMessageDiskFull = "Message15";
inline constexpr std::string_view kMessageAccessDenied = "Message16";
inline constexpr std::string_view kMessageWriteProtected = "Message17";
inline constexpr std::string_view kMessagePasswordCaption = "Message33";
inline constexpr std::string_view kMessageProgressPrefix = "Message36";
inline constexpr std::string_view kMessageArchiverMissing = "Message69";

inline constexpr std::string_view kMessageWorkFolderFailed = "MessageWorkFolderFailed";
inline constexpr std::string_view kMessageArchiveNotFound = "MessageArchiveNotFound";
inline constexpr std::string_view kMessageArchiveDamaged = "MessageArchiveDamaged";
inline constexpr std::string_view kMessageArchiveUnsupported = "MessageArchiveUnsupported";
inline constexpr std::string_view kMessageWrongPassword = "MessageWrongPassword";
inline constexpr std::string_view kMessagePasswordMissing = "MessagePasswordMissing";
inline constexpr std::string_view kMessagePasswordTooLong = "MessagePasswordTooLong";
inline constexpr std::string_view kMessageVolumeMissing = "MessageVolumeMissing";
inline constexpr std::string_view kMessageVolumeMismatch = "MessageVolumeMismatch";
inline constexpr std::string_view kMessageSourceUnreadable = "MessageSourceUnreadable";
inline constexpr std::string_view kMessageChecksumMismatch = "MessageChecksumMismatch";
inline constexpr std::string_view kMessageUnsafeEntryName = "MessageUnsafeEntryName";
inline constexpr std::string_view kMessageNameTooLong = "MessageNameTooLong";
inline constexpr std::string_view kMessageArchiveReadWriteFailed = "MessageArchiveReadWriteFailed";
inline constexpr std::string_view kMessageArchiverFailed = "MessageArchiverFailed";
inline constexpr std::string_view kMessageDriveMissing = "MessageDriveMissing";
inline constexpr std::string_view kMessageFolderMissing = "MessageFolderMissing";
inline constexpr std::string_view kMessageFilesNotRestored = "MessageFilesNotRestored";
inline constexpr std::string_view kMessageVolumeFileMissing = "MessageVolumeFileMissing";
inline constexpr std::string_view kMessageEntryMethodUnsupported = "MessageEntryMethodUnsupported";
inline constexpr std::string_view kMessageEntryNameUnreadable = "MessageEntryNameUnreadable";

// The key of the text for a result of the library's add, extract or list call. Empty for
// success (0) and for an abort (2926), which have no error text.
std::string_view MessageKeyForResult(int code);

// Every key above, for the checks that each language file holds them. Their English
// wording lives in the shipped English file, which the program also carries built in.
std::span<const std::string_view> EngineMessageKeys();

// A language file's text with "%1" … "%9" replaced by the values the program puts in,
// every occurrence of each, in one pass: a value that holds "%2" itself stays as it is. A
// placeholder without a value is left standing, so that a language file that asks for
// more than the program gives shows where.
std::string FillPlaceholders(std::string_view text, const std::vector<std::string>& values);

} // namespace corvane::archive
