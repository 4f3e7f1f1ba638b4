/*
 * Cuts text into lines and puts lines back together, with the file functions built on these two
 * steps. Reading and writing pass whole files through them, so rewriting a file turns its line
 * endings into CR LF, while appending keeps the existing bytes as they are.
 */
#include "platform/text_lines.h"

#include <system_error>

#include "platform/file_io.h"

namespace corvane::platform {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(position));
      break;
    }
    lines.emplace_back(text.substr(position, end - position));
    position = end + 1;
    // CR LF counts as one ending: in "a\r\nb" the CR at 1 moves position to 2, and the LF there
    // moves it on to 3.
    if (text[end] == '\r' && position < text.size() && text[position] == '\n') ++position;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines)
    size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

Result<std::vector<std::string>> ReadTextLines(const std::filesystem::path& path) {
  Result<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return bytes.error();
  return SplitLines(*bytes);
}

Status WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  return WriteFileAtomic(path, JoinLines(lines));
}

Status AppendTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string text;
  std::error_code error;
  // When the check itself fails the file is still read, so that its content is kept or the read's
  // error returned, rather than replaced by the new lines alone.
  if (std::filesystem::exists(path, error) || error) {
    Result<std::string> bytes = ReadFileBytes(path);
    if (!bytes) return bytes.error();
    text = std::move(bytes).value();
  }
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  text += JoinLines(lines);
  return WriteFileAtomic(path, text);
}

} // namespace corvane::platform
