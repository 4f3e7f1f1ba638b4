// The library's exported calls: argument checks, the name lists, and a barrier that keeps
// every C++ exception inside the library, since the caller is C.

#include "archive/cvbzip/cvbzip.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/cvbzip/add_files.h"
#include "archive/cvbzip/read_files.h"
#include "platform/utf8_locale.h"

namespace {

using namespace corvane::cvbzip;

// Runs work and hands back its result code unchanged; anything it throws becomes
// SQX_ERROR_INTERNAL. The locale scope covers the whole of work, callbacks made from it included.
template <class Work> int Guarded(Work work) {
  // libarchive converts names through the C library's locale.
  corvane::platform::ScopedUtf8Locale utf8;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return SQX_ERROR_INTERNAL;
  } catch (...) {
    return SQX_ERROR_INTERNAL;
  }
}

// Entries are released with std::free, so each must come from the malloc family, not from new. A
// null head frees nothing.
void FreeEntries(SqxListEntry* entry) {
  while (entry != nullptr) {
    // Read before the free, because the link lives inside the entry being released.
    SqxListEntry* next = entry->next;
    std::free(entry);
    entry = next;
  }
}

template <class List> int InitList(List* list) {
  if (list == nullptr) return SQX_ERROR_INVALID_ARGUMENT;
  *list = List{};
  return SQX_OK;
}

// Clearing the list after freeing leaves no dangling pointers, so a second call finds a null head
// and returns SQX_OK again.
template <class List> int DoneList(List* list) {
  if (list == nullptr) return SQX_ERROR_INVALID_ARGUMENT;
  FreeEntries(list->first);
  *list = List{};
  return SQX_OK;
}

// The null test must come first, since size is read through the pointer. The match is exact: only
// 3740 passes, so a record left zero-filled is refused.
bool HasSize(const SqxAddOptions* options) {
  return options != nullptr && options->size == static_cast<int32_t>(sizeof(SqxAddOptions));
}

bool HasSize(const SqxExtractOptions* options) {
  return options != nullptr && options->size == static_cast<int32_t>(sizeof(SqxExtractOptions));
}

} // namespace

extern "C" {

int SqxInitFileList(SqxFileList* list) {
  return InitList(list);
}
int SqxDoneFileList(SqxFileList* list) {
  return DoneList(list);
}
int SqxInitArcFileList(SqxArcFileList* list) {
  return InitList(list);
}
int SqxDoneArcFileList(SqxArcFileList* list) {
  return DoneList(list);
}

int SqxAddFileList(const char* name, SqxFileList* list) {
  if (name == nullptr || list == nullptr) return SQX_ERROR_INVALID_ARGUMENT;
  return AppendName(list->first, list->last, list->count, name) ? SQX_OK : SQX_ERROR_INTERNAL;
}

// The arguments are not looked at, so even null pointers get SQX_ERROR_NOT_SUPPORTED rather than
// SQX_ERROR_INVALID_ARGUMENT.
int SqxAddArchiveComment(const char*, const char*, SqxCallback, void*) {
  return SQX_ERROR_NOT_SUPPORTED;
}

int SqxAddFileComments(const char*, SqxFileList*, const char*, SqxCallback, void*) {
  return SQX_ERROR_NOT_SUPPORTED;
}

int SqxAddFiles(const char* archivePath, SqxFileList* files, SqxAddOptions* options,
                SqxCallback callback, void* userValue) {
  // Must precede the lambda below, which dereferences files and options.
  if (archivePath == nullptr || files == nullptr || !HasSize(options)) {
    return SQX_ERROR_INVALID_ARGUMENT;
  }
  // Capturing by reference is sound because Guarded runs the lambda before it returns.
  return Guarded([&] { return AddFiles(archivePath, *files, *options, callback, userValue); });
}

int SqxExtractFiles(const char* archivePath, SqxFileList* names, SqxExtractOptions* options,
                    SqxCallback callback, void* userValue) {
  if (archivePath == nullptr || names == nullptr || !HasSize(options)) {
    return SQX_ERROR_INVALID_ARGUMENT;
  }
  // Options go on as a pointer, not a reference, because SqxTestFiles calls the same function with
  // null.
  return Guarded([&] { return ExtractFiles(archivePath, *names, options, callback, userValue); });
}

// The options parameter is unnamed and never read, so a record with a wrong size is accepted here,
// unlike in SqxExtractFiles.
int SqxTestFiles(const char* archivePath, SqxFileList* names, SqxExtractOptions*,
                 SqxCallback callback, void* userValue) {
  if (archivePath == nullptr || names == nullptr) return SQX_ERROR_INVALID_ARGUMENT;
  // The null options are what set a test apart from an extraction.
  return Guarded([&] { return ExtractFiles(archivePath, *names, nullptr, callback, userValue); });
}

int SqxDeleteFiles(const char*, SqxFileList*, SqxCallback, void*) {
  return SQX_ERROR_NOT_SUPPORTED;
}

int SqxListFiles(const char* archivePath, SqxFileList* masks, SqxArcFileList* entries,
                 SqxArchiveInfo* info, SqxExtractOptions*, SqxCallback callback, void* userValue) {
  // info is left out of this check and passed on as it came, null included.
  if (archivePath == nullptr || masks == nullptr || entries == nullptr) {
    return SQX_ERROR_INVALID_ARGUMENT;
  }
  return Guarded(
      [&] { return ListFiles(archivePath, *masks, *entries, info, callback, userValue); });
}

int SqxRepairFiles(const char*, SqxCallback, void*) {
  return SQX_ERROR_NOT_SUPPORTED;
}

} // extern "C"
