#include "archive/archive_messages.h"

#include "archive/cvbzip/cvbzip.h"

namespace corvane::archive {

std::string_view MessageKeyForResult(int code) {
  switch (code) {
  // An empty key means only that there is no error to show. A caller that must tell a finished job
  // from an aborted one has to look at the code itself.
  case SQX_OK:
  case SQX_ERROR_ABORTED:
    return {};
  case SQX_ERROR_ACCESS_DENIED:
    return kMessageAccessDenied;
  case SQX_ERROR_DISK_FULL:
    return kMessageDiskFull;
  case SQX_ERROR_WRITE_PROTECTED:
    return kMessageWriteProtected;
  case SQX_ERROR_NAME_TOO_LONG:
    return kMessageNameTooLong;
  case SQX_ERROR_ARCHIVE_NOT_FOUND:
    return kMessageArchiveNotFound;
  case SQX_ERROR_ARCHIVE_DAMAGED:
    return kMessageArchiveDamaged;
  case SQX_ERROR_VOLUME_MISSING:
    return kMessageVolumeMissing;
  case SQX_ERROR_VOLUME_MISMATCH:
    return kMessageVolumeMismatch;
  case SQX_ERROR_WRONG_PASSWORD:
    return kMessageWrongPassword;
  case SQX_ERROR_PASSWORD_MISSING:
    return kMessagePasswordMissing;
  case SQX_ERROR_SOURCE_UNREADABLE:
    return kMessageSourceUnreadable;
  case SQX_ERROR_CRC_MISMATCH:
    return kMessageChecksumMismatch;
  // Skipped entries still count as a failure with a text, so a restore that left files out is not
  // reported as complete.
  case SQX_ERROR_UNSAFE_ENTRY_NAME:
    return kMessageUnsafeEntryName;
  case SQX_ERROR_IO:
    return kMessageArchiveReadWriteFailed;
  case SQX_ERROR_UNSUPPORTED_ARCHIVE:
    return kMessageArchiveUnsupported;
  case SQX_ERROR_DRIVE_MISSING:
    return kMessageDriveMissing;
  case SQX_ERROR_FOLDER_MISSING:
    return kMessageFolderMissing;
  default:
    // Invalid arguments and options, unsupported calls, failures inside the library and
    // codes no version of it has defined yet: the program cannot tell the user more than
    // that the archiver failed, but it must not call the job a success.
    return kMessageArchiverFailed;
  }
}

std::span<const std::string_view> EngineMessageKeys() {
  static constexpr std::string_view kKeys[] = {
      kMessageInsertVolume,        kMessageDiskFull,           kMessageAccessDenied,
      kMessageWriteProtected,      kMessagePasswordCaption,    kMessageProgressPrefix,
      kMessageArchiverMissing,     kMessageWorkFolderFailed,   kMessageArchiveNotFound,
      kMessageArchiveDamaged,      kMessageArchiveUnsupported, kMessageWrongPassword,
      kMessagePasswordMissing,     kMessagePasswordTooLong,    kMessageVolumeMissing,
      kMessageVolumeMismatch,      kMessageSourceUnreadable,   kMessageChecksumMismatch,
      kMessageUnsafeEntryName,     kMessageNameTooLong,        kMessageArchiveReadWriteFailed,
      kMessageArchiverFailed,      kMessageDriveMissing,       kMessageFolderMissing,
      kMessageFilesNotRestored,    kMessageVolumeFileMissing,  kMessageEntryMethodUnsupported,
      kMessageEntryNameUnreadable,
  };
  return kKeys;
}

std::string FillPlaceholders(std::string_view text, const std::vector<std::string>& values) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto index = static_cast<std::size_t>(text[i + 1] - '1');
      if (index < values.size()) {
        result += values[index];
        ++i;
        continue;
      }
    }
    result += text[i];
  }
  return result;
}

} // namespace corvane::archive
