/*
 * Plays back scripted callbacks in place of the real archiver and records what it was called with.
 * Calls() hands out a table of plain functions; the add, extract and list ones copy their
 * arguments into a FakeCall and pass it to Run, which makes the callbacks and picks the return
 * code. The functions find their fake through the file-wide pointer `current`, so a FakeArchiver
 * must be alive whenever one that uses it is called. The list functions build real linked lists on
 * the heap and keep openLists in step, which lets a test notice a list that was never freed.
 */
#include "fake_archiver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace corvane::archive {
namespace {

FakeArchiver* current = nullptr;

FakeArchiver& Current() {
  // Ends the program at once when a table function outlives its fake, instead of going on through
  // a null pointer.
  if (current == nullptr) std::abort();
  return *current;
}

// Overwrites the pointers without freeing anything, so a list in use must go through DoneList
// before it is initialised again.
template <class List> void InitList(List* list) {
  list->count = 0;
  list->first = nullptr;
  list->last = nullptr;
  ++Current().openLists;
}

template <class List> void AppendToList(List* list, const char* name) {
  const std::size_t length = std::strlen(name);
  // The name is stored inside the entry, so the size depends on it: "a.txt" needs the offset of
  // `name` plus 6 bytes, terminator included. calloc also leaves `next` null, which marks the end
  // of the list.
  auto* entry =
      static_cast<SqxListEntry*>(std::calloc(1, offsetof(SqxListEntry, name) + length + 1));
  std::memcpy(entry->name, name, length + 1);
  if (list->last != nullptr) {
    list->last->next = entry;
  } else {
    list->first = entry;
  }
  list->last = entry;
  ++list->count;
}

template <class List> void DoneList(List* list) {
  for (SqxListEntry* entry = list->first; entry != nullptr;) {
    // The link has to be read before the entry that holds it is freed.
    SqxListEntry* next = entry->next;
    std::free(entry);
    entry = next;
  }
  list->first = list->last = nullptr;
  list->count = 0;
  --Current().openLists;
}

std::vector<std::string> Names(const SqxFileList* list) {
  std::vector<std::string> names;
  for (const SqxListEntry* entry = list->first; entry != nullptr; entry = entry->next)
    names.emplace_back(entry->name);
  return names;
}

int InitFileList(SqxFileList* list) {
  InitList(list);
  return SQX_OK;
}
int DoneFileList(SqxFileList* list) {
  DoneList(list);
  return SQX_OK;
}
int AddFileList(const char* name, SqxFileList* list) {
  AppendToList(list, name);
  return SQX_OK;
}
int InitArcFileList(SqxArcFileList* list) {
  InitList(list);
  return SQX_OK;
}
int DoneArcFileList(SqxArcFileList* list) {
  DoneList(list);
  return SQX_OK;
}
// This and the four functions after it fail the running test when called, and still return an
// error so that the caller can carry on.
int AddArchiveComment(const char*, const char*, SqxCallback, void*) {
  ADD_FAILURE() << "the session never comments archives";
  return SQX_ERROR_NOT_SUPPORTED;
}
int AddFileComments(const char*, SqxFileList*, const char*, SqxCallback, void*) {
  ADD_FAILURE() << "the session never comments entries";
  return SQX_ERROR_NOT_SUPPORTED;
}
int TestFiles(const char*, SqxFileList*, SqxExtractOptions*, SqxCallback, void*) {
  ADD_FAILURE() << "the session never tests archives";
  return SQX_ERROR_NOT_SUPPORTED;
}
int DeleteFiles(const char*, SqxFileList*, SqxCallback, void*) {
  ADD_FAILURE() << "the session never deletes entries";
  return SQX_ERROR_NOT_SUPPORTED;
}
int RepairFiles(const char*, SqxCallback, void*) {
  ADD_FAILURE() << "the session never repairs archives";
  return SQX_ERROR_NOT_SUPPORTED;
}

int AddFiles(const char* archivePath, SqxFileList* files, SqxAddOptions* options,
             SqxCallback callback, void* userValue) {
  // Names and options are copied before the first callback, so the record shows them as handed
  // over. `options` is dereferenced and must not be null.
  FakeCall call{"AddFiles", archivePath, Names(files), *options, std::nullopt, {}};
  return Current().Run(std::move(call), callback, userValue);
}

int ExtractFiles(const char* archivePath, SqxFileList* names, SqxExtractOptions* options,
                 SqxCallback callback, void* userValue) {
  FakeCall call{"ExtractFiles", archivePath, Names(names), std::nullopt, *options, {}};
  return Current().Run(std::move(call), callback, userValue);
}

int ListFiles(const char* archivePath, SqxFileList* masks, SqxArcFileList* entries,
              SqxArchiveInfo* info, SqxExtractOptions* options, SqxCallback callback,
              void* userValue) {
  EXPECT_NE(info, nullptr);
  FakeArchiver& fake = Current();
  // The entries are filled in before the callbacks run, so they are in the list even when a
  // callback aborts. `listing` is not used up, unlike the script.
  for (const std::string& name : fake.listing)
    AppendToList(entries, name.c_str());
  FakeCall call{"ListFiles", archivePath, Names(masks), std::nullopt, *options, {}};
  return fake.Run(std::move(call), callback, userValue);
}

} // namespace

FakeStep AddStep(std::string source) {
  FakeStep step;
  step.notification = SQX_NOTIFY_NEXT_FILE_ADD;
  step.fileName = std::move(source);
  return step;
}

FakeStep ExtractStep(std::string proposedPath) {
  FakeStep step;
  step.notification = SQX_NOTIFY_NEXT_FILE_EXTRACT;
  step.outputPath = std::move(proposedPath);
  return step;
}

FakeStep ProgressStep(int percent) {
  FakeStep step;
  step.notification = SQX_NOTIFY_PROGRESS;
  step.value = percent;
  return step;
}

FakeArchiver::FakeArchiver() {
  if (current != nullptr) std::abort();
  current = this;
}

FakeArchiver::~FakeArchiver() {
  current = nullptr;
}

ArchiverCalls FakeArchiver::Calls() const {
  ArchiverCalls calls;
  calls.InitFileList = &InitFileList;
  calls.DoneFileList = &DoneFileList;
  calls.AddFileList = &AddFileList;
  calls.InitArcFileList = &InitArcFileList;
  calls.DoneArcFileList = &DoneArcFileList;
  calls.AddArchiveComment = &AddArchiveComment;
  calls.AddFileComments = &AddFileComments;
  calls.AddFiles = &AddFiles;
  calls.ExtractFiles = &ExtractFiles;
  calls.TestFiles = &TestFiles;
  calls.DeleteFiles = &DeleteFiles;
  calls.ListFiles = &ListFiles;
  calls.RepairFiles = &RepairFiles;
  return calls;
}

int FakeArchiver::Run(FakeCall call, SqxCallback callback, void* userValue) {
  // Script and result are taken out first, so a following call starts with no steps and SQX_OK
  // even if this one is aborted.
  const std::vector<FakeStep> script = std::move(steps);
  steps.clear();
  const int scripted = result;
  result = SQX_OK;
  calls.push_back(std::move(call));
  for (const FakeStep& step : script) {
    SqxCallbackInfo info{};
    info.size = sizeof info;
    // The record starts zeroed and the last byte is never written, so a text too long for its
    // field is cut but still terminated.
    std::strncpy(info.fileName, step.fileName.c_str(), sizeof info.fileName - 1);
    std::strncpy(info.outputPath, step.outputPath.c_str(), sizeof info.outputPath - 1);
    info.notification = step.notification;
    info.value = step.value;
    info.volumeKind = step.volumeKind;
    info.volumeNumber = step.volumeNumber;
    const int answer = callback(userValue, &info);
    // The texts are read back from the record after the callback, which may have changed them.
    calls.back().answers.push_back(FakeAnswer{answer, info.fileName, info.outputPath});
    // The steps left and the scripted result are dropped: with three steps and an abort at the
    // second, two answers are recorded.
    if (answer == SQX_ANSWER_ABORT) return SQX_ERROR_ABORTED;
  }
  return scripted;
}

} // namespace corvane::archive
