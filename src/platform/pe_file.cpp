/*
 * Parses a PE image held in memory and answers questions about its exports and version resource.
 * FromBytes checks the headers and records the section ranges and two table addresses as numbers;
 * the queries then go through AtRva, which turns an image address into a bounded view of the file
 * bytes. Version queries first walk the resource tree to one block of raw data, then descend
 * through its nested blocks by key. Views point into the bytes the PeFile owns, so the public
 * queries return copies. Nothing is cached, and each query parses its tables afresh.
 */
#include "platform/pe_file.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/file_io.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

// Offsets and values of the PE/COFF format that this reader follows.
constexpr std::uint32_t kDosHeaderSize = 64;
constexpr std::uint32_t kNewHeaderPointer = 0x3C;
constexpr std::uint32_t kCoffHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kExportDirectorySize = 40;
constexpr std::uint32_t kExportTableIndex = 0;
constexpr std::uint32_t kResourceTableIndex = 2;
constexpr std::uint32_t kResourceDirectorySize = 16;
constexpr std::uint32_t kResourceEntrySize = 8;
constexpr std::uint32_t kResourceDataEntrySize = 16;
// Set in an entry's target when it leads to another directory; the remaining bits are the offset
// either way.
constexpr std::uint32_t kResourceSubdirectoryFlag = 0x80000000;
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kVersionBlockHeaderSize = 6;
constexpr std::uint32_t kFixedFileInfoSize = 52;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// Little-endian reads. Callers check the range first; these only assemble bytes.
std::uint16_t U16(std::string_view bytes, std::uint64_t offset) {
  // Plain char may be signed, and a byte such as 0x80 would then spread its sign over the higher
  // bits.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(std::string_view bytes, std::uint64_t offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  // Each byte is widened before the shift, because a top byte of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Written as a subtraction so that a huge offset or size cannot wrap round in a sum; the first
// test keeps the subtraction from going below zero. In 100 bytes, offset 96 with size 4 fits and
// size 5 does not.
bool Holds(std::string_view bytes, std::uint64_t offset, std::uint64_t size) {
  return offset <= bytes.size() && size <= bytes.size() - offset;
}

// Rounds up to a multiple of four: 30 becomes 32, and 32 stays.
std::uint64_t AlignTo4(std::uint64_t offset) {
  return (offset + 3) & ~std::uint64_t{3};
}

Error Damaged(const std::string& what) {
  return MakeError("damaged executable file: " + what);
}

// Each half-word is one part, the most significant first: 0x000A0001 and 0x00020003 give 10.1.2.3.
VersionNumber SplitVersion(std::uint32_t high, std::uint32_t low) {
  return {static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high & 0xFFFF),
          static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low & 0xFFFF)};
}

// One block of a version resource: a length, a value length, a type, a UTF-16 key, a
// value and child blocks, each part starting on a 32-bit boundary. Offsets are relative
// to the start of the resource, which is where the alignment is counted from.
struct VersionBlock {
  // The end as the block's length states it, without the padding before the next block.
  std::uint64_t end = 0;
  std::uint16_t valueLength = 0;
  std::uint16_t type = 0;
  std::u16string key;
  std::uint64_t valueOffset = 0;
  // Cut off at `end`, so it may show fewer bytes than valueLength promises.
  std::uint64_t valueEnd = 0;
  // Equals `end` when the block has no room for children.
  std::uint64_t childrenOffset = 0;
};

// Reads one block's header and key and works out where its value and children lie, without reading
// those. `limit` must not exceed the size of `data`, since the reads are checked against it alone;
// callers pass the resource size or the parent's end.
Result<VersionBlock> ReadVersionBlock(std::string_view data, std::uint64_t offset,
                                      std::uint64_t limit) {
  if (offset + kVersionBlockHeaderSize > limit) {
    return Damaged("a version block lies outside its parent");
  }
  VersionBlock block;
  const std::uint16_t length = U16(data, offset);
  // Besides guarding the header, this minimum makes a child's end lie beyond its start, so the
  // walk over siblings always moves forward.
  if (length < kVersionBlockHeaderSize) return Damaged("a version block is too short");
  block.end = offset + length;
  if (block.end > limit) return Damaged("a version block is longer than its parent");
  block.valueLength = U16(data, offset + 2);
  block.type = U16(data, offset + 4);

  std::uint64_t cursor = offset + kVersionBlockHeaderSize;
  for (;;) {
    // The key has no stored length, so its end is found by its NUL, and two bytes must remain in
    // the block before each read.
    if (cursor + 2 > block.end) return Damaged("a version block key is not terminated");
    const char16_t unit = U16(data, cursor);
    cursor += 2;
    if (unit == 0) break;
    block.key.push_back(unit);
  }

  // Text values count UTF-16 units, binary ones bytes; the value is only ever read within
  // its block, whatever its length says.
  block.valueOffset = std::min(AlignTo4(cursor), block.end);
  const std::uint64_t valueBytes =
      block.type == 1 ? std::uint64_t{block.valueLength} * 2 : block.valueLength;
  block.valueEnd = std::min(block.valueOffset + valueBytes, block.end);
  // Continuing that example, a text value of 5 units takes 10 bytes, ends at 42 and puts the
  // children at 44.
  block.childrenOffset = std::min(AlignTo4(block.valueOffset + valueBytes), block.end);
  return block;
}

// The child of `parent` whose key equals `key`, nullopt when there is none.
Result<std::optional<VersionBlock>>
FindVersionChild(std::string_view data, const VersionBlock& parent, std::string_view key) {
  // Siblings are read in order up to the first match. A damaged block before the match gives an
  // Error, while blocks after it are not looked at.
  std::uint64_t offset = parent.childrenOffset;
  // Fewer bytes than a block header at the end are treated as padding, not as damage.
  while (offset + kVersionBlockHeaderSize <= parent.end) {
    Result<VersionBlock> child = ReadVersionBlock(data, offset, parent.end);
    if (!child) return child.error();
    if (EqualsNoCase(Utf16ToUtf8(child->key), key)) {
      return std::optional<VersionBlock>(std::move(child.value()));
    }
    offset = AlignTo4(child->end);
  }
  return std::optional<VersionBlock>();
}

// One entry of a resource directory.
struct ResourceEntry {
  std::uint32_t name = 0;
  std::uint32_t target = 0;
};

// The entries of the resource directory at `offset` of the resource section `resources`.
Result<std::vector<ResourceEntry>> ReadResourceDirectory(std::string_view resources,
                                                         std::uint64_t offset) {
  if (!Holds(resources, offset, kResourceDirectorySize)) {
    return Damaged("a resource directory lies outside the file");
  }
  // Named and numbered entries are counted separately but stored in one run. Each count has 16
  // bits, so the sum is at most 131070.
  const std::uint64_t count =
      std::uint64_t{U16(resources, offset + 12)} + U16(resources, offset + 14);
  const std::uint64_t first = offset + kResourceDirectorySize;
  // Checked before the reserve below, so the memory asked for is backed by entries that are really
  // in the file.
  if (!Holds(resources, first, count * kResourceEntrySize)) {
    return Damaged("a resource directory's entries lie outside the file");
  }
  std::vector<ResourceEntry> entries;
  entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = first + i * kResourceEntrySize;
    entries.push_back({U32(resources, at), U32(resources, at + 4)});
  }
  return entries;
}

// The offset of the subdirectory that `entry` leads to.
Result<std::uint64_t> Subdirectory(const ResourceEntry& entry) {
  if ((entry.target & kResourceSubdirectoryFlag) == 0) {
    return Damaged("a resource directory entry holds data where a directory belongs");
  }
  // The offset counts from the start of the resource section, not from the directory holding the
  // entry.
  return std::uint64_t{entry.target & ~kResourceSubdirectoryFlag};
}

} // namespace

Result<PeFile> PeFile::FromBytes(std::string bytes) {
  PeFile file;
  // The bytes move into the object before any view is taken, so `data` refers to the storage the
  // checks are about.
  file.bytes_ = std::move(bytes);
  const std::string_view data = file.bytes_;

  if (!Holds(data, 0, kDosHeaderSize) || data[0] != 'M' || data[1] != 'Z') {
    return MakeError("not an executable file");
  }
  const std::uint64_t peHeader = U32(data, kNewHeaderPointer);
  // The signature contains two NULs, so its length is given explicitly; a plain literal would end
  // after "PE". The range test comes first because substr throws when the position lies past the
  // end.
  if (!Holds(data, peHeader, 4 + kCoffHeaderSize) ||
      data.substr(peHeader, 4) != std::string_view("PE\0\0", 4)) {
    return MakeError("not a Windows executable file (no PE header)");
  }
  const std::uint64_t coff = peHeader + 4;
  const std::uint16_t sectionCount = U16(data, coff + 2);
  const std::uint16_t optionalHeaderSize = U16(data, coff + 16);
  const std::uint64_t optionalHeader = coff + kCoffHeaderSize;
  // Two bytes are the least that lets the format number be read in the switch below.
  if (optionalHeaderSize < 2 || !Holds(data, optionalHeader, optionalHeaderSize)) {
    return Damaged("the optional header lies outside the file");
  }
  const std::string_view optional = data.substr(optionalHeader, optionalHeaderSize);

  std::uint64_t directoryCountOffset = 0;
  // The two formats use different field widths, which puts the directory count at offset 92 or
  // 108. Later reads use `optional`, which ends where the header says it does.
  switch (U16(optional, 0)) {
  case kPe32Magic:
    directoryCountOffset = 92;
    break;
  case kPe32PlusMagic:
    file.pe32Plus_ = true;
    directoryCountOffset = 108;
    break;
  default:
    return MakeError("not a PE32 or PE32+ file (unknown optional header)");
  }
  // Both possible offsets lie beyond 60, so this test also covers the read of sizeOfHeaders_ that
  // follows.
  if (!Holds(optional, directoryCountOffset, 4)) {
    return Damaged("the optional header is too short");
  }
  file.sizeOfHeaders_ = U32(optional, 60);
  // A directory that the header does not reach counts as absent, as it does for the
  // loader; a file may legitimately list fewer than the usual sixteen.
  const std::uint32_t directoryCount = U32(optional, directoryCountOffset);
  // Entries are 8 bytes each and follow the 4-byte count: in PE32 the resource table, index 2, is
  // at 92 + 4 + 16 = 112. An absent entry comes back as zeros, which the queries take as "no such
  // table".
  auto directory = [&](std::uint32_t index) {
    const std::uint64_t at = directoryCountOffset + 4 + std::uint64_t{index} * 8;
    if (index >= directoryCount || !Holds(optional, at, 8)) return DataDirectory{};
    return DataDirectory{U32(optional, at), U32(optional, at + 4)};
  };
  file.exportTable_ = directory(kExportTableIndex);
  file.resourceTable_ = directory(kResourceTableIndex);

  // The table follows the optional header at the size the file declares, not at the usual size for
  // its format.
  const std::uint64_t sectionTable = optionalHeader + optionalHeaderSize;
  if (!Holds(data, sectionTable, std::uint64_t{sectionCount} * kSectionHeaderSize)) {
    return Damaged("the section table lies outside the file");
  }
  file.sections_.reserve(sectionCount);
  for (std::uint64_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t at = sectionTable + i * kSectionHeaderSize;
    // The values have to stay in the order of Section's fields: address, raw size, raw offset. The
    // ranges are stored unchecked; AtRva tests them against the file when they are used.
    file.sections_.push_back({U32(data, at + 12), U32(data, at + 16), U32(data, at + 20)});
  }
  return file;
}

Result<PeFile> PeFile::Open(const std::filesystem::path& path) {
  Result<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return bytes.error();
  Result<PeFile> file = FromBytes(std::move(bytes.value()));
  // FromBytes knows no path, so its messages get the file name here.
  if (!file) return MakeError("\"" + path.string() + "\": " + file.message());
  return file;
}

// The view usually runs on past minimumSize, up to the end of the section's bytes or of the
// headers, so callers may index without a check only within the minimum they asked for.
std::optional<std::string_view> PeFile::AtRva(std::uint32_t rva, std::uint64_t minimumSize) const {
  const std::string_view data = bytes_;
  auto fromFileRange = [&](std::uint64_t offset,
                           std::uint64_t end) -> std::optional<std::string_view> {
    // A truncated file may end before the section does; what remains must still satisfy
    // minimumSize.
    end = std::min<std::uint64_t>(end, data.size());
    if (offset > end || end - offset < minimumSize) return std::nullopt;
    return data.substr(offset, end - offset);
  };
  for (const Section& section : sections_) {
    // Comparing the difference avoids a sum that could wrap in 32 bits. With address 0x1000, raw
    // size 0x200 and raw offset 0x400, rva 0x1010 gives the file range 0x410 to 0x600. Addresses
    // past the raw size have no bytes in the file and do not match.
    if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) {
      const std::uint64_t delta = rva - section.virtualAddress;
      return fromFileRange(std::uint64_t{section.rawOffset} + delta,
                           std::uint64_t{section.rawOffset} + section.rawSize);
    }
  }
  // The headers are mapped at the start of the image as they stand in the file.
  if (rva < sizeOfHeaders_) return fromFileRange(rva, sizeOfHeaders_);
  return std::nullopt;
}

Result<std::vector<std::string>> PeFile::ExportedNames() const {
  std::vector<std::string> names;
  if (exportTable_.rva == 0 || exportTable_.size == 0) return names;

  // Asking for the whole directory covers the fixed reads below, the last of which ends at byte
  // 40.
  const auto directory = AtRva(exportTable_.rva, kExportDirectorySize);
  if (!directory) return Damaged("the export table lies outside the file");
  const std::uint32_t functionCount = U32(*directory, 20);
  const std::uint32_t nameCount = U32(*directory, 24);
  // The counts are widened before multiplying; in 32 bits a count of 0x40000000 times 4 would wrap
  // to 0 and pass the size check.
  const auto functions = AtRva(U32(*directory, 28), std::uint64_t{functionCount} * 4);
  const auto nameTable = AtRva(U32(*directory, 32), std::uint64_t{nameCount} * 4);
  const auto ordinals = AtRva(U32(*directory, 36), std::uint64_t{nameCount} * 2);
  // A missing table matters only when its count is above zero, since a library without names may
  // leave these addresses empty.
  if (nameCount > 0 && (!nameTable || !ordinals)) {
    return Damaged("the export name table lies outside the file");
  }
  if (functionCount > 0 && !functions) {
    return Damaged("the export address table lies outside the file");
  }

  names.reserve(nameCount);
  for (std::uint64_t i = 0; i < nameCount; ++i) {
    // One byte is enough to start with, because the view reaches to the end of its section and the
    // NUL is searched for within it.
    const auto name = AtRva(U32(*nameTable, i * 4), 1);
    if (!name) return Damaged("an export name lies outside the file");
    const std::size_t length = name->find('\0');
    if (length == std::string_view::npos) return Damaged("an export name is not terminated");
    // Name i leads to its function through the ordinal table: if entry 2 there holds 5, name 2
    // belongs to function slot 5. The index test also ensures `functions` holds a value, as a
    // count above zero was checked earlier.
    const std::uint16_t index = U16(*ordinals, i * 2);
    if (index < functionCount && U32(*functions, std::uint64_t{index} * 4) != 0) {
      names.emplace_back(name->substr(0, length));
    }
  }
  return names;
}

// Reads the full name list on each call, so a damaged entry anywhere in it gives an Error even if
// `name` stands before it.
Result<bool> PeFile::Exports(std::string_view name) const {
  Result<std::vector<std::string>> names = ExportedNames();
  if (!names) return names.error();
  return std::find(names->begin(), names->end(), name) != names->end();
}

Result<std::string_view> PeFile::VersionResource() const {
  if (resourceTable_.rva == 0 || resourceTable_.size == 0) return std::string_view();
  // The view starts at the resource table, so directory offsets can index it directly. The size in
  // the table's header entry is only tested for zero; the bounds come from the section.
  const auto resources = AtRva(resourceTable_.rva, kResourceDirectorySize);
  if (!resources) return Damaged("the resource table lies outside the file");

  // Three levels: the type, then the name or number, then the language. The version
  // resource is the first name under its type in its first language.
  Result<std::vector<ResourceEntry>> types = ReadResourceDirectory(*resources, 0);
  if (!types) return types.error();
  // A named type has the name flag set, so it never equals the number.
  const auto version = std::find_if(types->begin(), types->end(), [](const ResourceEntry& e) {
    return e.name == kVersionResourceType;
  });
  if (version == types->end()) return std::string_view();

  ResourceEntry entry = *version;
  // One round goes from the type to its first name, the next from that name to its first language.
  // The fixed depth also keeps directories that point back at each other from looping forever.
  for (int level = 0; level < 2; ++level) {
    Result<std::uint64_t> subdirectory = Subdirectory(entry);
    if (!subdirectory) return subdirectory.error();
    Result<std::vector<ResourceEntry>> entries = ReadResourceDirectory(*resources, *subdirectory);
    if (!entries) return entries.error();
    if (entries->empty()) return std::string_view();
    entry = entries->front();
  }
  if ((entry.target & kResourceSubdirectoryFlag) != 0) {
    return Damaged("a resource directory leads to a directory where data belongs");
  }
  if (!Holds(*resources, entry.target, kResourceDataEntrySize)) {
    return Damaged("a resource data entry lies outside the file");
  }
  // Unlike the offsets above, this is an image address, so it has to go through AtRva again.
  const std::uint32_t dataRva = U32(*resources, entry.target);
  const std::uint32_t dataSize = U32(*resources, entry.target + 4);
  const auto data = AtRva(dataRva, dataSize);
  if (!data) return Damaged("the version resource lies outside the file");
  // Trims the view, which AtRva lets run to the end of the section. A data size of 0 gives an
  // empty view, which callers treat like a missing resource.
  return data->substr(0, dataSize);
}

Result<std::optional<std::string>> PeFile::VersionString(std::string_view blockPath) const {
  Result<std::string_view> data = VersionResource();
  if (!data) return data.error();
  if (data->empty()) return std::optional<std::string>();

  Result<VersionBlock> block = ReadVersionBlock(*data, 0, data->size());
  if (!block) return block.error();
  VersionBlock current = std::move(block.value());
  bool descended = false;
  std::size_t start = 0;
  // `start` ends up one past the text after the last key, which stops the loop: for "A\B" it goes
  // 0, 2, 4. Empty keys from leading or doubled backslashes are skipped.
  while (start <= blockPath.size()) {
    std::size_t stop = blockPath.find('\\', start);
    if (stop == std::string_view::npos) stop = blockPath.size();
    const std::string_view key = blockPath.substr(start, stop - start);
    start = stop + 1;
    if (key.empty()) continue;
    descended = true;
    Result<std::optional<VersionBlock>> child = FindVersionChild(*data, current, key);
    if (!child) return child.error();
    if (!child->has_value()) return std::optional<std::string>();
    current = std::move(**child);
  }
  // The root holds the binary fixed part, which FixedVersion reads; it has no text.
  if (!descended) return std::optional<std::string>();

  // A text ends at its first NUL. It is read up to the end of its block rather than by its
  // value length, since some writers give that length in bytes and others in characters.
  std::u16string text;
  // With no value, the bytes that follow may already belong to children, so they are not read as
  // text. The result is then an empty string rather than nullopt, because the block exists.
  if (current.valueLength != 0) {
    for (std::uint64_t at = current.valueOffset; at + 2 <= current.end; at += 2) {
      const char16_t unit = U16(*data, at);
      if (unit == 0) break;
      text.push_back(unit);
    }
  }
  return std::optional<std::string>(Utf16ToUtf8(text));
}

Result<std::optional<std::string>> PeFile::VersionText(std::string_view name) const {
  Result<std::string_view> data = VersionResource();
  if (!data) return data.error();
  if (data->empty()) return std::optional<std::string>();

  // Many files keep their texts in one table only, named after the language and code
  // page they list as their translation (Unicode, 04B0, as often as Windows Latin 1,
  // 04E4); asking for one fixed table misses the others.
  std::vector<std::string> tables;
  Result<VersionBlock> root = ReadVersionBlock(*data, 0, data->size());
  if (!root) return root.error();
  Result<std::optional<VersionBlock>> varFileInfo = FindVersionChild(*data, *root, "VarFileInfo");
  if (!varFileInfo) return varFileInfo.error();
  if (varFileInfo->has_value()) {
    Result<std::optional<VersionBlock>> translation =
        FindVersionChild(*data, **varFileInfo, "Translation");
    if (!translation) return translation.error();
    if (translation->has_value()) {
      const VersionBlock& list = **translation;
      // Each item is a language and a code page of two bytes each: 0x0409 and 0x04B0 become
      // "040904B0". An incomplete item at the end is ignored.
      for (std::uint64_t at = list.valueOffset; at + 4 <= list.valueEnd; at += 4) {
        // Room for eight hexadecimal digits and the NUL; a 16-bit value never needs more than four
        // digits.
        char table[9];
        std::snprintf(table, sizeof table, "%04X%04X", U16(*data, at), U16(*data, at + 2));
        tables.emplace_back(table);
      }
    }
  }
  // These come after the listed tables and so serve as a fallback; one already listed is merely
  // searched twice.
  for (const char* usual : {"040904B0", "040904E4", "04090000"})
    tables.emplace_back(usual);

  for (const std::string& table : tables) {
    Result<std::optional<std::string>> text =
        VersionString("StringFileInfo\\" + table + "\\" + std::string(name));
    if (!text) return text.error();
    // An empty text also ends the search, since only a missing block gives nullopt.
    if (text->has_value()) return text;
  }
  return std::optional<std::string>();
}

Result<std::optional<FixedFileVersion>> PeFile::FixedVersion() const {
  Result<std::string_view> data = VersionResource();
  if (!data) return data.error();
  if (data->empty()) return std::optional<FixedFileVersion>();
  Result<VersionBlock> root = ReadVersionBlock(*data, 0, data->size());
  if (!root) return root.error();
  // Both tests are needed: valueLength is what the block claims, while the clamped range is what
  // is really there. Too short a value counts as having no fixed part, whereas a wrong signature
  // is an Error.
  if (root->valueLength < kFixedFileInfoSize ||
      root->valueEnd - root->valueOffset < kFixedFileInfoSize) {
    return std::optional<FixedFileVersion>();
  }
  const std::string_view info = data->substr(root->valueOffset, kFixedFileInfoSize);
  if (U32(info, 0) != kFixedFileInfoSignature) {
    return Damaged("the version resource's fixed part has no valid signature");
  }
  // The file version is in the words at 8 and 12, the product version in those at 16 and 20, with
  // the major and minor parts in the first word of each pair.
  return std::optional<FixedFileVersion>(FixedFileVersion{
      SplitVersion(U32(info, 8), U32(info, 12)), SplitVersion(U32(info, 16), U32(info, 20))});
}

} // namespace corvane::platform
