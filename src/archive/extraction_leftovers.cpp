#include "archive/extraction_leftovers.h"

#include <algorithm>

#include "platform/file_io.h"

namespace corvane::archive {
namespace {

constexpr std::string_view kMark = ".part-";
constexpr std::size_t kTokenLength = 32;

bool IsLowerHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

bool IsExtractionTemporaryName(std::string_view fileName) {
  // The name the file will have comes first; a name that is only the mark and a token
  // was never made by the library.
  if (fileName.size() <= kMark.size() + kTokenLength) return false;
  const std::string_view tail = fileName.substr(fileName.size() - kMark.size() - kTokenLength);
  return tail.starts_with(kMark) &&
         std::all_of(tail.begin() + kMark.size(), tail.end(), IsLowerHexDigit);
}

void RemoveExtractionLeftovers(const platform::FileSystem& files, std::string_view folder) {
  const platform::Result<std::filesystem::path> host = files.Paths().ToHostPath(folder);
  if (!host) return;
  platform::RemoveUnusedFilesIn(*host, IsExtractionTemporaryName);
}

} // namespace corvane::archive
