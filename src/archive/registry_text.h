#pragma once

// The text of a registry export (".reg"): the line forms that the exporter writes and
// the importer reads, apart from the registry itself.
//
// A file starts with "REGEDIT4"; each key is an empty line, "[ROOT\path]" and one line
// per value, "name"=data. Exports made here carry a mark line after the header and
// write every value so that it comes back exactly:
//
//   "name"="text"        REG_SZ whose text can stand between quotes; "\" is written "\\"
//                        and a quotation mark "\"", as the registry editor expects
//   "name"=dword:0000000A  REG_DWORD of four bytes
//   "name"=hex:01,FF     REG_BINARY
//   "name"=hex(2):...    every other type (and a REG_SZ or REG_DWORD whose bytes the
//                        forms above cannot hold: no terminator, an odd length, a line
//                        break), by its type number in hexadecimal and its raw bytes
//
// Files without the mark were written by earlier versions, which left quotation marks
// and backslashes as they were and wrote other types with no data. They are read by the
// rules those versions were read by: every quotation mark of a value line is dropped,
// the name ends at the first "=", and data that starts with "hex:" or "dword:" is binary
// or a number whatever it was, so that old archives restore as they always did.
//
// Text encoding: the program's strings are UTF-8, and files are written in UTF-8. (The
// registry editor reads a REGEDIT4 file in the system's ANSI code page, so it shows
// names and strings outside ASCII wrongly; the types written as bytes are unaffected.)
// An unmarked file that is not valid UTF-8 comes from an earlier version on Windows and
// is read as Windows-1252, the ANSI code page of Western Europe and America.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"

namespace corvane::archive {

inline constexpr std::string_view kRegHeader = "REGEDIT4";
// The line after the header that marks a file as written in the exact form.
inline constexpr std::string_view kEscapedMark = "; Corvane escaped strings";

// How a file's value lines are to be read.
enum class RegTextForm { kEscaped, kEarlier };

// "[HKEY_CURRENT_USER\Software\RIT]"; "[HKEY_CURRENT_USER]" for the root itself.
std::string KeyLine(std::string_view rootName, std::string_view keyPath);

// A value in the exact form.
std::string ValueLine(const platform::NamedValue& value);

// The root name and key path of a key line whose leading blanks are gone: the first and
// last characters are dropped, the root name ends at the first backslash and the rest
// is the path. A line without a backslash names a root itself.
struct KeyLineParts {
  std::string rootName;
  std::string keyPath;
};
KeyLineParts ParseKeyLine(std::string_view line);

// A value line whose leading blanks are gone. An error names what is malformed (a bad
// hexadecimal number or byte, and in the exact form anything it does not hold).
// nullopt for a line that names no value (an earlier file's line without "=").
platform::Result<std::optional<platform::NamedValue>> ParseValueLine(std::string_view line,
                                                                     RegTextForm form);

// The form of a file: exact when the mark comes before the first key line.
RegTextForm FormOf(const std::vector<std::string>& lines);

// The lines of a file's bytes, with an earlier file in Windows-1252 turned into UTF-8.
std::vector<std::string> RegTextLines(std::string_view bytes);

// Lines as the importer sees them: without the blanks they start with.
std::string_view WithoutLeadingBlanks(std::string_view line);

} // namespace corvane::archive
