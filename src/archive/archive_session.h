#pragma once

// The archive session: the program's one wrapper over the archiver library. Client
// adapters name files under archive prefixes and commit them as one archive, list an
// archive, and extract chosen entries into chosen folders. The library calls back once
// per file; the session then turns source paths into entry names and proposed output
// paths into destinations, drives the progress bars, asks for volumes and passwords, and
// turns the library's result into the error state that the jobs report.
//
// One session exists per process, owned by whoever starts the engine and passed to the
// code that needs it; one archive operation runs at a time. A building cycle is BeginAdd,
// any AddFile, AddFolderFiles and CloseGroup, CommitAdd, EndAdd; a reading cycle is
// BeginExtract or BeginExtractWithPaths, any SelectFile and SelectTree, ExtractSelected,
// EndExtract. The work folder, the password and the flags outlive the cycles.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiver_binding.h"
#include "archive/backup_selection.h"
#include "archive/library_lists.h"
#include "archive/message_source.h"
#include "archive/progress.h"
#include "archive/volume_settings.h"
#include "platform/file_system.h"
#include "platform/prompts.h"

namespace corvane::archive {

// An entry that a test of an archive found damaged: its name as listed (empty for a
// directory record damaged beyond its name), the library's result code for it, and what
// more the library said (for a nameless record, its position in the directory).
struct DamagedEntry {
  std::string name;
  int code = 0;
  std::string detail;
};

// One row of the FileList: a file to add, or an entry to extract.
struct FileRow {
  std::string name;        // adding: the source path; extracting: the entry name
  std::string prefix;      // adding: the archive prefix, empty for the archive root
  std::string baseFolder;  // adding: the folder, ending with "\", the name is relative to
  std::string destination; // extracting: the folder the entry goes to
  uint64_t size = 0;       // adding: the file's size when it was named
  // extracting: selected from a listing of the archive, so the archive holds it and a
  // restore that does not write it has failed. A name selected by hand may be optional.
  bool listed = false;
};

// The entries of the last listing below an archive prefix, and the folder they go to.
struct TreeSelection {
  std::string prefix;
  std::string destination;
};

// One item of a backup, for the wizard's group bar: its bytes, the last FileList row it
// holds (rows counted from 1) and the caption shown while it is stored.
struct ProgressGroup {
  uint64_t bytes = 0;
  int64_t lastRow = 0;
  std::string label;
};

// What the session reaches the rest of the program through. Everything referred to must
// outlive the session.
struct ArchiveSessionServices {
  const platform::FileSystem& files;
  platform::Prompts& prompts;
  const MessageSource& messages;
  const VolumeSettingsSource& volumeSettings;
  // The label of the password prompt, from the captions of the current language.
  std::string passwordLabel = {};
  // The bytes the user may still write on a drive (by letter), nothing when unknown;
  // when unset, the file system's figure. Tests give drives of any size through it.
  std::function<std::optional<uint64_t>(char drive)> freeBytes = {};
};

class ArchiveSession {
public:
  // archiver: the library's calls (the bound library, or a table of test functions);
  // they must stay valid while the session lives. workFolder: a Windows path without a
  // trailing backslash.
  ArchiveSession(ArchiverCalls archiver, std::string workFolder, ArchiveSessionServices services);
  // The library holds the session's address during a call, so it stays where it is.
  ArchiveSession(const ArchiveSession&) = delete;
  ArchiveSession& operator=(const ArchiveSession&) = delete;
  ~ArchiveSession();

  // Where progress is shown; nullptr shows it nowhere. The window that opens a progress
  // dialog sets itself here and takes itself away when it closes.
  void SetProgress(ArchiveProgress* progress);

  // ---- Building an archive ----

  // Starts a new archive: no rows, no groups, the add options filled from the password,
  // the work folder and the volume settings as they are now.
  void BeginAdd();
  // Names a file to store under prefix, its entry name taken relative to baseFolder
  // (which ends with a backslash). The file need not exist; its size is 0 then.
  void AddFile(std::string_view source, std::string_view prefix, std::string_view baseFolder);
  // AddFile for every entry of folder that matches "*." followed by extension, folders
  // included, in listing order. Nothing below the folder is named.
  void AddFolderFiles(std::string_view folder, std::string_view prefix, std::string_view baseFolder,
                      std::string_view extension);
  // Ends a progress group with the rows named since the last one, counted in selection.
  void CloseGroup(BackupSelection& selection, std::string_view label);
  // Writes the archive from the rows. The library replaces an existing archive only
  // once the new one is complete, so a failed or aborted backup leaves the older one.
  void CommitAdd(std::string_view archivePath);
  void EndAdd();

  // ---- Reading an archive ----

  // Starts a reading cycle; entries lose the folder names stored with them, or keep them
  // below their destination.
  void BeginExtract();
  void BeginExtractWithPaths();
  // Selects an entry by name (letter case does not matter) for a destination folder.
  void SelectFile(std::string_view name, std::string_view destination);
  // Selects every entry of the last listing below prefix, in listing order.
  void SelectTree(std::string_view prefix, std::string_view destination);
  // Selects the entries of several trees in one pass over the last listing, in listing
  // order (which is the order the library extracts in), each for its tree's destination.
  // An entry below more than one prefix goes with the first of those trees.
  void SelectTrees(const std::vector<TreeSelection>& trees);
  // Fills ArchiveListing with the archive's entry names, in archive order. The
  // selection is left as it is.
  void ListArchive(std::string_view archivePath);
  void ExtractSelected(std::string_view archivePath);
  void EndExtract();
  // Reads every entry of the archive and of its volumes through and checks it (checksums,
  // authentication codes), writing nothing; an encrypted archive asks for its password as
  // an extraction does. Answers the entries found damaged, each once, in the order the
  // library named them. A failure of the whole call (a missing volume, an unreadable
  // directory, a wrong password) sets the error flag and text as any call does.
  std::vector<DamagedEntry> TestArchive(std::string_view archivePath);
  // Starts the restore bar over for an archive of count entries.
  void SetRestoreFileCount(int64_t count);

  // The sum of the sizes of rows first to last (counted from 1), 0 when last < first.
  uint64_t SumFileSizes(int64_t first, int64_t last) const;

  // ---- State ----

  const std::string& WorkFolder() const { return workFolder_; }
  // A client may keep its exports in a folder of its own for one run. A listing made
  // before the next begin already goes to the new folder.
  void SetWorkFolder(std::string workFolder);

  const std::vector<FileRow>& FileList() const { return rows_; }
  const std::vector<std::string>& ArchiveListing() const { return archiveListing_; }
  // Groups by number; group k is ProgressGroups()[k - 1].
  const std::vector<ProgressGroup>& ProgressGroups() const { return groups_; }

  int64_t RestoreFilesDone() const { return restoreFilesDone_; }
  void SetRestoreFilesDone(int64_t done) { restoreFilesDone_ = done; }

  // The earlier archive the next backups may copy unchanged entries from (a Windows path),
  // or empty for a full backup. Read when a building cycle begins.
  const std::string& ReuseArchive() const { return reuseArchive_; }
  void SetReuseArchive(std::string path) { reuseArchive_ = std::move(path); }

  const std::string& BackupPassword() const { return backupPassword_; }
  void SetBackupPassword(std::string password) { backupPassword_ = std::move(password); }
  bool PasswordRequested() const { return passwordRequested_; }
  void SetPasswordRequested(bool requested) { passwordRequested_ = requested; }

  // The last add, list or extraction failed; the flag collects every failure of a job
  // until the job's dialog clears it.
  bool ErrorOccurred() const { return errorOccurred_; }
  void SetErrorOccurred(bool occurred) { errorOccurred_ = occurred; }
  const std::string& LastErrorText() const { return lastErrorText_; }
  // An adapter's own failure that the job shows as the session's error text.
  void SetLastErrorText(std::string text) { lastErrorText_ = std::move(text); }
  // Records a failure the program found itself (an archive's manifest that points out of
  // the destination) by its message key, as the library's failures are recorded.
  void RecordError(std::string_view messageKey);
  // The last add or extraction ended because the user asked to abort.
  bool AbortedByUser() const { return abortedByUser_; }
  void SetAbortedByUser(bool aborted) { abortedByUser_ = aborted; }
  // Set by the Abort buttons; the next callback then answers "abort".
  bool AbortRequested() const { return abortRequested_; }
  void SetAbortRequested(bool requested) { abortRequested_ = requested; }

private:
  static int ArchiveCallback(void* userValue, SqxCallbackInfo* info);
  int OnCallback(SqxCallbackInfo& info);
  int NextFileToAdd(SqxCallbackInfo& info);
  int NextFileToExtract(SqxCallbackInfo& info);
  int Progress(const SqxCallbackInfo& info);
  int VolumeRequest(SqxCallbackInfo& info);
  int PasswordRequest(SqxCallbackInfo& info);
  int EntryFailed(const SqxCallbackInfo& info);
  void ProcessPendingMessages();
  // Hands the figures of the file in work to the window, with currentBytes of it done.
  void ReportFigures(std::string currentFile, uint64_t currentBytes);
  // After an extraction: names, in the error text, every entry it was to write and did
  // not (the library named it as failed, or never came to an entry the listing holds).
  void AccountForEntries(int code);
  // Puts the entries the library named as failed (and, with rows, the listed rows it
  // never came to) into the error text, each under the reason it failed for. code is the
  // call's result.
  void ReportFailedEntries(int code, bool countRows);
  // The words for the reason a named entry failed for.
  std::string ReasonText(int code) const;

  // Selects an entry of the last listing, which the archive holds.
  void SelectListed(std::string_view name, std::string_view destination);
  void AddRow(std::string_view source, std::string_view prefix, std::string_view baseFolder,
              uint64_t size);
  void ResetCycle();
  void BeginReading(bool keepFolderNames);
  std::string_view FillAddOptions();
  std::string_view FillExtractOptions(bool keepFolderNames);
  const FileRow* Row(int64_t row) const;
  const FileRow* RowForEntry(std::string_view entryName) const;
  const ProgressGroup& Group(int64_t group) const;
  std::optional<uint64_t> FreeBytes(char drive) const;

  // Starts a library call: the callback has not failed yet, and has been asked for no
  // volume and told of no failed entry.
  void StartCall() {
    callbackFailureKey_ = {};
    requestedVolume_.clear();
    failedEntries_.clear();
    progressPrefix_.reset();
  }
  // The callback stops the library call for a reason of the program's own.
  int FailFromCallback(std::string_view messageKey);
  void HandleResult(int code);
  // The library call's result, nothing when it was not called.
  template <class LibraryCall>
  std::optional<int> RunOverRows(std::string_view failureKey, LibraryCall call);

  ArchiverCalls calls_;
  ArchiveSessionServices services_;
  ArchiveProgress noProgress_;
  ArchiveProgress* progress_ = &noProgress_;

  std::string workFolder_;
  std::vector<FileRow> rows_;
  std::vector<std::string> archiveListing_;
  // The listing's names case-folded once, since restores select from it folder by folder.
  std::vector<std::string> foldedListing_;
  std::vector<ProgressGroup> groups_;
  // What a group that was never closed counts as.
  const ProgressGroup noGroup_{};
  int64_t currentRow_ = 0;
  int64_t currentGroup_ = 0;
  uint64_t bytesDone_ = 0;
  uint64_t groupBytesDone_ = 0;
  double overallFactor_ = 0;
  double groupFactor_ = 0;
  double perFileFactor_ = 0;
  int64_t restoreFilesDone_ = 0;
  // What the figures beside the bars count against: the bytes of all rows of the archive
  // being written, the entries of the archive being restored.
  uint64_t bytesTotal_ = 0;
  int64_t restoreFileCount_ = 0;
  // A restore's bytes, across its extractions: the sum of the sizes of the entries the
  // last listing named, and of those extracted before the current one, whose size the
  // library gave. The figures count bytes once the library gives sizes, files before.
  uint64_t listedBytes_ = 0;
  uint64_t restoreBytesTotal_ = 0;
  uint64_t restoreBytesDone_ = 0;
  uint64_t entryBytes_ = 0;
  bool entryCounted_ = false;
  bool entrySizesGiven_ = false;
  // The file the figures name, kept for the progress steps within it.
  std::string currentFile_;

  std::string backupPassword_;
  std::string reuseArchive_;
  bool passwordRequested_ = false;
  bool errorOccurred_ = false;
  std::string lastErrorText_;
  bool abortedByUser_ = false;
  bool abortRequested_ = false;
  // A test of the archive is running: the entries it announces have no rows, and are
  // counted and shown all the same.
  bool testingArchive_ = false;

  std::optional<LibraryFileList> fileList_;
  SqxAddOptions addOptions_{};
  SqxExtractOptions extractOptions_{};
  // Why the options of the current cycle could not be filled (a text too long for its
  // field); the cycle then fails without calling the library.
  std::string_view addFailureKey_;
  std::string_view extractFailureKey_;
  // Why the callback stopped the running call, empty when it did not (or the user did).
  std::string_view callbackFailureKey_;
  // The entries the running extraction announced, by folded name, and those it named as
  // failed, in order, with the result code and the library's detail.
  using FailedEntry = DamagedEntry;
  std::set<std::string, std::less<>> announcedEntries_;
  // The destination folders the running extraction has made (or found) already.
  std::set<std::string, std::less<>> madeDestinations_;
  // The caption's opening words, read from the language once per library call: the
  // progress callback comes at least once for every file, and each read of a message
  // looks at the language file again.
  std::optional<std::string> progressPrefix_;
  std::vector<FailedEntry> failedEntries_;
  // The volume the running call last asked for, which is the missing one when the call
  // ends for want of a volume.
  std::string requestedVolume_;
};

} // namespace corvane::archive
