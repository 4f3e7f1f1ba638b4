#pragma once

// The text of a registry export (".reg"): the line forms that the exporter writes and
// the importer reads, apart from the registry itself.
//
// A file starts with "REGEDIT4"; each key is an empty line, "[ROOT\path]" and one line
// per value, "name"=data. Exports made here carry a mark line after the header and
// write every value so that it comes back exactly, in the forms the registry editor
// reads from a REGEDIT4 file:
//
//   "name"="text"          REG_SZ whose text can stand between quotes; a backslash is
//                          written "\\" and a quotation mark "\"" (names likewise)
//   "name"=dword:0000000A  REG_DWORD of four bytes
//   "name"=hex:01,FF       REG_BINARY
//   "name"=hex(2):25,00    REG_SZ that quotes cannot hold (no terminator, a NUL or a line
//                          break inside), REG_EXPAND_SZ and REG_MULTI_SZ: the 8-bit text
//                          of their UTF-16 units, NULs included. In a REGEDIT4 file the
//                          registry editor converts these three types from 8-bit text,
//                          so they are not written as UTF-16 bytes.
//   "name"=hex(b):01,...   every other type (and a REG_DWORD that is not four bytes), by
//                          its type number in hexadecimal and its bytes as stored
//   "name"=raw(1):61,00,62 a text type whose bytes are no whole UTF-16 text (an odd
//                          length): the bytes as stored. This form is ours alone; the
//                          registry editor refuses the line, since no form of its own
//                          can hold such a value.
//
// Files without the mark were written by earlier versions, which left quotation marks
// and backslashes as they were and wrote other types with no data. They are read by the
// rules those versions were read by: every quotation mark of a value line is dropped,
// the name ends at the first "=", and data that starts with "hex:" or "dword:" is binary
// or a number whatever it was, so that old archives restore as they always did.
//
// Text encoding: the program's strings are UTF-8, and files (with the 8-bit text of the
// hex(1), hex(2) and hex(7) forms) are written in UTF-8, so that every name and text
// comes back exactly here. The registry editor reads a REGEDIT4 file in the system's
// ANSI code page instead, so for a manual import there, names and text outside ASCII
// come out wrongly. An unmarked file that is not valid UTF-8 comes from an earlier
// version on Windows and is read as Windows-1252, the ANSI code page of Western Europe
// and America.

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
