// The session's answers to the archiver library's callback: one call per file to add or
// extract, progress within the current file, requests for volumes and for a password.
// The library matches files to the session's rows by position (one call per listed file
// when adding, one per extracted entry when reading), so each call advances the current
// row by one.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "archive/archive_messages.h"
#include "archive/archive_session.h"
#include "archive/record_fields.h"
#include "platform/text.h"

namespace corvane::archive {
namespace {

// A bar holds 0 to 100. The figures can pass 100: a group without bytes (the manifests
// after the last group) counts with the factor 100, and a file may have grown since it
// was named.
int ToPercent(long long value) {
  return static_cast<int>(std::clamp<long long>(value, 0, 100));
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

long long RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded += 1.0;
  if (rounded >= static_cast<double>(std::numeric_limits<long long>::max())) {
    return std::numeric_limits<long long>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<long long>::min())) {
    return std::numeric_limits<long long>::min();
  }
  return static_cast<long long>(rounded);
}

int ArchiveSession::ArchiveCallback(void* userValue, SqxCallbackInfo* info) {
  auto& session = *static_cast<ArchiveSession*>(userValue);
  // Nothing may unwind through the library's C frames. Whatever goes wrong here stops
  // the call, and the session reports it as a failure rather than as a finished job.
  try {
    return session.OnCallback(*info);
  } catch (...) {
    return session.FailFromCallback(kMessageArchiverFailed);
  }
}

void ArchiveSession::ProcessPendingMessages() {
  progress_->ProcessPendingMessages();
}

int ArchiveSession::OnCallback(SqxCallbackInfo& info) {
  // Pending messages first: that is where an Abort button's click is delivered.
  ProcessPendingMessages();
  if (abortRequested_) return SQX_ANSWER_ABORT;
  ProcessPendingMessages();
  switch (info.notification) {
  case SQX_NOTIFY_NEXT_FILE_ADD:
    return NextFileToAdd(info);
  case SQX_NOTIFY_NEXT_FILE_EXTRACT:
    return NextFileToExtract(info);
  case SQX_NOTIFY_PROGRESS:
    return Progress(info);
  case SQX_NOTIFY_VOLUME:
    return VolumeRequest(info);
  case SQX_NOTIFY_PASSWORD:
    return PasswordRequest(info);
  case SQX_NOTIFY_ENTRY_FAILED:
    return EntryFailed(info);
  case SQX_NOTIFY_QUESTION:
    return SQX_ANSWER_QUESTION;
  default:
    return SQX_ANSWER_CONTINUE;
  }
}

int ArchiveSession::NextFileToAdd(SqxCallbackInfo& info) {
  ++currentRow_;
  // A library that announces more files than were named finds no rows for them.
  if (const FileRow* previous = Row(currentRow_ - 1); currentRow_ > 1 && previous != nullptr) {
    bytesDone_ += previous->size;
    groupBytesDone_ += previous->size;
  }
  // One group further at most per file: a group closed without rows is passed on the
  // next file.
  if (currentRow_ > Group(currentGroup_).lastRow) {
    ++currentGroup_;
    groupBytesDone_ = 0;
    const uint64_t groupBytes = Group(currentGroup_).bytes;
    groupFactor_ = groupBytes == 0 ? 100.0 : 100.0 / static_cast<double>(groupBytes);
  }
  const FileRow* row = Row(currentRow_);
  if (row == nullptr) return SQX_ANSWER_CONTINUE;
  // The entry name is the source path relative to the row's base folder, under the
  // row's prefix; without a prefix the entry sits at the archive root.
  const std::string source = FieldText(info.fileName);
  const std::string relative = source.substr(std::min(row->baseFolder.size(), source.size()));
  const std::string entryName = row->prefix.empty() ? relative : row->prefix + "\\" + relative;
  if (!WriteField(info.fileName, entryName)) return FailFromCallback(kMessageNameTooLong);
  ReportFigures(source, 0);
  return SQX_ANSWER_CONTINUE;
}

int ArchiveSession::NextFileToExtract(SqxCallbackInfo& info) {
  ++currentRow_;
  ++restoreFilesDone_;
  // The entry before this one is done; this one counts as the files do, unless it turns
  // out to have no row below.
  if (entryCounted_) restoreBytesDone_ += entryBytes_;
  entryCounted_ = true;
  entryBytes_ = info.entrySizeGiven == 1 ? (static_cast<uint64_t>(info.entrySize[1]) << 32) |
                                               info.entrySize[0]
                                         : 0;
  entrySizesGiven_ = entrySizesGiven_ || info.entrySizeGiven == 1;
  const std::string entryName = FieldText(info.fileName);
  const FileRow* row = RowForEntry(entryName);
  // A library that gives no name comes to the rows in their order.
  announcedEntries_.insert(
      platform::FoldCase(entryName.empty() && row != nullptr ? row->name : entryName));
  if (testingArchive_) {
    ReportFigures(entryName, 0);
    return SQX_ANSWER_CONTINUE;
  }
  if (row == nullptr || row->name.empty() || row->destination.empty()) {
    // An entry without a selection row of its own stays where the library proposes it:
    // below the work folder, under its stored name.
    --currentRow_;
    --restoreFilesDone_;
    entryCounted_ = false;
    return SQX_ANSWER_CONTINUE;
  }
  // The library proposes the work folder, a backslash and the entry's name (with or
  // without its folders); the name goes below the row's destination instead.
  const std::string proposed = FieldText(info.outputPath);
  const std::string name = proposed.substr(std::min(workFolder_.size() + 1, proposed.size()));
  const std::string destination = row->destination + name;
  if (!WriteField(info.outputPath, destination)) {
    // A destination longer than the record is handed back filled to the field's end,
    // without its terminator: the library then fails this entry alone as too long and
    // names it, and the entries after it are still restored.
    std::memcpy(info.outputPath, destination.data(), sizeof info.outputPath);
    return SQX_ANSWER_CONTINUE;
  }
  // A folder that cannot be made shows up as the library's failure to write into it.
  // What a killed restore left in the folder the library removes itself. Thousands of
  // entries share one destination, and making it walks every folder from the drive's root
  // down (a look and a make for each), so a destination made once is not made again in
  // the same extraction; one that failed is tried again for the next entry.
  if (madeDestinations_.find(row->destination) == madeDestinations_.end() &&
      services_.files.CreateFolder(row->destination).ok()) {
    madeDestinations_.insert(row->destination);
  }
  ReportFigures(entryName.empty() ? row->name : entryName, 0);
  return SQX_ANSWER_CONTINUE;
}

// The library extracts in archive order, which need not be the order in which the names
// were selected, and skips names the archive does not hold; counting rows alone would then
// send an entry to another entry's destination. The row that named the entry wins; the
// count serves only when the library gives no name or the row named a mask.
const FileRow* ArchiveSession::RowForEntry(std::string_view entryName) const {
  const FileRow* counted = Row(currentRow_);
  if (entryName.empty() ||
      (counted != nullptr && platform::EqualsNoCase(counted->name, entryName))) {
    return counted;
  }
  for (const FileRow& row : rows_) {
    if (platform::EqualsNoCase(row.name, entryName)) return &row;
  }
  return counted;
}

int ArchiveSession::EntryFailed(const SqxCallbackInfo& info) {
  failedEntries_.push_back({FieldText(info.fileName), info.value, FieldText(info.outputPath)});
  return SQX_ANSWER_CONTINUE;
}

int ArchiveSession::Progress(const SqxCallbackInfo& info) {
  const double percent = info.value;
  const FileRow* row = Row(currentRow_);
  const double rowSize = row != nullptr ? static_cast<double>(row->size) : 0.0;
  const auto currentBytes = static_cast<double>(RoundHalfEven(rowSize * percent / 100.0));
  const int overall = ToPercent(RoundHalfEven(static_cast<double>(bytesDone_) * overallFactor_ +
                                              currentBytes * overallFactor_));
  const int group = ToPercent(RoundHalfEven(static_cast<double>(groupBytesDone_) * groupFactor_ +
                                            currentBytes * groupFactor_));
  const auto fileShare = static_cast<double>(RoundHalfEven(perFileFactor_ * percent / 100.0));
  const int restore =
      ToPercent(RoundHalfEven(static_cast<double>(restoreFilesDone_) * perFileFactor_ + fileShare));
  // A window that cannot take a figure just now must not end the backup.
  try {
    progress_->SetBackupBar(overall);
    progress_->SetWizardOverallBar(overall);
    progress_->SetWizardGroupBar(group);
    progress_->SetRestoreBar(restore);
    if (!progressPrefix_) progressPrefix_ = services_.messages.Text(kMessageProgressPrefix);
    progress_->SetWizardGroupCaption(*progressPrefix_ +
                                     Group(currentGroup_).label);
  } catch (...) {
  }
  // A restore's rows have no sizes; the entry being extracted has, for the figures.
  const double figureBytes =
      restoreFileCount_ > 0
          ? static_cast<double>(RoundHalfEven(static_cast<double>(entryBytes_) * percent / 100.0))
          : currentBytes;
  ReportFigures(currentFile_, static_cast<uint64_t>(figureBytes));
  ProcessPendingMessages();
  return SQX_ANSWER_CONTINUE;
}

void ArchiveSession::ReportFigures(std::string currentFile, uint64_t currentBytes) {
  currentFile_ = std::move(currentFile);
  ProgressFigures figures;
  figures.currentFile = currentFile_;
  // A file that grew since it was named must not show more done than the whole.
  figures.bytesTotal = bytesTotal_;
  figures.bytesDone = std::min(bytesDone_ + currentBytes, bytesTotal_);
  if (restoreFileCount_ > 0) {
    // A restore: the entries extracted before this one are done.
    figures.filesTotal = static_cast<uint64_t>(restoreFileCount_);
    figures.filesDone =
        static_cast<uint64_t>(std::clamp<int64_t>(restoreFilesDone_ - 1, 0, restoreFileCount_));
    if (entrySizesGiven_ && restoreBytesTotal_ > 0) {
      // An entry extracted twice, or one the listing did not count, must not show more
      // done than the whole.
      figures.bytesTotal = restoreBytesTotal_;
      figures.bytesDone = std::min(restoreBytesDone_ + (entryCounted_ ? currentBytes : 0),
                                   restoreBytesTotal_);
    }
  } else {
    figures.filesTotal = rows_.size();
    figures.filesDone = static_cast<uint64_t>(
        std::clamp<int64_t>(currentRow_ - 1, 0, static_cast<int64_t>(rows_.size())));
  }
  // Like the bars: a window that cannot take the figures just now must not end the job.
  try {
    progress_->SetProgressFigures(figures);
  } catch (...) {
  }
}

int ArchiveSession::VolumeRequest(SqxCallbackInfo& info) {
  platform::VolumeRequest request;
  request.volumeNumber = info.volumeNumber;
  request.text =
      services_.messages.Text(kMessageInsertVolume) + " " + std::to_string(info.volumeNumber);
  request.path = FieldText(info.outputPath);
  // Kind 11 asks for a volume to be inserted as well, the way older versions of the
  // library asked for a missing one.
  if (info.volumeKind == SQX_VOLUME_READ || info.volumeKind == 11) {
    request.direction = platform::VolumeDirection::kReading;
    requestedVolume_ = request.path;
    return services_.prompts.AskForVolume(request) ? SQX_ANSWER_CONTINUE : SQX_ANSWER_ABORT;
  }
  // A volume to write: once the user confirms, the drive must have room for a whole
  // volume, or the user is told so and asked again (for another disk).
  request.direction = platform::VolumeDirection::kWriting;
  for (;;) {
    // Cancel stops the backup. Showing the request again instead would never end when the
    // answer comes from a terminal whose input has ended.
    if (!services_.prompts.AskForVolume(request)) return SQX_ANSWER_ABORT;
    const uint64_t needed = info.value > 0 ? static_cast<uint64_t>(info.value) : 0;
    const std::optional<uint64_t> free =
        IsDriveLetter(request.path.empty() ? '\0' : request.path[0]) ? FreeBytes(request.path[0])
                                                                     : std::nullopt;
    if (!free || needed <= *free) return SQX_ANSWER_CONTINUE;
    // With nobody to change the disk, asking again would ask forever.
    if (!services_.prompts.CanAskUser()) return FailFromCallback(kMessageDiskFull);
    services_.prompts.ShowMessage({services_.messages.Text(kMessageDiskFull), std::string(),
                                   platform::MessageButtons::kOk, platform::MessageIcon::kError});
  }
}

std::optional<uint64_t> ArchiveSession::FreeBytes(char drive) const {
  if (services_.freeBytes) return services_.freeBytes(drive);
  const platform::Result<uint64_t> free = services_.files.FreeBytes(drive);
  if (!free) return std::nullopt;
  return *free;
}

int ArchiveSession::PasswordRequest(SqxCallbackInfo& info) {
  if (backupPassword_.empty()) {
    const std::optional<std::string> typed = services_.prompts.AskPassword(
        {services_.messages.Text(kMessagePasswordCaption), services_.passwordLabel});
    if (typed) backupPassword_ = *typed;
  }
  passwordRequested_ = true;
  // An empty answer when the user gave none: the library then reports the missing
  // password, which the session turns into an error with its text.
  if (!WriteField(info.outputPath, backupPassword_))
    return FailFromCallback(kMessagePasswordTooLong);
  return SQX_ANSWER_CONTINUE;
}

} // namespace corvane::archive
