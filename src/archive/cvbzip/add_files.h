#pragma once

#include "archive/cvbzip/cvbzip.h"

namespace corvane::cvbzip {

// The work of SqxAddFiles, with its arguments checked; may throw std::bad_alloc.
int AddFiles(const char* archivePath, const SqxFileList& files, const SqxAddOptions& options,
             SqxCallback callback, void* userValue);

} // namespace corvane::cvbzip
