#include "library_archiver.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace corvane::bench {
namespace {

// A file list that frees its entries through the library that made them.
class FileList {
public:
  explicit FileList(const archive::Archiver& archiver) : archiver_(archiver) {
    archiver_->InitFileList(&list_);
  }
  // A copy would free the same entries a second time.
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;
  ~FileList() { archiver_->DoneFileList(&list_); }

  void Add(const std::string& name) {
    if (archiver_->AddFileList(name.c_str(), &list_) != SQX_OK) {
      throw std::runtime_error("cannot list " + name);
    }
  }
  SqxFileList* get() { return &list_; }

private:
  const archive::Archiver& archiver_;
  SqxFileList list_{};
};

// What the callback needs: the stop request it polls, the source folder whose prefix
// the entry names drop, and the password it gives when asked.
struct CallbackState {
  // The state borrows the stop request, prefix and password, so it must not outlive them; it lives
  // for one library call.
  StopRequest& stop;
  std::string_view sourcePrefix; // "C:\MailStore\"
  const std::string& password;
  // The library takes only an answer code from the callback, so the reason travels here and Timed
  // adds it to the exception.
  std::string failure; // why the callback refused, when it did for a reason of its own

  static int Call(void* self, SqxCallbackInfo* info) {
    auto& state = *static_cast<CallbackState*>(self);
    // Polled on each notification, so a stop takes effect at the library's next callback.
    if (state.stop.Requested()) return SQX_ANSWER_ABORT;
    switch (info->notification) {
    case SQX_NOTIFY_NEXT_FILE_ADD: {
      const std::string_view source = info->fileName;
      if (source.substr(0, state.sourcePrefix.size()) != state.sourcePrefix) {
        state.failure = "a source outside the store: " + std::string(source);
        return SQX_ANSWER_ABORT;
      }
      // Copied out first, because source views the very buffer that is overwritten next.
      // "C:\MailStore\Mail\a.eml" becomes "Mail\a.eml", which is never longer than the original
      // and so fits.
      const std::string entry(source.substr(state.sourcePrefix.size()));
      std::memcpy(info->fileName, entry.c_str(), entry.size() + 1);
      return SQX_ANSWER_CONTINUE;
    }
    case SQX_NOTIFY_PASSWORD:
      // The password is returned in the outputPath buffer and must leave room for its terminating
      // null.
      if (state.password.size() >= sizeof info->outputPath) return SQX_ANSWER_ABORT;
      std::memcpy(info->outputPath, state.password.c_str(), state.password.size() + 1);
      return SQX_ANSWER_CONTINUE;
    case SQX_NOTIFY_QUESTION:
      return SQX_ANSWER_QUESTION;
    default:
      return SQX_ANSWER_CONTINUE;
    }
  }
};

// Covers all threads of the process, so the difference of two readings can exceed the wall time.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The kernel keeps the peak of the resident set; writing 5 to clear_refs starts it over
// from the present size, so that each call's own peak is measured, not the store's.
void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the six characters of the label and is in kilobytes; strtod skips the
    // blanks and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024;
  }
  return 0;
}

// Times one library call and turns its result into an exception when it failed.
template <class Call> Timing Timed(const char* what, CallbackState& state, Call call) {
  ResetPeakMemory();
  const double cpuBefore = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  const int code = call();
  // For matching a profile (perf record -k CLOCK_MONOTONIC) with the call it covers.
  if (std::getenv("CORVANE_BENCH_TIMESTAMPS") != nullptr) {
    std::fprintf(stderr, "%s: %.6f to %.6f (monotonic)\n", what,
                 std::chrono::duration<double>(started.time_since_epoch()).count(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                     .count());
  }
  Timing timing;
  timing.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  timing.cpuSeconds = CpuSeconds() - cpuBefore;
  timing.peakBytes = PeakMemoryBytes();
  if (code == SQX_ERROR_ABORTED && state.stop.Requested()) throw Stopped();
  if (code != SQX_OK) {
    throw std::runtime_error(std::string(what) + " failed with code " + std::to_string(code) +
                             (state.failure.empty() ? "" : ": " + state.failure));
  }
  return timing;
}

} // namespace

std::string WindowsRelative(std::string relativePath) {
  std::replace(relativePath.begin(), relativePath.end(), '/', '\\');
  return relativePath;
}

Timing LibraryArchiver::Backup(const std::string& archivePath, const std::string& storeFolder,
                               const std::vector<StoreFile>& files, const std::string& password,
                               const std::string& earlierArchive) const {
  FileList list(archiver_);
  for (const StoreFile& file : files)
    list.Add(storeFolder + "\\" + WindowsRelative(file.relativePath));

  SqxAddOptions options{};
  options.size = sizeof options;
  options.compression = SQX_COMPRESSION_NORMAL;
  options.keepTimes = 1;
  options.encryption = SQX_ENCRYPTION_AES256;
  if (password.size() >= sizeof options.password) throw std::runtime_error("password too long");
  std::memcpy(options.password, password.c_str(), password.size() + 1);
  options.volumeNaming = SQX_VOLUME_NAMING_NUMBERED;
  if (earlierArchive.size() >= sizeof options.reuseArchive)
    throw std::runtime_error("path too long");
  std::memcpy(options.reuseArchive, earlierArchive.c_str(), earlierArchive.size() + 1);

  const std::string prefix = storeFolder + "\\";
  CallbackState state{stop_, prefix, password, {}};
  return Timed("the backup", state, [&] {
    return archiver_->AddFiles(archivePath.c_str(), list.get(), &options, &CallbackState::Call,
                               &state);
  });
}

Timing LibraryArchiver::Restore(const std::string& archivePath, const std::string& outputFolder,
                                const std::string& password) const {
  FileList names(archiver_);
  // One pattern stands for the whole archive, so a restore needs no list of the store's files.
  names.Add("*.*");
  SqxExtractOptions options{};
  options.size = sizeof options;
  options.overwrite = 1;
  // The restore check looks files up by their path below the output folder, so the folders have to
  // be restored too.
  options.keepFolderNames = 1;
  if (outputFolder.size() >= sizeof options.outputFolder) {
    throw std::runtime_error("output folder too long: " + outputFolder);
  }
  std::memcpy(options.outputFolder, outputFolder.c_str(), outputFolder.size() + 1);

  // The source prefix stays empty, as it is used only when files are added.
  CallbackState state{stop_, {}, password, {}};
  return Timed("the restore", state, [&] {
    return archiver_->ExtractFiles(archivePath.c_str(), names.get(), &options, &CallbackState::Call,
                                   &state);
  });
}

} // namespace corvane::bench
