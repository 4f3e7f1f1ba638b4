#include "archiver_fixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace corvane::archive {

int ScriptedCallback::Call(void* self, SqxCallbackInfo* info) {
  auto& script = *static_cast<ScriptedCallback*>(self);
  Notice notice;
  notice.notification = info->notification;
  notice.fileName = info->fileName;
  notice.outputPath = info->outputPath;
  notice.volumeKind = info->volumeKind;
  notice.value = info->value;
  notice.volumeNumber = info->volumeNumber;
  script.notices.push_back(notice);
  return script.answer ? script.answer(*info) : SQX_ANSWER_CONTINUE;
}

std::vector<Notice> ScriptedCallback::Of(int notification) const {
  std::vector<Notice> found;
  for (const Notice& notice : notices) {
    if (notice.notification == notification) found.push_back(notice);
  }
  return found;
}

int ProgramAnswers::operator()(SqxCallbackInfo& info) {
  if (info.notification == SQX_NOTIFY_NEXT_FILE_ADD && nextAdd < entryNames.size()) {
    std::strcpy(info.fileName, entryNames[nextAdd++].c_str());
  }
  if (info.notification == SQX_NOTIFY_PASSWORD) std::strcpy(info.outputPath, password.c_str());
  return SQX_ANSWER_CONTINUE;
}

ArchiverTest::ArchiverTest() : prefix_(temp_.path() / "prefix") {
  if (const char* old = ::getenv("WINEPREFIX")) oldPrefix_ = old;
  ::setenv("WINEPREFIX", prefix_.Root().c_str(), 1);
  // The folder the tests' archives go to; the library makes none of its own.
  prefix_.MakeFolder("C:\\backup");
  auto bound = BindArchiver(CVBZIP_FOLDER);
  if (!bound) throw std::runtime_error(bound.message());
  archiver_.emplace(std::move(*bound));
}

ArchiverTest::~ArchiverTest() {
  for (auto& list : lists_)
    (*archiver_)->DoneFileList(list.get());
  if (oldPrefix_) {
    ::setenv("WINEPREFIX", oldPrefix_->c_str(), 1);
  } else {
    ::unsetenv("WINEPREFIX");
  }
}

SqxAddOptions ArchiverTest::AddOptions(const std::string& password) {
  SqxAddOptions options{};
  options.size = sizeof options;
  options.compression = 3;
  options.keepTimes = 1;
  options.encryption = 1;
  std::strcpy(options.password, password.c_str());
  options.volumeNaming = 1;
  options.volumeSize = 13;
  return options;
}

SqxExtractOptions ArchiverTest::ExtractOptions(const std::string& outputFolder,
                                               bool keepFolderNames) {
  SqxExtractOptions options{};
  options.size = sizeof options;
  options.overwrite = 1;
  options.keepFolderNames = keepFolderNames ? 1 : 0;
  std::strcpy(options.outputFolder, outputFolder.c_str());
  return options;
}

SqxFileList* ArchiverTest::List(const std::vector<std::string>& names) {
  lists_.push_back(std::make_unique<SqxFileList>());
  SqxFileList* list = lists_.back().get();
  EXPECT_EQ((*archiver_)->InitFileList(list), 0);
  for (const std::string& name : names)
    EXPECT_EQ((*archiver_)->AddFileList(name.c_str(), list), 0);
  return list;
}

int ArchiverTest::Add(const std::string& archive, const std::vector<std::string>& sources,
                      ScriptedCallback& callback, const SqxAddOptions& options) {
  SqxAddOptions copy = options;
  return (*archiver_)
      ->AddFiles(archive.c_str(), List(sources), &copy, &ScriptedCallback::Call, &callback);
}

int ArchiverTest::Extract(const std::string& archive, const std::vector<std::string>& names,
                          ScriptedCallback& callback, const SqxExtractOptions& options) {
  SqxExtractOptions copy = options;
  return (*archiver_)
      ->ExtractFiles(archive.c_str(), List(names), &copy, &ScriptedCallback::Call, &callback);
}

std::vector<std::string> ArchiverTest::ListNames(const std::string& archive, int& code,
                                                 ScriptedCallback* callback) {
  SqxArcFileList entries;
  (*archiver_)->InitArcFileList(&entries);
  SqxArchiveInfo info{};
  SqxExtractOptions options = ExtractOptions("C:\\work", false);
  code = (*archiver_)
             ->ListFiles(archive.c_str(), List({"*.*"}), &entries, &info, &options,
                         callback ? &ScriptedCallback::Call : nullptr, callback);
  std::vector<std::string> names;
  // Read the list as the program does: the second word leads to the first entry.
  const SqxListEntry* entry = entries.first;
  for (; entry != nullptr; entry = entry->next)
    names.emplace_back(entry->name);
  EXPECT_EQ(static_cast<size_t>(entries.count), names.size());
  (*archiver_)->DoneArcFileList(&entries);
  EXPECT_EQ(entries.first, nullptr);
  return names;
}

std::vector<std::string> ArchiverTest::FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file()) {
      files.push_back(std::filesystem::relative(it->path(), folder).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

std::string MailText(size_t size, unsigned seed) {
  static const char* const kWords[] = {"Received: ",   "from ",     "mail",        ".example.org ",
                                       "by ",          "Subject: ", "Re: ",        "meeting ",
                                       "tomorrow\r\n", "the ",      "budget ",     "> ",
                                       "quoted ",      "text ",     "regards,\r\n"};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 32);
  while (text.size() < size)
    text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return text;
}

void WriteNamedArchive(const std::filesystem::path& path, const std::vector<std::string>& names) {
  std::filesystem::create_directories(path.parent_path());
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const std::string& name : names) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, 4);
    archive_write_header(a, entry);
    archive_write_data(a, "data", 4);
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

} // namespace corvane::archive
