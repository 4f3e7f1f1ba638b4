/*
 * Parses INI text into sections of lines, answers lookups by section and key, and edits single
 * lines while leaving the others as they were. The constructor cuts the text into lines, ParseLine
 * classifies each one, and Text joins them again with their own endings. Element 0 of sections_
 * holds the lines before the first header and has no header of its own, so the loops over named
 * sections start at 1. Lookups go through maps from folded names to positions, which must be
 * rebuilt whenever lines or sections are removed.
 */
#include "platform/ini_document.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/text.h"

namespace corvane::platform {
namespace {

// A line made up only of these characters, 0x1a included, parses as blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

// The start and length of text without the blanks around it, within [begin, end).
std::pair<std::size_t, std::size_t> TrimmedSpan(std::string_view text, std::size_t begin,
                                                std::size_t end) {
  // The result is an offset into text, not a view, so a Line can keep it while its string is
  // moved. When everything is blank, the length is 0.
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  return {begin, end - begin};
}

std::string_view Trim(std::string_view text) {
  const auto [begin, length] = TrimmedSpan(text, 0, text.size());
  return text.substr(begin, length);
}

// Names are indexed by their folded form. Two names have the same folded form exactly
// when EqualsNoCase holds for them, so the index agrees with the program's comparison;
// most names are ASCII, and those fold without decoding.
std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Folding starts over from the untouched name, since earlier letters of the copy may already
    // be lowered.
    if (static_cast<unsigned char>(c) >= 0x80) return FoldCase(name);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return folded;
}

std::string_view StripQuotes(std::string_view value) {
  // The size check keeps a lone quote character from counting as both ends. Just one pair is
  // removed, and the two must match.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreakOrNul(std::string_view text) {
  // The explicit length is needed because a plain C string would end at the NUL and leave it out
  // of the search.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

// Lines before the first header go to sections_.back(), so sections_ must already hold its
// headerless first element here. A final line break does not produce an extra empty line, and a
// last line without one gets kNone.
IniDocument::IniDocument(std::string_view text) {
  std::size_t lf = 0;
  std::size_t otherEndings = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", position), text.size());
    LineEnding ending = LineEnding::kNone;
    std::size_t next = end;
    if (end < text.size()) {
      // CR LF has to be tested before a lone CR, or it would count as two line ends. For
      // "a=1\r\n", end is 3 and next is 5.
      if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
        ending = LineEnding::kCrLf, next = end + 2, ++otherEndings;
      } else if (text[end] == '\n') {
        ending = LineEnding::kLf, next = end + 1, ++lf;
      } else {
        ending = LineEnding::kCr, next = end + 1, ++otherEndings;
      }
    }
    Line line = ParseLine(std::string(text.substr(position, end - position)), ending);
    if (line.kind == LineKind::kHeader) {
      sections_.push_back(Section{std::move(line), {}, {}});
    } else {
      sections_.back().body.push_back(std::move(line));
    }
    position = next;
  }
  // Only a file whose every line ends with a bare LF is taken as a Unix file.
  newLineIsLf_ = lf > 0 && otherEndings == 0;
  for (Section& section : sections_)
    IndexKeys(section);
  IndexSections();
}

// Takes one line without its ending. The stored name and value positions refer to the untrimmed
// text, so the line can be written back unchanged. A blank line returns with the default kind.
IniDocument::Line IniDocument::ParseLine(std::string text, LineEnding ending) {
  Line line;
  line.text = std::move(text);
  line.ending = ending;
  const std::string_view view = line.text;
  const auto [begin, length] = TrimmedSpan(view, 0, view.size());
  if (length == 0) return line;
  const std::string_view trimmed = view.substr(begin, length);
  if (trimmed.front() == ';') {
    line.kind = LineKind::kComment;
    return line;
  }
  if (trimmed.front() == '[') {
    // The last "]" closes the header and what follows it is ignored: "[ main ] x" gives nameBegin
    // 2 and nameLength 4, while "[a]b]" is named "a]b".
    const std::size_t close = trimmed.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kHeader;
      std::tie(line.nameBegin, line.nameLength) = TrimmedSpan(view, begin + 1, begin + close);
      return line;
    }
    // Without "]" the line is no header; Windows then reads it as an ordinary line.
  }
  // The first "=" separates key from value, so " key = a=b" gives "key" and "a=b". A line such as
  // "=x" becomes an entry with an empty name, which stays in the text but is not indexed.
  const std::size_t equals = view.find('=', begin);
  if (equals == std::string_view::npos) {
    line.kind = LineKind::kText;
    return line;
  }
  line.kind = LineKind::kEntry;
  std::tie(line.nameBegin, line.nameLength) = TrimmedSpan(view, begin, equals);
  std::tie(line.valueBegin, line.valueLength) = TrimmedSpan(view, equals + 1, begin + length);
  return line;
}

// The map holds positions in body, so it must be rebuilt after lines are removed.
void IniDocument::IndexKeys(Section& section) {
  section.keys.clear();
  for (std::size_t i = 0; i < section.body.size(); ++i) {
    const Line& line = section.body[i];
    // try_emplace keeps the first occurrence of a key.
    if (line.kind == LineKind::kEntry && line.nameLength > 0) {
      section.keys.try_emplace(FoldName(line.Name()), i);
    }
  }
}

void IniDocument::IndexSections() {
  sectionIndex_.clear();
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    const std::string_view name = sections_[i].header.Name();
    // The first of several sections with the same name wins. Later ones still appear in Text and
    // ReadSections, but lookups do not reach them.
    if (!name.empty()) sectionIndex_.try_emplace(FoldName(name), i);
  }
}

// The pointer leads into sections_, so it must not be used after a section is added or erased. A
// blank name finds nothing, not the lines before the first header.
const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  name = Trim(name);
  if (name.empty()) return nullptr;
  const auto found = sectionIndex_.find(FoldName(name));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

IniDocument::Section* IniDocument::FindSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const IniDocument::Line* IniDocument::FindEntry(const Section& section,
                                                std::string_view key) const {
  key = Trim(key);
  if (key.empty()) return nullptr;
  const auto found = section.keys.find(FoldName(key));
  return found == section.keys.end() ? nullptr : &section.body[found->second];
}

std::string IniDocument::Text() const {
  std::size_t size = 0;
  for (const Section& section : sections_) {
    // Two characters is the longest ending, so the sum is an upper bound and text does not have to
    // grow.
    size += section.header.text.size() + 2;
    for (const Line& line : section.body)
      size += line.text.size() + 2;
  }
  std::string text;
  text.reserve(size);
  auto append = [&text](const Line& line) {
    text += line.text;
    switch (line.ending) {
    case LineEnding::kNone:
      break;
    case LineEnding::kCrLf:
      text += "\r\n";
      break;
    case LineEnding::kLf:
      text += '\n';
      break;
    case LineEnding::kCr:
      text += '\r';
      break;
    }
  };
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) append(sections_[i].header);
    for (const Line& line : sections_[i].body)
      append(line);
  }
  return text;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  const Section* found = FindSection(section);
  const Line* entry = found ? FindEntry(*found, key) : nullptr;
  // An entry with an empty value returns an empty string; the default is for a missing entry.
  // Quotes are stripped from the stored value, not from the default.
  return std::string(entry ? StripQuotes(entry->Value()) : defaultValue);
}

// Keys come in file order with the file's spelling, and a repeated key is listed each time.
std::vector<std::string> IniDocument::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->body) {
      if (line.kind == LineKind::kEntry && line.nameLength > 0) keys.emplace_back(line.Name());
    }
  }
  return keys;
}

// Entries are rebuilt without blanks around "=", but quotes stay: "a = 'b'" becomes "a='b'". Lines
// without "=" are included, while comments and entries without a name are left out.
std::vector<std::string> IniDocument::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> lines;
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->body) {
      if (line.kind == LineKind::kEntry && line.nameLength > 0) {
        std::string text(line.Name());
        text += '=';
        text += line.Value();
        lines.push_back(std::move(text));
      } else if (line.kind == LineKind::kText) {
        lines.emplace_back(Trim(line.text));
      }
    }
  }
  return lines;
}

std::vector<std::string> IniDocument::ReadSections() const {
  std::vector<std::string> names;
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    const std::string_view name = sections_[i].header.Name();
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

bool IniDocument::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool IniDocument::ValueExists(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  // A key with an empty value counts as existing.
  return found && FindEntry(*found, key);
}

std::string_view IniDocument::NewLine() const {
  return newLineIsLf_ ? "\n" : "\r\n";
}

// Gives the line before body[bodyIndex] (the section's header when bodyIndex is 0) an
// ending when it has none, which only the last line of a file can lack, so that a new
// line can follow it.
void IniDocument::EndLineBefore(Section& section, std::size_t bodyIndex) {
  Line* before = nullptr;
  if (bodyIndex > 0) {
    before = &section.body[bodyIndex - 1];
  } else if (&section != &sections_.front()) {
    // The address comparison requires section to be an element of sections_, not a copy. The first
    // section has no header to end.
    before = &section.header;
  }
  if (before != nullptr && before->ending == LineEnding::kNone) {
    before->ending = newLineIsLf_ ? LineEnding::kLf : LineEnding::kCrLf;
  }
}

// Expects a trimmed name that has no section yet. The former last line must get its ending first,
// or the new header would be joined to it.
void IniDocument::AppendSection(std::string_view name, Line entry) {
  Section& last = sections_.back();
  EndLineBefore(last, last.body.size());
  std::string header = "[";
  header += name;
  header += ']';
  Section section;
  // The ending is read here, before entry is moved from.
  section.header = ParseLine(std::move(header), entry.ending);
  section.body.push_back(std::move(entry));
  IndexKeys(section);
  sections_.push_back(std::move(section));
  sectionIndex_.try_emplace(FoldName(name), sections_.size() - 1);
}

Status IniDocument::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // ParseLine drops blanks after "=", so leading ones could not be read back and would upset the
  // comparison with the stored value.
  while (!value.empty() && IsBlank(value.front()))
    value.remove_prefix(1);
  if (section.empty() || HasLineBreakOrNul(section)) {
    return MakeError("An INI section name must be one line of text: \"" + std::string(section) +
                     "\"");
  }
  // Such keys would parse as something else: key "a=b" with value "c" would read back as key "a"
  // with value "b=c", and a leading ";" would make a comment.
  if (key.empty() || HasLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
      key.front() == ';' || key.front() == '[') {
    return MakeError("An INI key must be one line of text without \"=\" that does not start "
                     "with \";\" or \"[\": \"" +
                     std::string(key) + "\"");
  }
  if (HasLineBreakOrNul(value)) {
    return MakeError("An INI value must be one line of text (key \"" + std::string(key) + "\")");
  }

  const LineEnding ending = newLineIsLf_ ? LineEnding::kLf : LineEnding::kCrLf;
  std::string text(key);
  text += '=';
  text += value;

  Section* found = FindSection(section);
  if (found == nullptr) {
    AppendSection(section, ParseLine(std::move(text), ending));
    modified_ = true;
    return Status::Ok();
  }
  if (const auto existing = found->keys.find(FoldName(key)); existing != found->keys.end()) {
    Line& line = found->body[existing->second];
    // The stored text is compared with its quotes, so writing x over "x" is a change. An equal
    // value leaves both the line's layout and modified_ alone.
    if (line.Value() == value) return Status::Ok();
    // The key keeps the spelling it has in the file.
    std::string rewritten(line.Name());
    rewritten += '=';
    rewritten += value;
    // The line stays at its position and keeps its ending, so the key index remains valid.
    // Indentation and blanks around "=" are lost.
    line = ParseLine(std::move(rewritten), line.ending);
    modified_ = true;
    return Status::Ok();
  }
  // A new key goes after the section's last entry or plain line: trailing blank lines and
  // comments usually belong to what follows the section.
  std::size_t at = found->body.size();
  // With the body "a=1", blank, "; note", at goes from 3 to 1 and the new key lands right below
  // "a=1". If there are only blanks and comments, it reaches 0, directly below the header.
  while (at > 0 && (found->body[at - 1].kind == LineKind::kBlank ||
                    found->body[at - 1].kind == LineKind::kComment)) {
    --at;
  }
  EndLineBefore(*found, at);
  found->body.insert(found->body.begin() + static_cast<std::ptrdiff_t>(at),
                     ParseLine(std::move(text), ending));
  // Every entry of the section lies before the insertion point, so the indexes of the
  // existing keys stay valid.
  found->keys.emplace(FoldName(key), at);
  modified_ = true;
  return Status::Ok();
}

void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  Section* found = FindSection(section);
  if (found == nullptr || FindEntry(*found, key) == nullptr) return;
  const std::string folded = FoldName(Trim(key));
  // All occurrences go, since otherwise a later duplicate would become the key's value after the
  // deletion.
  std::erase_if(found->body, [&folded](const Line& line) {
    return line.kind == LineKind::kEntry && line.nameLength > 0 && FoldName(line.Name()) == folded;
  });
  // Later lines have moved up, so the stored positions no longer fit.
  IndexKeys(*found);
  modified_ = true;
}

// Removes every section of that name with its whole body, comments included. A name that is not
// found leaves modified_ unchanged.
void IniDocument::EraseSection(std::string_view section) {
  section = Trim(section);
  if (FindSection(section) == nullptr) return;
  const std::string folded = FoldName(section);
  // The search skips the headerless first element, which must stay in place for the other methods.
  auto first = std::next(sections_.begin());
  sections_.erase(std::remove_if(first, sections_.end(),
                                 [&folded](const Section& candidate) {
                                   return FoldName(candidate.header.Name()) == folded;
                                 }),
                  sections_.end());
  IndexSections();
  modified_ = true;
}

} // namespace corvane::platform
