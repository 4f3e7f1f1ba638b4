#include "archive/archive_messages.h"

#include <array>

#include "archive/cvbzip/cvbzip.h"

namespace corvane::archive {

std::string_view MessageKeyForResult(int code) {
  switch (code) {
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

std::span<const MessageText> EngineMessageTexts() {
  static constexpr std::array<MessageText, 22> kTexts = {{
      {kMessageWorkFolderFailed, "Cannot create the work folder in the temporary folder!"},
      {kMessageArchiveNotFound, "The backup file does not exist!"},
      {kMessageArchiveDamaged, "The backup file is damaged or incomplete!"},
      {kMessageArchiveUnsupported, "The backup file uses a format this program cannot read!"},
      {kMessageWrongPassword, "Wrong password for this backup file!"},
      {kMessagePasswordMissing, "This backup file is protected by a password, and none was given!"},
      {kMessagePasswordTooLong, "The password is too long!"},
      {kMessageVolumeMissing, "A volume of the backup is missing!"},
      {kMessageVolumeMismatch, "The volumes found do not belong to the same backup!"},
      {kMessageSourceUnreadable, "A file to back up could not be read!"},
      {kMessageChecksumMismatch, "The backup file is damaged: a file in it fails its check!"},
      {kMessageUnsafeEntryName,
       "The backup file holds names that lead outside the restore folder; they were skipped!"},
      {kMessageNameTooLong, "A path or name is too long!"},
      {kMessageArchiveReadWriteFailed, "Reading or writing a file failed!"},
      {kMessageArchiverFailed, "The archiver failed!"},
      {kMessageArchiverMissing, "Cannot load the archiver library!"},
      {kMessageDriveMissing, "The drive is not available! Connect it or select another folder."},
      {kMessageFolderMissing, "The folder for the backup file does not exist!"},
      {kMessageFilesNotRestored, "These files were not restored:"},
      {kMessageVolumeFileMissing, "This volume of the backup is missing:"},
      {kMessageEntryMethodUnsupported,
       "Some files in the backup file use a compression or encryption method this program "
       "cannot read!"},
      {kMessageEntryNameUnreadable, "entry %1 of the backup file, whose name cannot be read"},
  }};
  return kTexts;
}

} // namespace corvane::archive
