#include "archive/archive_session.h"

#include <algorithm>
#include <functional>
#include <map>

#include "archive/archive_messages.h"
#include "archive/record_fields.h"
#include "platform/text.h"

namespace corvane::archive {
namespace {

// The library's volume size code for each medium the user can choose.
int32_t VolumeSizeCode(int32_t volumes) {
  switch (volumes) {
  case 0:
    return SQX_VOLUME_FLOPPY_BYTES;
  case 1:
    return SQX_VOLUME_ZIP100;
  case 2:
    return SQX_VOLUME_ZIP250;
  case 3:
    return SQX_VOLUME_CD650;
  case 4:
    return SQX_VOLUME_CD700;
  default:
    return 0;
  }
}

// The largest password an extraction can be given: the callback record's field. A
// longer one would make archives that the program itself could not open again.
constexpr std::size_t kMaximumPasswordBytes = sizeof(SqxCallbackInfo::outputPath) - 1;

// The sum of the sizes of the entries a listing named; nothing for a library that gives none.
uint64_t ListedBytes(const SqxArchiveInfo& info) {
  return info.unpackedSize > 0 ? static_cast<uint64_t>(info.unpackedSize) : 0;
}

} // namespace

ArchiveSession::ArchiveSession(ArchiverCalls archiver, std::string workFolder,
                               ArchiveSessionServices services)
    : calls_(archiver), services_(std::move(services)), workFolder_(std::move(workFolder)) {
  // A listing may come before any reading cycle has been begun, and always goes with
  // valid options.
  extractFailureKey_ = FillExtractOptions(false);
}

ArchiveSession::~ArchiveSession() = default;

void ArchiveSession::SetWorkFolder(std::string workFolder) {
  workFolder_ = std::move(workFolder);
  extractFailureKey_ = FillExtractOptions(extractOptions_.keepFolderNames != 0);
}

void ArchiveSession::SetProgress(ArchiveProgress* progress) {
  progress_ = progress != nullptr ? progress : &noProgress_;
}

// ---- Building --------------------------------------------------------------------------

void ArchiveSession::ResetCycle() {
  rows_.clear();
  currentRow_ = 0;
  currentGroup_ = 0;
  bytesDone_ = 0;
  groupBytesDone_ = 0;
  fileList_.reset();
  fileList_.emplace(calls_);
}

void ArchiveSession::BeginAdd() {
  ResetCycle();
  groups_.clear();
  // The figures of a backup count its rows, not the entries of an earlier restore.
  restoreFileCount_ = 0;
  addFailureKey_ = FillAddOptions();
}

std::string_view ArchiveSession::FillAddOptions() {
  const VolumeSettings volumes = services_.volumeSettings.CurrentVolumeSettings();
  addOptions_ = SqxAddOptions{};
  addOptions_.size = sizeof(SqxAddOptions);
  addOptions_.compression = SQX_COMPRESSION_NORMAL;
  addOptions_.keepTimes = 1;
  addOptions_.encryption = SQX_ENCRYPTION_AES256;
  addOptions_.multipleVolumes = volumes.MultipleVolumes ? 1 : 0;
  addOptions_.volumeNaming = SQX_VOLUME_NAMING_NUMBERED;
  // Set whether or not volumes are on; the library reads it only when they are.
  addOptions_.volumeSize = VolumeSizeCode(volumes.Volumes);
  if (backupPassword_.size() > kMaximumPasswordBytes ||
      !WriteField(addOptions_.password, backupPassword_)) {
    return kMessagePasswordTooLong;
  }
  if (!WriteField(addOptions_.workFolder, workFolder_)) return kMessageNameTooLong;
  // The earlier archive is a hint: a path too long for its field gives a full backup.
  if (!WriteField(addOptions_.reuseArchive, reuseArchive_)) addOptions_.reuseArchive[0] = '\0';
  return {};
}

void ArchiveSession::AddRow(std::string_view source, std::string_view prefix,
                            std::string_view baseFolder, uint64_t size) {
  rows_.push_back(FileRow{std::string(source), std::string(prefix), std::string(baseFolder),
                          std::string(), size});
}

void ArchiveSession::AddFile(std::string_view source, std::string_view prefix,
                             std::string_view baseFolder) {
  // A file that is not there now is still named: the library skips it when it comes to
  // it, and the rows keep their positions for the callback.
  const platform::Result<platform::FileInfo> info = services_.files.GetInfo(source);
  AddRow(source, prefix, baseFolder, info ? info->size : 0);
}

void ArchiveSession::AddFolderFiles(std::string_view folder, std::string_view prefix,
                                    std::string_view baseFolder, std::string_view extension) {
  const std::string pattern = std::string(folder) + "\\*." + std::string(extension);
  const auto entries = services_.files.List(pattern);
  if (!entries) return;
  for (const platform::FileInfo& entry : *entries) {
    if (entry.name == "." || entry.name == "..") continue;
    // The listing's size is what a search of the path itself would report.
    AddRow(std::string(folder) + "\\" + entry.name, prefix, baseFolder, entry.size);
  }
}

void ArchiveSession::CloseGroup(BackupSelection& selection, std::string_view label) {
  const auto fileCount = static_cast<int64_t>(rows_.size());
  ++selection.GroupCount;
  if (selection.GroupCount >= 1) {
    const auto number = static_cast<std::size_t>(selection.GroupCount);
    if (groups_.size() < number) groups_.resize(number);
    groups_[number - 1] = ProgressGroup{SumFileSizes(selection.GroupStart + 1, fileCount),
                                        fileCount, std::string(label)};
  }
  selection.GroupStart = static_cast<int32_t>(fileCount);
}

void ArchiveSession::CommitAdd(std::string_view archivePath) {
  abortedByUser_ = false;
  const uint64_t total = SumFileSizes(1, static_cast<int64_t>(rows_.size()));
  overallFactor_ = total == 0 ? 100.0 : 100.0 / static_cast<double>(total);
  bytesTotal_ = total;
  const std::string path(archivePath);
  // The library makes no folder for an archive. The platform makes it, with the drive's
  // checks: nothing is made where an unplugged disk would be mounted, and the library
  // then names the missing drive or folder.
  if (const size_t split = path.rfind('\\'); split != std::string::npos && split > 0) {
    const std::string folder = path.substr(0, split);
    if (!services_.files.FolderExists(folder))
      static_cast<void>(services_.files.CreateFolder(folder));
  }
  RunOverRows(addFailureKey_, [&](SqxFileList* list) {
    return calls_.AddFiles(path.c_str(), list, &addOptions_, &ArchiveCallback, this);
  });
}

// Hands every row's name to the library call and records its result. A call without its
// begin step, or after a row failed to fit the library's records, is a fault of its own
// and must never look like a finished backup or restore.
template <class LibraryCall>
std::optional<int> ArchiveSession::RunOverRows(std::string_view failureKey, LibraryCall call) {
  if (!fileList_) {
    HandleResult(SQX_ERROR_INVALID_ARGUMENT);
    return std::nullopt;
  }
  if (!failureKey.empty()) {
    lastErrorText_.clear();
    RecordError(failureKey);
    return std::nullopt;
  }
  for (const FileRow& row : rows_)
    fileList_->Add(row.name);
  StartCall();
  const int code = call(fileList_->get());
  HandleResult(code);
  return code;
}

void ArchiveSession::EndAdd() {
  fileList_.reset();
}

// ---- Reading ---------------------------------------------------------------------------

std::string_view ArchiveSession::FillExtractOptions(bool keepFolderNames) {
  extractOptions_ = SqxExtractOptions{};
  extractOptions_.size = sizeof(SqxExtractOptions);
  extractOptions_.overwrite = 1;
  extractOptions_.keepFolderNames = keepFolderNames ? 1 : 0;
  if (!WriteField(extractOptions_.outputFolder, workFolder_)) return kMessageNameTooLong;
  return {};
}

void ArchiveSession::BeginReading(bool keepFolderNames) {
  // What is read has no byte total; the figures count entries.
  bytesTotal_ = 0;
  ResetCycle();
  extractFailureKey_ = FillExtractOptions(keepFolderNames);
}

void ArchiveSession::BeginExtract() {
  BeginReading(false);
}

void ArchiveSession::BeginExtractWithPaths() {
  BeginReading(true);
}

void ArchiveSession::SelectFile(std::string_view name, std::string_view destination) {
  rows_.push_back(FileRow{std::string(name), {}, {}, std::string(destination), 0});
}

void ArchiveSession::SelectListed(std::string_view name, std::string_view destination) {
  rows_.push_back(FileRow{std::string(name), {}, {}, std::string(destination), 0, true});
}

void ArchiveSession::SelectTree(std::string_view prefix, std::string_view destination) {
  const std::string folded = platform::FoldCase(prefix) + "\\";
  for (std::size_t i = 0; i < archiveListing_.size(); ++i) {
    if (foldedListing_[i].starts_with(folded)) SelectListed(archiveListing_[i], destination);
  }
}

void ArchiveSession::SelectTrees(const std::vector<TreeSelection>& trees) {
  // A listing of 100,000 entries and a tree of hundreds of folders would make testing
  // every prefix against every entry slow; an entry is instead looked up by each of its
  // leading folder paths, of which it has only a few.
  std::map<std::string, std::size_t, std::less<>> treeByPrefix;
  for (std::size_t i = 0; i < trees.size(); ++i)
    treeByPrefix.emplace(platform::FoldCase(trees[i].prefix), i);
  for (std::size_t i = 0; i < archiveListing_.size(); ++i) {
    const std::string_view folded = foldedListing_[i];
    std::size_t chosen = trees.size();
    for (std::size_t end = folded.find('\\'); end != std::string_view::npos;
         end = folded.find('\\', end + 1)) {
      const auto found = treeByPrefix.find(folded.substr(0, end));
      if (found != treeByPrefix.end()) chosen = std::min(chosen, found->second);
    }
    if (chosen < trees.size()) SelectListed(archiveListing_[i], trees[chosen].destination);
  }
}

void ArchiveSession::ListArchive(std::string_view archivePath) {
  LibraryFileList masks(calls_);
  masks.Add("*.*");
  LibraryArchiveList entries(calls_);
  SqxArchiveInfo info{};
  SqxExtractOptions options = extractOptions_;
  int code = SQX_ERROR_NAME_TOO_LONG;
  failedEntries_.clear();
  if (extractFailureKey_.empty()) {
    StartCall();
    const std::string path(archivePath);
    code = calls_.ListFiles(path.c_str(), masks.get(), entries.get(), &info, &options,
                            &ArchiveCallback, this);
  }
  archiveListing_ = entries.Names();
  listedBytes_ = ListedBytes(info);
  foldedListing_.clear();
  foldedListing_.reserve(archiveListing_.size());
  for (const std::string& name : archiveListing_)
    foldedListing_.push_back(platform::FoldCase(name));
  // A listing that fails says so like any other call: a restore must not go on as if
  // the archive were empty.
  HandleResult(code);
  // Records of the directory that could not be read are named, as a restore names what
  // it did not write: none of them can be restored.
  ReportFailedEntries(code, false);
}

void ArchiveSession::ExtractSelected(std::string_view archivePath) {
  abortedByUser_ = false;
  announcedEntries_.clear();
  // Each extraction makes its destinations anew: a folder removed since the last one
  // must come back.
  madeDestinations_.clear();
  const std::string path(archivePath);
  const std::optional<int> code = RunOverRows(extractFailureKey_, [&](SqxFileList* list) {
    return calls_.ExtractFiles(path.c_str(), list, &extractOptions_, &ArchiveCallback, this);
  });
  if (code) AccountForEntries(*code);
}

std::vector<DamagedEntry> ArchiveSession::TestArchive(std::string_view archivePath) {
  abortedByUser_ = false;
  ResetCycle();
  fileList_.reset();
  const std::string path(archivePath);
  // A volume that is not there, and that nobody supplies when asked for it, is what a
  // test is to find: the archive is incomplete, which is no abort by the user.
  const auto volumeMissing = [this](int code) {
    return code == SQX_ERROR_ABORTED && callbackFailureKey_.empty() && !abortRequested_ &&
           !requestedVolume_.empty();
  };
  // The listing counts the entries, so that the figures say how many are left; it finds
  // the volumes too, and one that is missing ends the test before it would be asked for
  // again. Records it cannot read are named by the test itself.
  {
    LibraryFileList masks(calls_);
    masks.Add("*.*");
    LibraryArchiveList entries(calls_);
    SqxArchiveInfo info{};
    SqxExtractOptions options = extractOptions_;
    StartCall();
    int listed = calls_.ListFiles(path.c_str(), masks.get(), entries.get(), &info, &options,
                                  &ArchiveCallback, this);
    if (volumeMissing(listed)) listed = SQX_ERROR_VOLUME_MISSING;
    if (listed == SQX_ERROR_ABORTED || listed == SQX_ERROR_VOLUME_MISSING ||
        listed == SQX_ERROR_VOLUME_MISMATCH || listed == SQX_ERROR_ARCHIVE_NOT_FOUND) {
      HandleResult(listed);
      return {};
    }
    listedBytes_ = ListedBytes(info);
    SetRestoreFileCount(info.entryCount);
  }
  LibraryFileList everything(calls_);
  everything.Add("*.*");
  StartCall();
  testingArchive_ = true;
  int code = calls_.TestFiles(path.c_str(), everything.get(), nullptr, &ArchiveCallback, this);
  testingArchive_ = false;
  if (volumeMissing(code)) code = SQX_ERROR_VOLUME_MISSING;
  HandleResult(code);
  std::vector<DamagedEntry> damaged;
  std::set<std::string, std::less<>> named;
  for (DamagedEntry& entry : failedEntries_) {
    const std::string key =
        entry.name.empty() ? "#" + entry.detail : platform::FoldCase(entry.name);
    if (named.insert(key).second) damaged.push_back(std::move(entry));
  }
  failedEntries_.clear();
  return damaged;
}

void ArchiveSession::AccountForEntries(int code) {
  ReportFailedEntries(code, true);
}

void ArchiveSession::ReportFailedEntries(int code, bool countRows) {
  // An abort leaves the rest unwritten on purpose; the user knows.
  if (code == SQX_ERROR_ABORTED) return;
  // The names by the reason they failed for, the reasons in the order they came up.
  std::vector<std::pair<int, std::vector<std::string>>> groups;
  const auto add = [&](int reason, std::string shown) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [reason](const auto& entry) { return entry.first == reason; });
    if (group == groups.end()) group = groups.insert(groups.end(), {reason, {}});
    group->second.push_back(std::move(shown));
  };
  std::set<std::string, std::less<>> named;
  for (const FailedEntry& failed : failedEntries_) {
    if (failed.name.empty()) {
      // A directory record damaged beyond its name: its place in the directory is all
      // that names it.
      if (named.insert("#" + failed.detail).second) {
        add(failed.code, FillPlaceholders(services_.messages.Text(kMessageEntryNameUnreadable),
                                          {failed.detail}));
      }
      continue;
    }
    if (!named.insert(platform::FoldCase(failed.name)).second) continue;
    add(failed.code,
        failed.detail.empty() ? failed.name : failed.name + " (" + failed.detail + ")");
  }
  if (countRows) {
    for (const FileRow& row : rows_) {
      if (!row.listed) continue;
      std::string folded = platform::FoldCase(row.name);
      if (announcedEntries_.count(folded) != 0 || !named.insert(std::move(folded)).second) continue;
      // A name that does not fit the callback's record never reaches the program, whatever
      // else the call met.
      add(row.name.size() >= sizeof(SqxCallbackInfo::fileName) ? SQX_ERROR_NAME_TOO_LONG : code,
          row.name);
    }
  }
  if (groups.empty()) return;
  // A long list would make the error box taller than the screen; the first names say
  // where to look, and the rest are counted.
  constexpr std::size_t kNamesShown = 10;
  // The call's own reason comes first when no group of names says it.
  std::string text;
  const bool resultNamed = std::any_of(groups.begin(), groups.end(),
                                       [code](const auto& group) { return group.first == code; });
  if (code != SQX_OK && !resultNamed) text = lastErrorText_;
  for (const auto& [reason, names] : groups) {
    std::string line(reason == SQX_OK ? std::string() : ReasonText(reason));
    if (!line.empty()) line += " ";
    line += services_.messages.Text(kMessageFilesNotRestored) + " ";
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i)
      line += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kNamesShown) line += ", ... (" + std::to_string(names.size()) + ")";
    if (!text.empty()) text += "\n";
    text += line;
  }
  lastErrorText_ = std::move(text);
  errorOccurred_ = true;
}

std::string ArchiveSession::ReasonText(int code) const {
  // The archive's general reason reads oddly beside files named one by one with their
  // methods; those have a text of their own.
  if (code == SQX_ERROR_UNSUPPORTED_ARCHIVE) {
    return services_.messages.Text(kMessageEntryMethodUnsupported);
  }
  const std::string_view key = MessageKeyForResult(code);
  return key.empty() ? std::string() : services_.messages.Text(key);
}

void ArchiveSession::EndExtract() {
  fileList_.reset();
}

void ArchiveSession::SetRestoreFileCount(int64_t count) {
  restoreFilesDone_ = 0;
  restoreFileCount_ = count;
  bytesTotal_ = 0;
  restoreBytesTotal_ = listedBytes_;
  restoreBytesDone_ = 0;
  entryBytes_ = 0;
  entryCounted_ = false;
  entrySizesGiven_ = false;
  perFileFactor_ = count == 0 ? 100.0 : 100.0 / static_cast<double>(count);
}

uint64_t ArchiveSession::SumFileSizes(int64_t first, int64_t last) const {
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, static_cast<int64_t>(rows_.size()));
  uint64_t sum = 0;
  for (int64_t row = first; row <= last; ++row)
    sum += rows_[static_cast<std::size_t>(row - 1)].size;
  return sum;
}

const FileRow* ArchiveSession::Row(int64_t row) const {
  if (row < 1 || row > static_cast<int64_t>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(row - 1)];
}

const ProgressGroup& ArchiveSession::Group(int64_t group) const {
  // A group that was never closed (the rows after the last one, the manifests) has no
  // bytes and no label.
  if (group < 1 || group > static_cast<int64_t>(groups_.size())) return noGroup_;
  return groups_[static_cast<std::size_t>(group - 1)];
}

// ---- Results ---------------------------------------------------------------------------

void ArchiveSession::RecordError(std::string_view messageKey) {
  lastErrorText_ = services_.messages.Text(messageKey);
  errorOccurred_ = true;
}

int ArchiveSession::FailFromCallback(std::string_view messageKey) {
  callbackFailureKey_ = messageKey;
  return SQX_ANSWER_ABORT;
}

void ArchiveSession::HandleResult(int code) {
  if (code == SQX_OK) return;
  lastErrorText_.clear();
  if (code == SQX_ERROR_ABORTED) {
    // The callback answers "abort" for the user, and also when the program itself cannot
    // go on (a name too long for the record, a volume that fits on no drive with nobody
    // to ask); only the first is the user's abort.
    if (callbackFailureKey_.empty()) {
      abortedByUser_ = true;
    } else {
      RecordError(callbackFailureKey_);
    }
    return;
  }
  RecordError(MessageKeyForResult(code));
  // The volume asked for last is the one that did not turn up.
  if (code == SQX_ERROR_VOLUME_MISSING && !requestedVolume_.empty()) {
    const std::size_t split = requestedVolume_.find_last_of("\\/");
    lastErrorText_ = services_.messages.Text(kMessageVolumeFileMissing) + " " +
                     requestedVolume_.substr(split == std::string::npos ? 0 : split + 1);
  }
}

} // namespace corvane::archive
