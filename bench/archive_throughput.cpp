// How fast a whole mail store is backed up and restored: a synthetic store of mailbox
// files and message files goes through the archiver library as the program uses it, with
// and without a password, and through the ZIP archivers found on the machine for
// comparison, in the same run and on the same bytes. Every restore is checked once against
// the originals. Run by hand, not by the test command:
//
//   build/bin/archive_throughput [--scale F] [--runs N] [--seed N] [--big-file GB]
//
// --big-file adds one mailbox of that many GB to the store and measures the library alone
// (the point is its peak memory, which the table shows for every tool).
//
// The full store is about 400 MB and needs about 1 GB of temporary space while it runs;
// --scale 0.05 (or CORVANE_BENCH_SCALE=0.05) makes a quick run. Everything lives in one
// temporary folder that is removed at the end, stopped runs included.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archiver_binding.h"
#include "external_program.h"
#include "library_archiver.h"
#include "mail_store.h"
#include "platform/file_io.h"
#include "platform/program_files.h"
#include "stop_request.h"
#include "support/prefix_files.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace corvane::bench {
namespace {

namespace fs = std::filesystem;

// Measures each archiver on one generated store and prints the medians. ThroughputRun::Run writes
// the store, wraps every tool as a Route of two callbacks, and hands each Route to Measure, which
// appends a backup Row and a restore Row to rows_. PrintTable and PrintRatios then reduce those
// rows to figures. GenerateStore has to come first, because the library's backup, the restore
// check and the MB/s column all read files_ or storeBytes_. Progress goes to standard error and
// the results to standard output, and a failed restore check shows in the exit code.
constexpr double kMegabyte = 1e6;
constexpr char kPassword[] = "correct horse battery staple";
constexpr char kStoreFolder[] = "C:\\MailStore";
constexpr char kBackupFolder[] = "C:\\Backup";
constexpr char kRestoreFolder[] = "C:\\Restore";

// The ranges are enforced by ParseOptions, not here. A bigFileGigabytes of 0 means no large
// mailbox; any other value also leaves the external archivers out of the run.
struct Options {
  MailStoreShape shape;
  int runs = 3;
  double bigFileGigabytes = 0;
};

void PrintUsage() {
  std::cerr << "usage: archive_throughput [--scale F] [--runs N] [--seed N] [--big-file GB]\n"
               "  --scale F  size of the mail store; 1 is about 400 MB (default 1, or\n"
               "             $CORVANE_BENCH_SCALE)\n"
               "  --runs N   timed runs of each operation; the table shows medians (default 3)\n"
               "  --seed N   seed of the generated store (default fixed)\n"
               "  --big-file GB  add one mailbox of GB gigabytes and measure the library only\n";
}

// The environment variable is read before the arguments, so --scale overrides it. Every refusal, a
// request for help included, comes back as nullopt, which main answers with the usage text.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  if (const char* scale = std::getenv("CORVANE_BENCH_SCALE")) {
    // Text that is not a number becomes 0 here, which the range check at the end refuses unless
    // --scale has replaced it.
    options.shape.scale = std::strtod(scale, nullptr);
  }
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Each option takes a value, so a name in the last position is refused before argv is read
    // past its end: "--runs" alone has i + 1 equal to argc.
    if (name == "--help" || name == "-h" || i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    char* end = nullptr;
    if (name == "--scale") {
      options.shape.scale = std::strtod(value, &end);
    } else if (name == "--runs") {
      options.runs = static_cast<int>(std::strtol(value, &end, 10));
    } else if (name == "--big-file") {
      options.bigFileGigabytes = std::strtod(value, &end);
    } else if (name == "--seed") {
      options.shape.seed = std::strtoull(value, &end, 10);
    } else {
      return std::nullopt;
    }
    // The value must be a number from its first character to its last. "abc" leaves end at the
    // start, and "3x" leaves it at the "x"; both are refused.
    if (end == value || *end != '\0') return std::nullopt;
  }
  // The ranges are written as negated conditions so that NaN, which strtod accepts, is refused
  // too: every comparison with it is false.
  if (!(options.shape.scale > 0 && options.shape.scale <= 10) || options.runs < 1 ||
      !(options.bigFileGigabytes >= 0 && options.bigFileGigabytes <= 16)) {
    return std::nullopt;
  }
  return options;
}

// Sorts its own copy, so the caller's values stay in run order. It needs at least one value. An
// even count gives the mean of the middle two: 1, 2, 4 and 9 give 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Keeps the first three fields of the file. If it cannot be read the strings stay empty and no
// error is raised, since the figure is only printed for the reader.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Compares the files below a restore folder with the store: every file must be there with
// its size and digest, and nothing else may be.
std::string CheckRestore(const fs::path& folder, const std::vector<StoreFile>& files) {
  // Keys are store paths with forward slashes, the same form generic_string gives below. The map
  // points into files, which must stay unchanged while it is in use.
  std::unordered_map<std::string, const StoreFile*> expected;
  for (const StoreFile& file : files)
    expected.emplace(file.relativePath, &file);
  size_t matching = 0, differing = 0, extra = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    // Directories are not counted, so a surplus empty folder does not fail the check.
    if (!it->is_regular_file()) continue;
    const auto found = expected.find(fs::relative(it->path(), folder).generic_string());
    if (found == expected.end()) {
      ++extra;
      continue;
    }
    // A file that cannot be read counts as differing. The size is compared first, so the digest is
    // computed only when the sizes agree.
    const auto bytes = platform::ReadFileBytes(it->path());
    if (bytes && bytes->size() == found->second->size &&
        ContentDigest(*bytes) == found->second->digest) {
      ++matching;
    } else {
      ++differing;
    }
  }
  // Missing files are derived rather than searched for: of 10 store files, 7 matching and 1
  // differing leave 2 missing. Extra files are tested separately because they do not lower the
  // number of matches.
  if (matching == files.size() && extra == 0) return "ok";
  char text[160];
  std::snprintf(text, sizeof text, "FAILED: %zu differ, %zu missing, %zu extra", differing,
                files.size() - matching - differing, extra);
  return text;
}

// One archiver's way of writing an archive file and reading it back into a folder.
struct Route {
  // Shown in the table and also the key by which PrintRatios finds the rows, so the two spellings
  // must agree.
  std::string name;
  std::string archiveFile; // in the backup folder
  // Both callbacks receive each path in two spellings: external programs use the host path, the
  // library uses the Windows path. They report failure by throwing, so a returned Timing belongs
  // to a completed run.
  std::function<Timing(const fs::path& archive, const std::string& windowsArchive)> backup;
  std::function<Timing(const fs::path& archive, const std::string& windowsArchive,
                       const fs::path& output, const std::string& windowsOutput)>
      restore;
};

// The results of one tool for one operation. The three vectors grow together in Report, one entry
// per run.
struct Row {
  std::string tool;
  std::string operation;
  std::vector<double> wallSeconds;
  std::vector<double> cpuSeconds;
  std::vector<double> peakBytes;
  // The archive's size for a backup; for a restore, the size of the store.
  double outputBytes = 0;
  // A dash means that nothing was checked, and Run does not count it as a failure.
  std::string check = "-";
};

class ThroughputRun {
public:
  // Options and stop request are kept by reference and must outlive this object. Members are
  // initialised in the order of their declaration, and wineprefix_ reads prefix_, so prefix_ has
  // to stay declared before it.
  ThroughputRun(const Options& options, StopRequest& stop, const fs::path& root)
      : options_(options), stop_(stop), root_(root), prefix_(root / "prefix"),
        wineprefix_("WINEPREFIX", prefix_.Root().string()) {}

  // The library is bound before the store is written, so a library that cannot be loaded ends the
  // run before the long write.
  int Run() {
    auto programFiles = platform::ProgramFiles::OfRunningProgram();
    if (!programFiles) throw std::runtime_error(programFiles.message());
    auto library = archive::BindArchiver(programFiles->Folder());
    if (!library) throw std::runtime_error(library.message());

    GenerateStore();
    // The routes keep a reference to this object, so it is declared before the vector that holds
    // them.
    LibraryArchiver ours(*library, stop_);
    std::vector<Route> archivers = {LibraryRoute(ours, "cvbzip", ""),
                                    LibraryRoute(ours, "cvbzip AES-256", kPassword)};
    if (options_.bigFileGigabytes == 0) AddExternalArchivers(archivers);
    for (const Route& archiver : archivers)
      Measure(archiver);

    std::cerr << "load average at the end: " << LoadAverage() << "\n";
    PrintTable();
    // Returns 0 when no check failed and 1 otherwise. A failed check does not end the run early,
    // so the table still shows every tool.
    return std::all_of(rows_.begin(), rows_.end(),
                       [](const Row& row) { return row.check == "ok" || row.check == "-"; })
               ? 0
               : 1;
  }

private:
  // Gives the host path of a Windows path in the prefix, so that external programs and the
  // filesystem calls reach the same files as the library.
  fs::path Host(std::string_view windowsPath) const { return prefix_.HostPath(windowsPath); }

  void GenerateStore() {
    std::cerr << "load average at the start: " << LoadAverage() << "\n"
              << "writing the mail store (scale " << options_.shape.scale << ", seed "
              << options_.shape.seed << ") ...\n";
    const auto started = std::chrono::steady_clock::now();
    files_ = WriteMailStore(Host(kStoreFolder), options_.shape);
    // The size is in decimal gigabytes: 1.5 gives 1,500,000,000 bytes. The mailbox joins files_,
    // so it is backed up and checked like the rest, and it takes the next seed rather than the
    // store's own.
    if (options_.bigFileGigabytes > 0) {
      files_.push_back(WriteLargeMailbox(Host(kStoreFolder), "Mail/Local Folders/Huge.mbx",
                                         static_cast<uint64_t>(options_.bigFileGigabytes * 1e9),
                                         options_.shape.seed + 1));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::vector<double> messageSizes;
    double mailboxBytes = 0;
    for (const StoreFile& file : files_) {
      storeBytes_ += double(file.size);
      // The split is by extension alone: whatever does not end in .eml is counted as a mailbox.
      if (file.relativePath.ends_with(".eml")) {
        messageSizes.push_back(double(file.size));
      } else {
        mailboxBytes += double(file.size);
      }
    }
    std::fprintf(stderr,
                 "store: %zu files, %.1f MB (mailboxes %.1f MB, %zu messages of a median "
                 "%.1f KB), written in %.2f s\n",
                 files_.size(), storeBytes_ / kMegabyte, mailboxBytes / kMegabyte,
                 messageSizes.size(), Median(messageSizes) / 1e3, seconds);
  }

  // The callbacks copy the password but hold ours and this by reference, so a route must not
  // outlive either. The password also selects the archive's name, which keeps the two library
  // routes apart.
  Route LibraryRoute(const LibraryArchiver& ours, const std::string& name,
                     const std::string& password) const {
    Route archiver;
    archiver.name = name;
    archiver.archiveFile = password.empty() ? "Mail.cvb" : "Mail-aes.cvb";
    archiver.backup = [this, &ours, password](const fs::path&, const std::string& windows) {
      return ours.Backup(windows, kStoreFolder, files_, password);
    };
    archiver.restore = [&ours, password](const fs::path&, const std::string& windowsArchive,
                                         const fs::path&, const std::string& windowsOutput) {
      return ours.Restore(windowsArchive, windowsOutput, password);
    };
    return archiver;
  }

  // zip/unzip and 7z where they are installed; the same settings as the library's usual
  // compression (deflate at level 6, or 7z's equivalent preset with its two threads).
  void AddExternalArchivers(std::vector<Route>& archivers) {
    // The names are relative and the archivers run inside the store folder, so entries begin below
    // it and restored paths match those CheckRestore expects. Sorting fixes the argument order,
    // since a directory iterator promises none.
    std::vector<std::string> topLevel;
    for (const auto& entry : fs::directory_iterator(Host(kStoreFolder)))
      topLevel.push_back(entry.path().filename().string());
    std::sort(topLevel.begin(), topLevel.end());

    const auto zip = FindProgram("zip");
    const auto unzip = FindProgram("unzip");
    // Both are needed, because a route has to restore what it backed up.
    if (zip && unzip) {
      // The callbacks run after this function has returned, so they copy the program paths and
      // topLevel instead of referring to them.
      archivers.push_back(
          {"zip/unzip", "Mail.zip",
           [=, this](const fs::path& archive, const std::string&) {
             std::vector<std::string> arguments = {"-r", "-6", "-q", archive.string()};
             arguments.insert(arguments.end(), topLevel.begin(), topLevel.end());
             return External(*zip, arguments, Host(kStoreFolder));
           },
           [=, this](const fs::path& archive, const std::string&, const fs::path& output,
                     const std::string&) {
             return External(*unzip, {"-q", archive.string(), "-d", output.string()}, root_);
           }});
    } else {
      std::cerr << "zip or unzip is not installed: skipped\n";
    }

    const auto sevenZip = FindProgram("7z");
    if (!sevenZip) {
      std::cerr << "7z is not installed: skipped\n";
      return;
    }
    for (const bool encrypted : {false, true}) {
      std::vector<std::string> secret;
      // Left empty for the plain route, where inserting it below adds no arguments.
      if (encrypted) secret = {"-mem=AES256", std::string("-p") + kPassword};
      archivers.push_back(
          {encrypted ? "7z AES-256" : "7z", encrypted ? "Mail-aes.7z.zip" : "Mail.7z.zip",
           [=, this](const fs::path& archive, const std::string&) {
             // The type switch makes 7z write a ZIP file, the format zip is measured on as well.
             // The last switch turns off its progress display.
             std::vector<std::string> arguments = {"a", "-tzip", "-mx=5", "-mmt=2", "-bd"};
             arguments.insert(arguments.end(), secret.begin(), secret.end());
             arguments.push_back(archive.string());
             arguments.insert(arguments.end(), topLevel.begin(), topLevel.end());
             return External(*sevenZip, arguments, Host(kStoreFolder));
           },
           [=, this](const fs::path& archive, const std::string&, const fs::path& output,
                     const std::string&) {
             // 7z expects the output folder joined to -o without a space. -y answers its questions
             // in advance, as its standard input is /dev/null and nobody could reply.
             std::vector<std::string> arguments = {"x", "-y", "-bd", "-o" + output.string()};
             if (encrypted) arguments.push_back(std::string("-p") + kPassword);
             arguments.push_back(archive.string());
             return External(*sevenZip, arguments, root_);
           }});
    }
  }

  // Any exit code other than 0 ends the whole benchmark, including the -1 given for a program
  // killed by a signal, so a partial run never enters the medians. The error file is shared, and
  // each start empties it.
  Timing External(const fs::path& program, const std::vector<std::string>& arguments,
                  const fs::path& folder) {
    const ProgramRun run = RunProgram(program, arguments, folder, root_ / "stderr.txt", stop_);
    if (run.exitCode != 0) {
      throw std::runtime_error(program.filename().string() + " failed with exit code " +
                               std::to_string(run.exitCode) + ": " + run.errorOutput);
    }
    return Timing{run.wallSeconds, run.cpuSeconds, run.peakBytes};
  }

  // Backs the store up `runs` times, then restores the last archive `runs` times into a
  // fresh folder; the first restore is checked. Removing the previous output is not timed.
  void Measure(const Route& archiver) {
    const std::string windowsArchive = std::string(kBackupFolder) + "\\" + archiver.archiveFile;
    const fs::path archive = Host(windowsArchive);
    const fs::path output = Host(kRestoreFolder);
    // Made before the first backup, so that every tool finds the folder its archive goes into.
    fs::create_directories(archive.parent_path());

    Row backup{archiver.name, "backup", {}, {}, {}, 0, "-"};
    for (int run = 0; run < options_.runs; ++run) {
      if (stop_.Requested()) throw Stopped();
      // zip and 7z update an archive that already exists, so one left from the previous run would
      // change the work being timed. Removing a file that is not there is no error, which covers
      // the first run.
      fs::remove(archive);
      const Timing timing = archiver.backup(archive, windowsArchive);
      Report(backup, run, timing);
    }
    // Taken after the loop, so this is the size of the last run's archive, the one the restores
    // read.
    backup.outputBytes = double(fs::file_size(archive));
    rows_.push_back(backup);

    Row restore{archiver.name, "restore", {}, {}, {}, storeBytes_, "-"};
    for (int run = 0; run < options_.runs; ++run) {
      if (stop_.Requested()) throw Stopped();
      // Each restore starts without old files, so it never overwrites any, and the check sees only
      // what this run wrote.
      fs::remove_all(output);
      const Timing timing = archiver.restore(archive, windowsArchive, output, kRestoreFolder);
      Report(restore, run, timing);
      // The Timing has already been taken, so reading and digesting the files does not count
      // towards the restore.
      if (run == 0) {
        restore.check = CheckRestore(output, files_);
        std::cerr << "  restored files: " << restore.check << "\n";
      }
    }
    rows_.push_back(restore);
    // Cleared before the next route, so that the temporary folder holds one tool's archive and
    // restored files at a time.
    fs::remove(archive);
    fs::remove_all(output);
  }

  // Adds one entry to each of the three vectors, so they stay equal in length. The run is shown
  // counting from 1.
  void Report(Row& row, int run, const Timing& timing) const {
    row.wallSeconds.push_back(timing.wallSeconds);
    row.cpuSeconds.push_back(timing.cpuSeconds);
    row.peakBytes.push_back(timing.peakBytes);
    std::fprintf(stderr, "%-15s %-8s run %d/%d: %7.2f s (CPU %.2f s, peak %.0f MB)\n",
                 row.tool.c_str(), row.operation.c_str(), run + 1, options_.runs,
                 timing.wallSeconds, timing.cpuSeconds, timing.peakBytes / kMegabyte);
  }

  void PrintTable() const {
    std::printf("\nstore: %zu files, %.1f MB; medians of %d runs; MB/s is store MB per second\n\n",
                files_.size(), storeBytes_ / kMegabyte, options_.runs);
    std::printf("%-15s %-8s %9s %17s %8s %8s %10s %8s  %s\n", "tool", "op", "seconds",
                "(min - max)", "MB/s", "CPU s", "output MB", "peak MB", "check");
    for (const Row& row : rows_) {
      // Speed is always store bytes over the median time, for restores as well: 400 MB in a median
      // of 2.5 s is 160 MB/s.
      const double seconds = Median(row.wallSeconds);
      char range[32];
      std::snprintf(range, sizeof range, "(%.2f - %.2f)",
                    *std::min_element(row.wallSeconds.begin(), row.wallSeconds.end()),
                    *std::max_element(row.wallSeconds.begin(), row.wallSeconds.end()));
      // The peak memory column shows the largest value of all runs, while seconds and CPU are
      // medians.
      std::printf("%-15s %-8s %9.2f %17s %8.1f %8.2f %10.1f %8.0f  %s\n", row.tool.c_str(),
                  row.operation.c_str(), seconds, range, storeBytes_ / kMegabyte / seconds,
                  Median(row.cpuSeconds), row.outputBytes / kMegabyte,
                  *std::max_element(row.peakBytes.begin(), row.peakBytes.end()) / kMegabyte,
                  row.check.c_str());
    }
    PrintRatios();
  }

  // Returns a pointer into rows_, which holds only until another row is added; it is used after
  // all measuring is done. A tool that was not run gives nullptr.
  const Row* Find(const std::string& tool, const std::string& operation) const {
    for (const Row& row : rows_) {
      if (row.tool == tool && row.operation == operation) return &row;
    }
    return nullptr;
  }

  // The comparisons the library is held to, as ratios of medians within this one run.
  void PrintRatios() const {
    // Each value is the slow tool's figure divided by the fast tool's, so above 1 means the second
    // tool took less time or space.
    struct Ratio {
      const char* what;
      const char* slowTool;
      const char* slowOperation;
      const char* fastTool;
      const char* fastOperation;
      bool sizes; // compares output sizes rather than times
      // Printed beside the value for the reader; it is not compared and does not affect the exit
      // code.
      const char* target;
    };
    // Tool names must equal those of the routes letter for letter, because a pair that is not
    // found is left out without a message.
    const Ratio ratios[] = {
        {"backup: zip -r -6 time / cvbzip time", "zip/unzip", "backup", "cvbzip", "backup", false,
         ">= 3.5"},
        {"archive size: zip / cvbzip", "zip/unzip", "backup", "cvbzip", "backup", true, ">= 1.0"},
        {"backup with AES: 7z / cvbzip", "7z AES-256", "backup", "cvbzip AES-256", "backup", false,
         ">= 2.5"},
        {"restore: unzip time / cvbzip time", "zip/unzip", "restore", "cvbzip", "restore", false,
         ">= 1.8"},
        {"restore with AES: 7z / cvbzip", "7z AES-256", "restore", "cvbzip AES-256", "restore",
         false, "-"},
    };
    std::printf("\nratios in this run (target)\n");
    for (const Ratio& ratio : ratios) {
      const Row* slow = Find(ratio.slowTool, ratio.slowOperation);
      const Row* fast = Find(ratio.fastTool, ratio.fastOperation);
      // Happens when an external archiver is not installed, or when a large mailbox limits the run
      // to the library.
      if (slow == nullptr || fast == nullptr) continue;
      // With medians of 10 s and 2.5 s the value is 4.00. Sizes need no median, as a row keeps
      // only one.
      const double value = ratio.sizes ? slow->outputBytes / fast->outputBytes
                                       : Median(slow->wallSeconds) / Median(fast->wallSeconds);
      std::printf("  %-40s %6.2f  (%s)\n", ratio.what, value, ratio.target);
    }
  }

  const Options& options_;
  StopRequest& stop_;
  fs::path root_;
  testing::PrefixFiles prefix_;
  testing::ScopedEnvironment wineprefix_;
  std::vector<StoreFile> files_;
  // The sum of all file sizes, built up by GenerateStore and the base of every MB/s figure.
  double storeBytes_ = 0;
  std::vector<Row> rows_;
};

} // namespace
} // namespace corvane::bench

// Exit codes: 0 for success, 1 for an error or a failed restore check, 2 for bad arguments, and
// 130 for a stop, the shell's usual value for an interrupt (128 + 2).
int main(int argc, char** argv) {
  using namespace corvane;
  const auto options = bench::ParseOptions(argc, argv);
  if (!options) {
    bench::PrintUsage();
    return 2;
  }
  // Made first and so ended last: the temporary folder is gone before stop signals are
  // unblocked again.
  bench::StopRequest stop;
  try {
    // Declared inside the try block and before the run, so the run is destroyed first and the
    // folder is gone by the time a handler prints its message.
    const testing::TempFolder temp;
    bench::ThroughputRun run(*options, stop, temp.path());
    return run.Run();
  } catch (const bench::Stopped&) {
    std::cerr << "stopped; the temporary files are removed\n";
    return 130;
  } catch (const std::exception& error) {
    std::cerr << "archive_throughput: " << error.what() << "\n";
    return 1;
  }
}
