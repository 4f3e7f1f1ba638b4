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
// Files the registry editor writes are read as the registry editor reads them. Such a
// file starts with "REGEDIT4" or "Windows Registry Editor Version 5.00" (the version-5
// form, which the editor writes in UTF-16LE with a byte-order mark). Besides the forms
// above it holds "@=" for the default value, "[-ROOT\path]" (delete the key with its
// subkeys), "name"=- (delete the value) and "hex" data continued over several lines,
// each but the last ending in a backslash and the next starting with blanks. In the
// version-5 form the bytes of hex(1), hex(2) and hex(7) are UTF-16LE as stored; in a
// REGEDIT4 file they are the 8-bit text described above. An unmarked REGEDIT4 file is
// taken for the registry editor's when it plainly is: it is UTF-16, or it holds a form
// earlier versions never wrote ("hex(N):", a continued line, "@=", an escaped quotation
// mark, "[-" or "=-"). A line of no known form in such a file, or in one of the exact
// form, is an error, never a line to pass over, since an import that leaves out what it
// could not read must not look like a success; so is a file of any form that does not
// start with one of the two headers, or whose bytes do not decode.
//
// Text encoding: the program's strings are UTF-8, and files (with the 8-bit text of the
// hex(1), hex(2) and hex(7) forms) are written in UTF-8, so that every name and text
// comes back exactly here. The registry editor reads a REGEDIT4 file in the system's
// ANSI code page instead, so for a manual import there, names and text outside ASCII
// come out wrongly. An unmarked file that is not valid UTF-8 comes from an earlier
// version or from the registry editor on Windows and is read as Windows-1252, the ANSI
// code page of Western Europe and America; so is the 8-bit text of a hex(1), hex(2) or
// hex(7) value of the registry editor's REGEDIT4 file that is not valid UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"

namespace corvane::archive {

inline constexpr std::string_view kRegHeader = "REGEDIT4";
inline constexpr std::string_view kUnicodeRegHeader = "Windows Registry Editor Version 5.00";
// The line after the header that marks a file as written in the exact form.
inline constexpr std::string_view kEscapedMark = "; Corvane escaped strings";
// The line the reader puts after the header of a REGEDIT4 file it found to be the
// registry editor's, so that the lines keep their form when a caller writes them back
// and reads them again: once decoded and joined, the signs it was found by may be gone.
inline constexpr std::string_view kEditorMark = "; Corvane registry editor form";

// How a file's value lines are to be read: the exact form, the earlier line rules, or
// the registry editor's REGEDIT4 and version-5 forms.
enum class RegTextForm { kEscaped, kEarlier, kEditor, kUnicodeEditor };

// "[HKEY_CURRENT_USER\Software\RIT]"; "[HKEY_CURRENT_USER]" for the root itself.
std::string KeyLine(std::string_view rootName, std::string_view keyPath);

// A value in the exact form.
std::string ValueLine(const platform::NamedValue& value);

// The root name and key path of a key line whose leading blanks are gone: the first and
// last characters are dropped, the root name ends at the first backslash and the rest
// is the path. A line without a backslash names a root itself.
// "[-ROOT\path]" names a key to delete: the minus is not part of the root name.
struct KeyLineParts {
  std::string rootName;
  std::string keyPath;
  bool deletes = false;
};
KeyLineParts ParseKeyLine(std::string_view line);

// A value line whose leading blanks are gone. An error names what is malformed (a bad
// hexadecimal number or byte, and in the exact form anything it does not hold).
// nullopt for a line that names no value (an earlier file's line without "=") and for
// one that deletes a value.
platform::Result<std::optional<platform::NamedValue>> ParseValueLine(std::string_view line,
                                                                     RegTextForm form);

// A value line with what it asks for: the value to set, or with `deletes` the name of a
// value to delete ("name"=-, which only the registry editor's forms and the exact form
// hold).
struct ValueLineParts {
  platform::NamedValue named;
  bool deletes = false;
};
platform::Result<std::optional<ValueLineParts>> ParseValueLineParts(std::string_view line,
                                                                    RegTextForm form);

// The form of a file's lines: the version-5 form when its header says so, the exact form
// or the registry editor's REGEDIT4 form when their mark comes before the first key line,
// the registry editor's REGEDIT4 form when a line plainly is one of its own, and the
// earlier rules otherwise.
RegTextForm FormOf(const std::vector<std::string>& lines);

// The lines of a file's bytes as the importer reads them: decoded to UTF-8 from UTF-16LE
// or UTF-8 (a byte-order mark dropped; an unmarked file that is not valid UTF-8 read as
// Windows-1252, see above), and, outside the earlier rules, without trailing blanks, with
// each continued line joined to the one it continues and a REGEDIT4 file of the registry
// editor marked as such. An error names the file and says why it cannot be read: its
// first line is no header, or its bytes do not decode.
platform::Result<std::vector<std::string>> ReadRegText(std::string_view bytes,
                                                       std::string_view fileName);

// ReadRegText for callers that look into a file without importing it: a file that cannot
// be read gives its lines as they stand, so that its import reports the same error.
std::vector<std::string> RegTextLines(std::string_view bytes);

// Lines that are already decoded (an import through RegistryData) brought into the form
// ReadRegText gives: continued lines joined and the registry editor's REGEDIT4 form
// marked. Lines in that form come back unchanged.
std::vector<std::string> NormalizedRegTextLines(std::vector<std::string> lines);

// Lines as the importer sees them: without the blanks they start with.
std::string_view WithoutLeadingBlanks(std::string_view line);

} // namespace corvane::archive
