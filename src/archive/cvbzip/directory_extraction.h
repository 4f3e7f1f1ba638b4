#pragma once

// Extraction from an archive whose directory the library read itself: entries are
// inflated (and decrypted) on worker threads ahead of the calling thread, which alone
// talks to the program, in archive order, exactly as the libarchive path does: the
// next-file notice before each file, its progress, the password question when the first
// encrypted entry's data is needed, the same result codes. Read-ahead is capped in bytes
// and entries, so memory stays bounded whatever the archive holds.

#include <string>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/entry_inflater.h"
#include "archive/cvbzip/library_support.h"
#include "archive/cvbzip/zip_directory.h"

namespace corvane::cvbzip {

// Extracts (options given) or checks (options null) the entries that names matches. The
// result code of SqxExtractFiles or SqxTestFiles.
int ExtractFromDirectory(const ArchiveStream& stream, const ZipDirectory& directory,
                         const SqxFileList& names, const SqxExtractOptions* options,
                         const std::string& outputFolder, CallbackChannel& channel,
                         const HostPaths& paths);

} // namespace corvane::cvbzip
