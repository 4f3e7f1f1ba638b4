#pragma once

// The text of one INI file, parsed once into lines and edited in place, so that a change
// rewrites only the lines it concerns and every other byte of the file stays as it was
// (line endings, comments, odd spacing, bytes in any character set). IniFile binds a
// document to a file on disk; the document itself does no input or output.
//
// The reading rules are those of the Windows profile-string functions:
// - A line is ended by CR LF, LF or a lone CR. Blanks (space, tab, vertical tab, form
//   feed and the DOS end-of-file mark 0x1A) around a line, a section name, a key and a
//   value do not count.
// - A line that starts (after its blanks) with "[" and holds a "]" starts a section; the
//   name is the text up to the last "]". Text after that "]" is ignored. Lines before
//   the first section belong to no section and cannot be read.
// - A line that starts with ";" is a comment. Any other line with "=" is an entry: its
//   key is the text before the first "=", its value the text after it. A line without
//   "=" is kept and shows up in a section's lines, but it is no key.
// - Section names and keys compare without regard to case (FoldCase of text.h, the
//   program's one case-insensitive comparison). When a section or a key occurs twice,
//   the first occurrence wins; later ones are kept but not read.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

class IniDocument {
public:
  IniDocument() = default;
  explicit IniDocument(std::string_view text);

  // The whole text with every change applied.
  std::string Text() const;

  // The value of a key, with one pair of enclosing quotes (double or single) removed;
  // the default when the section or the key does not exist.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // The keys of a section in file order, spelled as in the file. A key written twice is
  // listed twice, as Windows lists it.
  std::vector<std::string> ReadSection(std::string_view section) const;

  // The lines of a section as Windows returns them for a whole section: every line that
  // is neither blank nor a comment, an entry as key "=" value with the blanks around both
  // removed and the value's quotes kept, any other line as it stands without its blanks.
  // Programs count these lines to know how many numbered keys a section holds.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

  // The names of all sections in file order, a repeated section as often as it occurs.
  std::vector<std::string> ReadSections() const;

  // A section exists when its header is in the text, with or without keys; a key
  // exists when it has an entry, even with an empty value.
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // Sets a key, creating its section (appended at the end of the text) or the key
  // (appended after the section's last line that is neither blank nor a comment) as
  // needed. An existing key's line is rewritten as its key, "=" and the new value, with
  // its own line ending. Leading blanks of the value are dropped, as Windows drops them.
  // Names and values that the file could not hold as given are refused: a line break in
  // any of them, an empty name, a key with "=" or one that starts with ";" or "[".
  Status WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Removes every line of the key in the section, so that it then reads as missing.
  void DeleteKey(std::string_view section, std::string_view key);

  // Removes every occurrence of the section with its lines.
  void EraseSection(std::string_view section);

  // Whether a change was made since the text was parsed or last marked as saved.
  bool Modified() const { return modified_; }
  void MarkSaved() { modified_ = false; }

private:
  enum class LineKind : unsigned char { kBlank, kComment, kHeader, kEntry, kText };
  enum class LineEnding : unsigned char { kNone, kCrLf, kLf, kCr };

  struct Line {
    std::string text; // without its line ending
    LineEnding ending = LineEnding::kNone;
    LineKind kind = LineKind::kBlank;
    // Positions in text: the section name of a header, the key of an entry.
    std::size_t nameBegin = 0;
    std::size_t nameLength = 0;
    // The value of an entry, blanks removed, quotes kept.
    std::size_t valueBegin = 0;
    std::size_t valueLength = 0;

    std::string_view Name() const { return std::string_view(text).substr(nameBegin, nameLength); }
    std::string_view Value() const {
      return std::string_view(text).substr(valueBegin, valueLength);
    }
  };

  struct Section {
    Line header; // unused for the lines before the first section
    std::vector<Line> body;
    // Folded key -> index in body of its first entry.
    std::unordered_map<std::string, std::size_t> keys;
  };

  static Line ParseLine(std::string text, LineEnding ending);
  static void IndexKeys(Section& section);
  void IndexSections();
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  const Line* FindEntry(const Section& section, std::string_view key) const;
  std::string_view NewLine() const;
  void EndLineBefore(Section& section, std::size_t bodyIndex);
  void AppendSection(std::string_view name, Line entry);

  // sections_[0] holds the lines before the first section header.
  std::vector<Section> sections_ = std::vector<Section>(1);
  // Folded section name -> index of its first occurrence in sections_.
  std::unordered_map<std::string, std::size_t> sectionIndex_;
  // New lines end like the file's lines: LF when every line of the file ends with a bare
  // LF, CR LF otherwise (and in a new file), as Windows writes them.
  bool newLineIsLf_ = false;
  bool modified_ = false;
};

} // namespace corvane::platform
