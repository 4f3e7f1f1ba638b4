#pragma once

#include "archive/cvbzip/cvbzip.h"

namespace corvane::cvbzip {

// The work of SqxExtractFiles (options given), SqxTestFiles (options null) and
// SqxListFiles, with their arguments checked; may throw std::bad_alloc.
int ExtractFiles(const char* archivePath, const SqxFileList& names,
                 const SqxExtractOptions* options, SqxCallback callback, void* userValue);
int ListFiles(const char* archivePath, const SqxFileList& masks, SqxArcFileList& entries,
              SqxArchiveInfo* info, SqxCallback callback, void* userValue);

// Appends a name to a list; false when memory ran out.
bool AppendName(SqxListEntry*& first, SqxListEntry*& last, intptr_t& count, const char* name);

} // namespace corvane::cvbzip
