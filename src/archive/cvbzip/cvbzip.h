#ifndef CORVANE_CVBZIP_H
#define CORVANE_CVBZIP_H

/*
 * cvbzip: the archiver library that writes and reads Corvane's backup archives.
 *
 * The program loads this library at run time and calls it through thirteen C functions.
 * An archive is a ZIP file (zip64, UTF-8 names, deflate, WinZip AES-256 when a password
 * is given), optionally split into volumes. Every path the library takes or reports is a
 * Windows path of the environment in $WINEPREFIX, as zero-terminated UTF-8; entry names
 * are seen with "\" between their folders and stored with "/".
 *
 * The records below keep fixed layouts because the program fills them by offset; the
 * list structures hold pointers and so follow the platform's pointer width.
 */

#include <stddef.h>
#include <stdint.h>

/* Only the thirteen calls are exported from the shared library. */
#define CVBZIP_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#define CVBZIP_STATIC_ASSERT(condition, text) static_assert(condition, text)
#else
#define CVBZIP_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* ------------------------------------------------------------------------------------
 * Result codes. 0 is success; every failure is one of the non-zero codes below.
 * ------------------------------------------------------------------------------------ */

#define SQX_OK 0
/* The host refused to open, create or replace a file or folder. */
#define SQX_ERROR_ACCESS_DENIED 5
/* A volume, a temporary file or an extracted file did not fit on its drive. */
#define SQX_ERROR_DISK_FULL 101
/* The drive of a file to write is mounted read-only. */
#define SQX_ERROR_WRITE_PROTECTED 150
/* The callback answered 0 (abort); whatever was being written has been removed. */
#define SQX_ERROR_ABORTED 2926

/* A null pointer where a record or list was required, or a record whose size field does
   not hold its size. */
#define SQX_ERROR_INVALID_ARGUMENT 3001
/* An option value that this library does not define (a volume size code, say). */
#define SQX_ERROR_INVALID_OPTION 3002
/* A path or name does not fit the record field that would carry it. Names are never cut
   short, since a shortened path would name another file. */
#define SQX_ERROR_NAME_TOO_LONG 3003
/* The archive (its first volume) does not exist. */
#define SQX_ERROR_ARCHIVE_NOT_FOUND 3004
/* The archive is not a ZIP file, is truncated, or its data does not decode. */
#define SQX_ERROR_ARCHIVE_DAMAGED 3005
/* A further volume was still missing after the callback had been asked for it again and
   again (a callback that cancels gives SQX_ERROR_ABORTED instead). */
#define SQX_ERROR_VOLUME_MISSING 3006
/* The volumes found do not belong to one set (another backup's volume, a renamed or
   truncated volume). Such a set is never read as if it were whole. */
#define SQX_ERROR_VOLUME_MISMATCH 3007
/* The password given for an encrypted entry is not the one it was written with. */
#define SQX_ERROR_WRONG_PASSWORD 3008
/* An encrypted entry was to be read and the password request was answered with an empty
   password. */
#define SQX_ERROR_PASSWORD_MISSING 3009
/* A file to add exists but could not be read to its end. */
#define SQX_ERROR_SOURCE_UNREADABLE 3010
/* An entry's data does not match its stored checksum or authentication code. */
#define SQX_ERROR_CRC_MISMATCH 3011
/* A stored or given entry name would leave its destination folder (a ".." name, an
   absolute name, a drive letter or a ":" in a name) or names a device ("CON", "NUL.txt")
   or holds a control character, or a stored entry is no plain file (a symbolic link).
   Such entries are neither written nor extracted; the other entries still are. */
#define SQX_ERROR_UNSAFE_ENTRY_NAME 3012
/* Reading or writing a file failed for a reason other than the ones above. */
#define SQX_ERROR_IO 3013
/* The function exists for completeness and does nothing: archive comments, deleting and
   repairing entries are not offered by this library. */
#define SQX_ERROR_NOT_SUPPORTED 3014
/* The archive uses a feature this library cannot read (an unknown compression method or
   encryption). */
#define SQX_ERROR_UNSUPPORTED_ARCHIVE 3015
/* Anything else: memory exhausted, or a failure inside the library itself. */
#define SQX_ERROR_INTERNAL 3016
/* The drive of the archive or of the folder to extract into is not there: its letter
   names no folder of the host (an unplugged disk whose mount point is empty). Nothing is
   created where the drive would be mounted. */
#define SQX_ERROR_DRIVE_MISSING 3017
/* The folder the archive is to be written into does not exist. The library makes no
   folder for an archive; the program makes it, with the program's own checks. */
#define SQX_ERROR_FOLDER_MISSING 3018

/* ------------------------------------------------------------------------------------
 * Name lists. The caller owns the list structure (zero it or pass it to the Init call);
 * the library owns the entries, which the Done call frees. An entry starts with a
 * pointer to the next entry (null at the end), followed by the zero-terminated name.
 * ------------------------------------------------------------------------------------ */

typedef struct SqxListEntry {
  struct SqxListEntry* next;
  char name[1]; /* the name continues past the end of the structure */
} SqxListEntry;

/* File list: names or masks handed to the add, extract, list and test calls. In a mask
   "*" stands for any run of characters and "?" for one; "*.*" matches every name. Other
   names match entry names without regard to letter case. */
typedef struct SqxFileList {
  intptr_t count;
  SqxListEntry* first;
  SqxListEntry* last;
} SqxFileList;

/* Archive list: the entry names that SqxListFiles reports, in archive order. */
typedef struct SqxArcFileList {
  intptr_t count;
  SqxListEntry* first;
  SqxListEntry* last;
} SqxArcFileList;

/* ------------------------------------------------------------------------------------
 * Add options (3740 bytes). Fill with zeros, then set the fields.
 * ------------------------------------------------------------------------------------ */

/* Compression: 0 stores the data as it is, 1 to 5 deflate from fastest to smallest, with
   3 the usual balance. */
#define SQX_COMPRESSION_STORE 0
#define SQX_COMPRESSION_NORMAL 3
/* Encryption method, used only when a password is set: 1 is WinZip AES-256. */
#define SQX_ENCRYPTION_AES256 1
/* Volume naming: 1 names volume 1 as the archive path itself and volume n >= 2 as the
   archive path followed by "." and n in three digits ("Mail.cvb.002"). */
#define SQX_VOLUME_NAMING_NUMBERED 1

/* Volume size codes. A value of at least SQX_VOLUME_MIN_BYTES is a volume size in bytes
   (1357664 is what fits on a 1.44 MB floppy disk next to a file system); the small codes
   name preset media. Sizes count every byte of a volume file, its 32-byte volume header
   included. */
#define SQX_VOLUME_MIN_BYTES 65536
#define SQX_VOLUME_FLOPPY_BYTES 1357664
#define SQX_VOLUME_ZIP100 9  /* 100,000,000 bytes */
#define SQX_VOLUME_ZIP250 11 /* 250,000,000 bytes */
#define SQX_VOLUME_CD650 12  /* 681,574,400 bytes (650 MiB) */
#define SQX_VOLUME_CD700 13  /* 734,003,200 bytes (700 MiB) */

typedef struct SqxAddOptions {
  int32_t size;        /* 0: 3740 */
  int32_t compression; /* 4: SQX_COMPRESSION_*, normally 3 */
  int32_t reserved1[2];
  int32_t keepTimes; /* 16: 1 stores each file's last-write time, 0 stores the time of adding */
  int32_t reserved2[3];
  int32_t encryption; /* 32: SQX_ENCRYPTION_AES256 (0 means the same) */
  int32_t reserved3;
  char password[544]; /* 40: empty for none */
  /* 584: the caller's work folder. Accepted and unused: temporary files go beside the
     archive, so that renaming them into place never crosses drives. */
  char workFolder[816];
  int32_t multipleVolumes; /* 1400: 1 splits the archive into volumes */
  int32_t volumeNaming;    /* 1404: SQX_VOLUME_NAMING_NUMBERED (0 means the same) */
  int32_t reserved4[2];
  int32_t volumeSize; /* 1416: a volume size code, read only when multipleVolumes is 1 */
  /* 1420: an earlier archive of the same files, or empty. Entries of it that are proven to
     hold a listed file's current bytes (read back, decrypted with this password, inflated
     and compared) are copied instead of being compressed again; the archive written reads
     back exactly as without it. An archive that cannot be used is ignored. */
  char reuseArchive[816];
  char reserved5[1504];
} SqxAddOptions;

/* ------------------------------------------------------------------------------------
 * Extract options (828 bytes). Fill with zeros, then set the fields.
 * ------------------------------------------------------------------------------------ */

typedef struct SqxExtractOptions {
  int32_t size;      /* 0: 828 */
  int32_t overwrite; /* 4: 1; an existing file is always replaced, once the new one is whole */
  /* 8: 1 keeps the folder names stored with an entry below the output folder, 0 drops them */
  int32_t keepFolderNames;
  char reserved[544];
  char outputFolder[272]; /* 556: where extracted entries go, unless the callback says otherwise */
} SqxExtractOptions;

/* ------------------------------------------------------------------------------------
 * Archive information (360 bytes), filled by SqxListFiles when given.
 * ------------------------------------------------------------------------------------ */

typedef struct SqxArchiveInfo {
  int32_t size;         /* 0: set to 360 by the library */
  int32_t entryCount;   /* 4: entries listed */
  int32_t volumeCount;  /* 8: volumes of the archive (1 when not split) */
  int32_t encrypted;    /* 12: 1 when any entry is encrypted */
  int64_t unpackedSize; /* 16: sum of the entries' sizes */
  char reserved[336];
} SqxArchiveInfo;

/* ------------------------------------------------------------------------------------
 * The callback.
 * ------------------------------------------------------------------------------------ */

/* Notifications (offset 572 of the record). */
#define SQX_NOTIFY_PROGRESS 0          /* value: percent of the current file done */
#define SQX_NOTIFY_QUESTION 1          /* not sent by this library; answer 2 */
#define SQX_NOTIFY_VOLUME 2            /* a volume is wanted, see below */
#define SQX_NOTIFY_PASSWORD 3          /* write the password to outputPath */
#define SQX_NOTIFY_NEXT_FILE_ADD 5     /* fileName: source path in, entry name out */
#define SQX_NOTIFY_NEXT_FILE_EXTRACT 6 /* outputPath: proposed path in, real destination out */
/* fileName: an entry that matched the names to extract (or test) and was not extracted
   (or failed its test), with "\" between folders as listed; value: the result code that
   says why; outputPath: what more the library can say, or empty: for
   SQX_ERROR_UNSUPPORTED_ARCHIVE the entry's method ("bzip2, AES encryption"). An entry
   whose directory record is damaged beyond its name has an empty fileName and its
   position in the directory, from 1, as outputPath; such entries are named by the list
   call too, and by every extract or test call, since any name asked for may be theirs.
   Sent once per such entry, from the calling thread; answer 1, or 0 to abort. */
#define SQX_NOTIFY_ENTRY_FAILED 7

/* Volume request kinds (offset 564): a volume to read (which is missing) or to write. */
#define SQX_VOLUME_WRITE 1
#define SQX_VOLUME_READ 2

/* Answers. */
#define SQX_ANSWER_ABORT 0
#define SQX_ANSWER_CONTINUE 1
#define SQX_ANSWER_QUESTION 2

typedef struct SqxCallbackInfo {
  int32_t size;       /* 0: 584 */
  char fileName[272]; /* 4: next file to add: its source path; the callback writes the
                         entry name to store it under ("Mail\Inbox.mbx"); next file to
                         extract: the entry's stored name, so that the callback can tell
                         which of the names it asked for comes now */
  /* 276: next file to extract: the proposed output path, which the callback may replace;
     volume request: the path of the volume wanted; password request: the callback writes
     the password here */
  char outputPath[272];
  /* 548: next file to extract or test: 1 when entrySize holds the entry's size, 0 from a
     library that does not say it */
  int32_t entrySizeGiven;
  /* 552: the entry's size in bytes, its low 32 bits first */
  uint32_t entrySize[2];
  int32_t reserved1;
  int32_t volumeKind; /* 564: SQX_VOLUME_READ or SQX_VOLUME_WRITE */
  int32_t reserved2;
  int32_t notification; /* 572: SQX_NOTIFY_* */
  /* 576: progress: percent of the current file; volume request: bytes the volume will hold
     at most (a volume to write) or 0 (a volume to read) */
  int32_t value;
  int32_t volumeNumber; /* 580: volume request: the volume's number, from 1 */
} SqxCallbackInfo;

/* Called with the user value given to the library call and the record; answers 0 to
   abort, otherwise 1 (2 to SQX_NOTIFY_QUESTION). */
typedef int (*SqxCallback)(void* userValue, SqxCallbackInfo* info);

CVBZIP_STATIC_ASSERT(sizeof(SqxAddOptions) == 3740, "add options are 3740 bytes");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, compression) == 4, "offset 4");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, keepTimes) == 16, "offset 16");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, encryption) == 32, "offset 32");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, password) == 40, "offset 40");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, workFolder) == 584, "offset 584");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, multipleVolumes) == 1400, "offset 1400");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, volumeNaming) == 1404, "offset 1404");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, volumeSize) == 1416, "offset 1416");
CVBZIP_STATIC_ASSERT(offsetof(SqxAddOptions, reuseArchive) == 1420, "offset 1420");
CVBZIP_STATIC_ASSERT(sizeof(SqxExtractOptions) == 828, "extract options are 828 bytes");
CVBZIP_STATIC_ASSERT(offsetof(SqxExtractOptions, overwrite) == 4, "offset 4");
CVBZIP_STATIC_ASSERT(offsetof(SqxExtractOptions, keepFolderNames) == 8, "offset 8");
CVBZIP_STATIC_ASSERT(offsetof(SqxExtractOptions, outputFolder) == 556, "offset 556");
CVBZIP_STATIC_ASSERT(sizeof(SqxArchiveInfo) == 360, "archive information is 360 bytes");
CVBZIP_STATIC_ASSERT(sizeof(SqxCallbackInfo) == 584, "callback record is 584 bytes");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, fileName) == 4, "offset 4");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, outputPath) == 276, "offset 276");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, entrySizeGiven) == 548, "offset 548");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, entrySize) == 552, "offset 552");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, volumeKind) == 564, "offset 564");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, notification) == 572, "offset 572");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, value) == 576, "offset 576");
CVBZIP_STATIC_ASSERT(offsetof(SqxCallbackInfo, volumeNumber) == 580, "offset 580");
CVBZIP_STATIC_ASSERT(offsetof(SqxFileList, first) == sizeof(intptr_t), "second word");
CVBZIP_STATIC_ASSERT(offsetof(SqxArcFileList, first) == sizeof(intptr_t), "second word");

/* ------------------------------------------------------------------------------------
 * The thirteen calls. Pointers to lists and records must not be null unless said.
 * ------------------------------------------------------------------------------------ */

/* Make a list empty (without freeing: use on a new list), and free a list's entries. */
CVBZIP_API int SqxInitFileList(SqxFileList* list);
CVBZIP_API int SqxDoneFileList(SqxFileList* list);
/* Append a name or mask. */
CVBZIP_API int SqxAddFileList(const char* name, SqxFileList* list);
CVBZIP_API int SqxInitArcFileList(SqxArcFileList* list);
CVBZIP_API int SqxDoneArcFileList(SqxArcFileList* list);

/* Not supported: SQX_ERROR_NOT_SUPPORTED. */
CVBZIP_API int SqxAddArchiveComment(const char* archivePath, const char* comment,
                                    SqxCallback callback, void* userValue);
CVBZIP_API int SqxAddFileComments(const char* archivePath, SqxFileList* names, const char* comment,
                                  SqxCallback callback, void* userValue);

/* Writes a new archive at archivePath from the source paths in files, replacing any
   archive there only once the new one is complete. Before each listed file, in list order,
   the callback gets SQX_NOTIFY_NEXT_FILE_ADD with the source path and answers with the
   entry name; a source that does not exist or is a folder is then skipped. */
CVBZIP_API int SqxAddFiles(const char* archivePath, SqxFileList* files, SqxAddOptions* options,
                           SqxCallback callback, void* userValue);

/* Extracts the entries whose names match the list, in archive order, each announced by
   SQX_NOTIFY_NEXT_FILE_EXTRACT. An error in one entry does not stop the others (an abort,
   a full or write-protected disk do); the result is the first error met. */
CVBZIP_API int SqxExtractFiles(const char* archivePath, SqxFileList* names,
                               SqxExtractOptions* options, SqxCallback callback, void* userValue);

/* Reads the matching entries through and checks them, writing nothing. options may be
   null. Each entry is announced by SQX_NOTIFY_NEXT_FILE_EXTRACT with its name and an
   empty outputPath, which is not read back, so that the caller can show what is checked
   and abort. */
CVBZIP_API int SqxTestFiles(const char* archivePath, SqxFileList* names, SqxExtractOptions* options,
                            SqxCallback callback, void* userValue);

/* Not supported: SQX_ERROR_NOT_SUPPORTED. */
CVBZIP_API int SqxDeleteFiles(const char* archivePath, SqxFileList* names, SqxCallback callback,
                              void* userValue);

/* Appends to entries the names of the entries that match masks, in archive order, with
   "\" between folders. Needs no password. info and options may be null. */
CVBZIP_API int SqxListFiles(const char* archivePath, SqxFileList* masks, SqxArcFileList* entries,
                            SqxArchiveInfo* info, SqxExtractOptions* options, SqxCallback callback,
                            void* userValue);

/* Not supported: SQX_ERROR_NOT_SUPPORTED. */
CVBZIP_API int SqxRepairFiles(const char* archivePath, SqxCallback callback, void* userValue);

#ifdef __cplusplus
}
#endif

#undef CVBZIP_STATIC_ASSERT

#endif /* CORVANE_CVBZIP_H */
