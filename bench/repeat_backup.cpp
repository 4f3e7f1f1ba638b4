// What a repeat backup costs: the synthetic mail store is backed up in full, then again
// unchanged, then again after ten new message files and 10 MB appended to its largest
// mailbox, each later backup copying what it can from the archive before it, with and
// without a password. Every archive is tested by 7z (and unzip where it can read it),
// restored by unzip (plain) or the library (AES) and compared with the store. Run by hand:
//
//   build/bin/repeat_backup [--scale F] [--seed N] [--mailbox-gb G] [--only plain|aes]
//
// --mailbox-gb (or CORVANE_BENCH_MAILBOX_GB) adds one mailbox of G GB (10^9 bytes) to the
// store, which is then the one that grows: the case of a client's big Inbox that received
// mail. The default run stays short. The ratios printed are the full backup's time over
// each repeat's, from the same run; peak is the largest resident set during a backup.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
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

constexpr char kPassword[] = "correct horse battery staple";
constexpr char kStoreFolder[] = "C:\\MailStore";

// Every file of the store below folder with its size and digest, and nothing else.
bool SameAsStore(const fs::path& folder, const std::vector<StoreFile>& files) {
  std::unordered_map<std::string, const StoreFile*> expected;
  for (const StoreFile& file : files)
    expected.emplace(file.relativePath, &file);
  size_t matching = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_regular_file()) continue;
    const auto found = expected.find(fs::relative(it->path(), folder).generic_string());
    if (found == expected.end()) return false;
    const auto bytes = platform::ReadFileBytes(it->path());
    if (!bytes || bytes->size() != found->second->size ||
        ContentDigest(*bytes) != found->second->digest) {
      return false;
    }
    ++matching;
  }
  return matching == files.size();
}

class RepeatRun {
public:
  RepeatRun(const MailStoreShape& shape, double mailboxGb, std::string only, StopRequest& stop,
            const fs::path& root)
      : shape_(shape), mailboxGb_(mailboxGb), only_(std::move(only)), stop_(stop), root_(root),
        prefix_(root / "prefix"),
        wineprefix_("WINEPREFIX", prefix_.Root().string()) {}

  int Run() {
    auto programFiles = platform::ProgramFiles::OfRunningProgram();
    if (!programFiles) throw std::runtime_error(programFiles.message());
    auto library = archive::BindArchiver(programFiles->Folder());
    if (!library) throw std::runtime_error(library.message());
    files_ = WriteMailStore(Host(kStoreFolder), shape_);
    if (mailboxGb_ > 0) {
      files_.push_back(WriteLargeMailbox(Host(kStoreFolder), "Mail/Large.mbx",
                                         static_cast<uint64_t>(mailboxGb_ * 1e9), shape_.seed + 3));
    }
    prefix_.MakeFolder("C:\\Backup");
    prefix_.MakeFolder("C:\\Restore");
    double bytes = 0;
    for (const StoreFile& file : files_)
      bytes += double(file.size);
    std::fprintf(stderr, "store: %zu files, %.1f MB\n", files_.size(), bytes / 1e6);
    const std::vector<StoreFile> original = files_;
    LibraryArchiver ours(*library, stop_);
    bool allWhole = true;
    for (const std::string& password : {std::string(), std::string(kPassword)}) {
      if (!only_.empty() && only_ != (password.empty() ? "plain" : "aes")) continue;
      files_ = original;
      RewriteChangedFiles();
      const std::string tag = password.empty() ? "" : "-aes";
      const Timing full = Step(ours, "full", "C:\\Backup\\full" + tag + ".cvb", "", password);
      const Timing same = Step(ours, "unchanged", "C:\\Backup\\same" + tag + ".cvb",
                               "C:\\Backup\\full" + tag + ".cvb", password);
      Grow();
      const Timing grown = Step(ours, "grown", "C:\\Backup\\grown" + tag + ".cvb",
                                "C:\\Backup\\same" + tag + ".cvb", password);
      std::printf("%s: full %.2f s, unchanged %.2f s (%.1f times as fast), grown %.2f s "
                  "(%.1f times as fast); peak %.0f MB\n",
                  password.empty() ? "plain" : "AES-256", full.wallSeconds, same.wallSeconds,
                  full.wallSeconds / same.wallSeconds, grown.wallSeconds,
                  full.wallSeconds / grown.wallSeconds,
                  std::max({full.peakBytes, same.peakBytes, grown.peakBytes}) / 1e6);
      allWhole = allWhole && whole_;
    }
    return allWhole ? 0 : 1;
  }

private:
  fs::path Host(std::string_view windowsPath) const { return prefix_.HostPath(windowsPath); }

  // Puts the store back as it was written, for the second pass.
  void RewriteChangedFiles() {
    for (const fs::path& added : added_)
      fs::remove(added);
    added_.clear();
    if (!grownPath_.empty()) fs::resize_file(grownPath_, grownSize_);
    grownPath_.clear();
  }

  // Ten new message files and 10 MB of mail appended to the largest mailbox.
  void Grow() {
    auto largest =
        std::max_element(files_.begin(), files_.end(),
                         [](const StoreFile& a, const StoreFile& b) { return a.size < b.size; });
    const fs::path scratch = root_ / "scratch";
    const StoreFile extra = WriteLargeMailbox(scratch, "extra.mbx", 10'000'000, shape_.seed + 7);
    const auto appended = platform::ReadFileBytes(scratch / "extra.mbx");
    if (!appended) throw std::runtime_error("cannot read the text to append");
    grownPath_ = Host(kStoreFolder) / largest->relativePath;
    grownSize_ = largest->size;
    std::string grown = *platform::ReadFileBytes(grownPath_) + *appended;
    std::ofstream(grownPath_, std::ios::binary | std::ios::app) << *appended;
    largest->size = grown.size();
    largest->digest = ContentDigest(grown);

    const StoreFile* message = nullptr;
    for (const StoreFile& file : files_)
      if (file.relativePath.ends_with(".eml")) message = &file;
    if (message == nullptr) throw std::runtime_error("the store has no message files");
    const auto text = platform::ReadFileBytes(Host(kStoreFolder) / message->relativePath);
    const fs::path folder = (Host(kStoreFolder) / message->relativePath).parent_path();
    for (int i = 0; i < 10; ++i) {
      const std::string body = *text + "\nX-New: " + std::to_string(i) + "\n";
      const fs::path path = folder / ("new-" + std::to_string(i) + ".eml");
      std::ofstream(path, std::ios::binary) << body;
      added_.push_back(path);
      files_.push_back({fs::relative(path, Host(kStoreFolder)).generic_string(), body.size(),
                        ContentDigest(body)});
    }
  }

  Timing Step(const LibraryArchiver& ours, const char* what, const std::string& archive,
              const std::string& earlier, const std::string& password) {
    // What the steps before wrote goes to disk first: otherwise the kernel holds back the
    // writes of whichever backup crosses its limit of dirty pages, and that one looks slow.
    ::sync();
    const Timing timing = ours.Backup(archive, kStoreFolder, files_, password, earlier);
    const fs::path host = Host(archive);
    const auto sevenZip = FindProgram("7z");
    const auto unzip = FindProgram("unzip");
    std::string checks;
    if (sevenZip) {
      const bool ok = RunProgram(*sevenZip, {"t", "-p" + password, host.string()}, root_,
                                 root_ / "err.txt", stop_)
                          .exitCode == 0;
      checks += ok ? "7z t ok" : "7z t FAILED";
    }
    const fs::path out =
        root_ / ("restore-" + std::string(what) + (password.empty() ? "" : "-aes"));
    bool restored = false;
    if (password.empty() && unzip) {
      restored = RunProgram(*unzip, {"-q", host.string(), "-d", out.string()}, root_,
                            root_ / "err.txt", stop_)
                         .exitCode == 0 &&
                 SameAsStore(out, files_);
      checks += restored ? ", unzip restore same" : ", unzip restore DIFFERS";
    } else {
      const std::string windowsOut = "C:\\Restore\\" + out.filename().string();
      ours.Restore(archive, windowsOut, password);
      restored = SameAsStore(Host(windowsOut), files_);
      checks += restored ? ", restore same" : ", restore DIFFERS";
    }
    if (checks.find("FAILED") != std::string::npos || !restored) whole_ = false;
    std::printf("  %-10s %7.2f s  %8.1f MB  peak %5.0f MB  %s\n", what, timing.wallSeconds,
                double(fs::file_size(host)) / 1e6, timing.peakBytes / 1e6, checks.c_str());
    std::fflush(stdout);
    fs::remove_all(out);
    return timing;
  }

  MailStoreShape shape_;
  double mailboxGb_ = 0;
  std::string only_;
  StopRequest& stop_;
  fs::path root_;
  testing::PrefixFiles prefix_;
  testing::ScopedEnvironment wineprefix_;
  std::vector<StoreFile> files_;
  std::vector<fs::path> added_;
  fs::path grownPath_;
  uint64_t grownSize_ = 0;
  bool whole_ = true;
};

} // namespace
} // namespace corvane::bench

int main(int argc, char** argv) {
  using namespace corvane;
  bench::MailStoreShape shape;
  if (const char* scale = std::getenv("CORVANE_BENCH_SCALE")) shape.scale = std::atof(scale);
  double mailboxGb = 0;
  if (const char* gb = std::getenv("CORVANE_BENCH_MAILBOX_GB")) mailboxGb = std::atof(gb);
  std::string only;
  const auto usage = [] {
    std::cerr << "usage: repeat_backup [--scale F] [--seed N] [--mailbox-gb G] "
                 "[--only plain|aes]\n";
    return 2;
  };
  if (argc % 2 == 0) return usage();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--scale") {
      shape.scale = std::atof(argv[i + 1]);
    } else if (name == "--seed") {
      shape.seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (name == "--mailbox-gb") {
      mailboxGb = std::atof(argv[i + 1]);
    } else if (name == "--only" && (std::string(argv[i + 1]) == "plain" ||
                                    std::string(argv[i + 1]) == "aes")) {
      only = argv[i + 1];
    } else {
      return usage();
    }
  }
  bench::StopRequest stop;
  try {
    const testing::TempFolder temp;
    bench::RepeatRun run(shape, mailboxGb, only, stop, temp.path());
    return run.Run();
  } catch (const bench::Stopped&) {
    std::cerr << "stopped; the temporary files are removed\n";
    return 130;
  } catch (const std::exception& error) {
    std::cerr << "repeat_backup: " << error.what() << "\n";
    return 1;
  }
}
