#pragma once

// The archiver library writes each extracted file under a temporary name beside its
// destination, "<name>.part-" and 32 lower-case hexadecimal digits, marked in use until it
// is renamed into place (platform/file_io.h). A restore killed meanwhile leaves such files
// in the client's folders; the next extraction into a folder removes them.

#include <string_view>

#include "platform/file_system.h"

namespace corvane::archive {

// True for a name the library gives a file it is extracting.
bool IsExtractionTemporaryName(std::string_view fileName);

// Removes from a folder (a Windows path) the files of that pattern that no living writer
// marks: nothing else, and never the temporary file of an extraction under way.
void RemoveExtractionLeftovers(const platform::FileSystem& files, std::string_view folder);

} // namespace corvane::archive
