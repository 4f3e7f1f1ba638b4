/*
 * Keeps one INI file in memory between a single read and any number of writes. The constructor
 * turns the file's bytes into text and remembers their encoding, the IniDocument answers reads and
 * takes edits, and Flush turns its text back into bytes of that encoding. The load status is
 * checked before each change and each Flush, so a failed load cannot end in an overwrite; reads
 * skip the check and find an empty document. A moved-from object has no state left and may only be
 * destroyed or assigned to.
 */
#include "platform/ini_file.h"

#include <system_error>

#include "platform/file_io.h"
#include "platform/ini_document.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

// Found by Decode and needed again by Encode. kBytes stands for a file without a mark, whatever
// its character set.
enum class Encoding { kBytes, kUtf8Bom, kUtf16Le, kUtf16Be };

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Joins byte pairs into units: 41 00 in little-endian order gives (0x00 << 8) | 0x41 = 0x0041. The
// halved size would drop an odd last byte, so Decode checks the length first.
std::u16string BytesToUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Without the cast, a byte from 0x80 up could be negative as a char and fill the upper bits of
    // the unit.
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return units;
}

std::string Utf16ToBytes(std::u16string_view units, bool bigEndian) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

struct DecodedText {
  Encoding encoding = Encoding::kBytes;
  std::string text;
  // The file starts like UTF-16 but is no whole UTF-16 text.
  bool damagedUtf16 = false;
};

// The text of a file as the document parses it. A UTF-16 file is taken as UTF-16 only
// when it converts to UTF-8 and back unchanged, since anything else could not be written
// back byte for byte. One that does not (an odd length, a stray surrogate) is damaged:
// read as bytes its keys match nothing, and lines added to it as bytes could never be
// read back, so it is reported instead.
DecodedText Decode(std::string bytes) {
  const std::string_view view = bytes;
  bool damagedUtf16 = false;
  // The two marks differ, so at most one pass gets beyond the next line.
  for (const bool bigEndian : {false, true}) {
    if (!view.starts_with(bigEndian ? kUtf16BeBom : kUtf16LeBom)) continue;
    // The mark takes two bytes itself, so an even total leaves whole units: a file of 5 bytes
    // leaves 3 and counts as damaged.
    if (view.size() % 2 == 0) {
      const std::u16string units = BytesToUtf16(view.substr(2), bigEndian);
      std::string text = Utf16ToUtf8(units);
      if (Utf8ToUtf16(text) == units) {
        return {bigEndian ? Encoding::kUtf16Be : Encoding::kUtf16Le, std::move(text)};
      }
    }
    damagedUtf16 = true;
  }
  if (damagedUtf16) return {Encoding::kBytes, {}, true};
  if (view.starts_with(kUtf8Bom)) return {Encoding::kUtf8Bom, bytes.substr(kUtf8Bom.size())};
  // The move waits until here because view points into bytes.
  return {Encoding::kBytes, std::move(bytes)};
}

// Undoes Decode by putting back the mark that it removed. Text of kind kBytes leaves the switch
// and is returned unchanged.
std::string Encode(Encoding encoding, std::string_view text) {
  switch (encoding) {
  case Encoding::kBytes:
    break;
  case Encoding::kUtf8Bom:
    return std::string(kUtf8Bom) + std::string(text);
  case Encoding::kUtf16Le:
    return std::string(kUtf16LeBom) + Utf16ToBytes(Utf8ToUtf16(text), false);
  case Encoding::kUtf16Be:
    return std::string(kUtf16BeBom) + Utf16ToBytes(Utf8ToUtf16(text), true);
  }
  return std::string(text);
}

} // namespace

struct IniFile::State {
  std::filesystem::path path;
  // Set only by the constructor, so a failed load refuses changes for as long as this state lives.
  Status loadStatus;
  Encoding encoding = Encoding::kBytes;
  IniDocument document;
  // Whether the leftovers of killed writes of the file are gone, which the first write
  // sees to.
  bool leftoversRemoved = false;
};

IniFile::IniFile(std::filesystem::path path) : state_(std::make_unique<State>()) {
  state_->path = std::move(path);
  std::error_code error;
  // Only a file known to be missing ends here, with changes still allowed. When the check itself
  // fails, as in a folder we may not search, the read below is tried so that its error gets
  // recorded.
  if (!std::filesystem::exists(state_->path, error) && !error) return;
  Result<std::string> bytes = ReadFileBytes(state_->path);
  if (!bytes) {
    state_->loadStatus = bytes.error();
    return;
  }
  DecodedText decoded = Decode(std::move(bytes).value());
  if (decoded.damagedUtf16) {
    state_->loadStatus =
        Error{"\"" + state_->path.string() + "\" is a Unicode profile file whose text is damaged."};
    return;
  }
  state_->encoding = decoded.encoding;
  state_->document = IniDocument(decoded.text);
}

// Defaulted here and not in the header, because unique_ptr needs the complete State to delete it.
IniFile::IniFile(IniFile&&) noexcept = default;

IniFile& IniFile::operator=(IniFile&& other) noexcept {
  if (this != &other) {
    // The state about to be replaced may hold unsaved edits for its own file, so they are written
    // first, as the destructor would do.
    if (state_) (void)Flush();
    state_ = std::move(other.state_);
  }
  return *this;
}

IniFile::~IniFile() {
  if (state_) (void)Flush();
}

const std::filesystem::path& IniFile::Path() const {
  return state_->path;
}

const Status& IniFile::LoadStatus() const {
  return state_->loadStatus;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  return state_->document.ReadString(section, key, defaultValue);
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  return state_->document.ReadSection(section);
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  return state_->document.ReadSectionValues(section);
}

std::vector<std::string> IniFile::ReadSections() const {
  return state_->document.ReadSections();
}

bool IniFile::SectionExists(std::string_view section) const {
  return state_->document.SectionExists(section);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return state_->document.ValueExists(section, key);
}

Status IniFile::WriteString(std::string_view section, std::string_view key,
                            std::string_view value) {
  // Refusing before the document is touched keeps it empty and unmodified after a failed load.
  if (!state_->loadStatus) return state_->loadStatus;
  return state_->document.WriteString(section, key, value);
}

Status IniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (!state_->loadStatus) return state_->loadStatus;
  state_->document.DeleteKey(section, key);
  return Status::Ok();
}

Status IniFile::EraseSection(std::string_view section) {
  if (!state_->loadStatus) return state_->loadStatus;
  state_->document.EraseSection(section);
  return Status::Ok();
}

Status IniFile::Flush() {
  if (!state_->loadStatus) return state_->loadStatus;
  if (!state_->document.Modified()) return Status::Ok();
  // Done just before this object's first real write, so an IniFile that is only read removes
  // nothing on disk.
  if (!state_->leftoversRemoved) {
    RemoveLeftoverWritesOf(state_->path);
    state_->leftoversRemoved = true;
  }
  Status written = WriteFileAtomic(state_->path, Encode(state_->encoding, state_->document.Text()));
  // A failed write leaves the document modified, so the next Flush or the destructor tries again
  // with the same edits.
  if (written) state_->document.MarkSaved();
  return written;
}

} // namespace corvane::platform
