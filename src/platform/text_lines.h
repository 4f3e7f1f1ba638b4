#pragma once

// Plain text files as lists of lines, as the program reads and rewrites registry exports,
// account lists and other line-based files. Lines are bytes: nothing is converted, so a
// file in a Windows code page comes back in it (a byte-order mark stays part of the first
// line). CR LF, LF and a lone CR each end a line, so files from any system read alike; the
// line ending after the last line is optional. Files are written the Windows way, with
// CR LF after every line, through WriteFileAtomic.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

// "a\r\nb" and "a\r\nb\r\n" both give {"a", "b"}; an empty text gives no line, and
// "\r\n" one empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Each line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

Result<std::vector<std::string>> ReadTextLines(const std::filesystem::path& path);

// Replaces the file (or creates it) with the lines.
Status WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Adds the lines at the end of the file, creating it when it is missing. When the file's
// last line has no line ending, one (CR LF) is added first, so that the new lines never
// run into it.
Status AppendTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

} // namespace corvane::platform
