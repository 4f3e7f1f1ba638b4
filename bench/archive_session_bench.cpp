// The archive session's own cost per file: naming a mail store of tens of thousands of
// files, answering the library's callback for each with its entry name and progress, and
// selecting a restore's entries folder by folder from a large listing.

#include <benchmark/benchmark.h>

#include "archive/archive_session.h"
#include "fake_archiver.h"
#include "platform/prefix.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::archive {
namespace {

struct Setup {
  testing::TempFolder temp;
  testing::PrefixFiles prefix{temp.path() / "prefix"};
  platform::Prefix root{prefix.Root()};
  platform::FileSystem files{root};
  std::unique_ptr<platform::Prompts> prompts = platform::MakeUnattendedPrompts();
  MapMessageSource messages;
  FixedVolumeSettings volumes;
  FakeArchiver fake;
  ArchiveSession session{fake.Calls(), "C:\\work", {files, *prompts, messages, volumes}};
};

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 1000;

// A store of 20 folders of 1000 small files each, as a mail client keeps them.
void WriteStore(const Setup& setup) {
  for (int folder = 1; folder <= kFolders; ++folder) {
    for (int i = 1; i <= kFilesPerFolder; ++i) {
      setup.prefix.WriteFile("C:\\store\\Folder" + std::to_string(folder) + "\\m" +
                                 std::to_string(i) + ".eml",
                             "From x\n");
    }
  }
}

// Naming every file of the store folder by folder, one progress group per folder.
void NameStoreFiles(benchmark::State& state) {
  Setup setup;
  WriteStore(setup);
  for (auto _ : state) {
    BackupSelection selection;
    setup.session.BeginAdd();
    for (int folder = 1; folder <= kFolders; ++folder) {
      const std::string path = "C:\\store\\Folder" + std::to_string(folder);
      setup.session.AddFolderFiles(path, "Mail" + std::to_string(folder), path + "\\", "eml");
      setup.session.CloseGroup(selection, "Mail");
    }
    setup.session.EndAdd();
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(NameStoreFiles)->Unit(benchmark::kMillisecond);

// The library's callbacks for the whole store: an entry name and a progress figure for
// each file.
void AnswerBackupCallbacks(benchmark::State& state) {
  Setup setup;
  WriteStore(setup);
  for (auto _ : state) {
    state.PauseTiming();
    BackupSelection selection;
    setup.session.BeginAdd();
    for (int folder = 1; folder <= kFolders; ++folder) {
      const std::string path = "C:\\store\\Folder" + std::to_string(folder);
      setup.session.AddFolderFiles(path, "Mail", path + "\\", "eml");
      setup.session.CloseGroup(selection, "Mail");
    }
    setup.fake.calls.clear();
    for (const FileRow& row : setup.session.FileList()) {
      setup.fake.steps.push_back(AddStep(row.name));
      setup.fake.steps.push_back(ProgressStep(100));
    }
    state.ResumeTiming();
    setup.session.CommitAdd("C:\\backup\\Mail.cvb");
    setup.session.EndAdd();
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(AnswerBackupCallbacks)->Unit(benchmark::kMillisecond);

void SelectTreeFolderByFolder(benchmark::State& state) {
  Setup setup;
  const auto folders = static_cast<int>(state.range(0));
  for (int k = 1; k <= folders; ++k) {
    for (int i = 0; i < 50000 / folders; ++i)
      setup.fake.listing.push_back("Dir" + std::to_string(k) + "\\m" + std::to_string(i) + ".eml");
  }
  setup.session.ListArchive("C:\\backup\\Mail.cvb");
  for (auto _ : state) {
    for (int k = 1; k <= folders; ++k) {
      setup.session.BeginExtract();
      setup.session.SelectTree("Dir" + std::to_string(k), "C:\\restore\\");
      setup.session.EndExtract();
    }
  }
  state.SetItemsProcessed(state.iterations() * folders);
}
BENCHMARK(SelectTreeFolderByFolder)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane::archive
