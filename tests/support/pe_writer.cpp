/*
 * Builds a small PE library in memory as one byte string and can write it to disk. BuildPe fixes
 * the header size from the number of sections, then fills an export section and a version resource
 * section, giving each an address in memory and an offset in the file, and writes the headers
 * last, since they need those results. The Put helpers overwrite bytes that exist already and the
 * Append helpers grow the string, so tables are reserved as zeros and patched once the addresses
 * are known.
 */
#include "support/pe_writer.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "platform/text.h"

namespace corvane::testing {
namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
// The PE signature follows the 64-byte DOS header directly, with no DOS stub between them.
constexpr std::uint32_t kPeHeader = 0x40;

// Stores the low 16 bits, low byte first, over bytes that must exist already; the string does not
// grow here.
void Put16(std::string& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

void Append16(std::string& out, std::uint32_t value) {
  out.append(2, '\0');
  Put16(out, out.size() - 2, value);
}

void Append32(std::string& out, std::uint32_t value) {
  out.append(4, '\0');
  Put32(out, out.size() - 4, value);
}

// The outer modulo leaves an aligned string alone: with alignment 4, size 6 gets (4 - 2) % 4 = 2
// zeros and size 8 gets (4 - 0) % 4 = 0.
void PadTo(std::string& out, std::size_t alignment) {
  out.append((alignment - out.size() % alignment) % alignment, '\0');
}

// The terminating zero unit is part of the output, so "AB" takes 6 bytes.
void AppendUtf16(std::string& out, const std::string& text) {
  for (char16_t unit : platform::Utf8ToUtf16(text))
    Append16(out, unit);
  Append16(out, 0);
}

// A version block: length, value length, type, key, value and children, each part on a
// 32-bit boundary relative to the block's start (blocks start aligned).
std::string VersionBlock(const std::string& key, std::uint16_t type, const std::string& value,
                         std::uint16_t valueLength, const std::vector<std::string>& children) {
  // Six bytes are held for the three header fields, which are filled in at the end, when the size
  // is known.
  std::string block(6, '\0');
  AppendUtf16(block, key);
  PadTo(block, 4);
  block += value;
  for (const std::string& child : children) {
    // Padding goes before each child and not after the last one, so the length stored below stops
    // at the last real byte; the parent pads before its next child.
    PadTo(block, 4);
    block += child;
  }
  Put16(block, 0, static_cast<std::uint32_t>(block.size()));
  // The caller passes the value length because its unit depends on the type: UTF-16 units for text
  // (type 1), bytes for binary data (type 0).
  Put16(block, 2, valueLength);
  Put16(block, 4, type);
  return block;
}

// The tree is built from the leaves up, because the length of a block covers its children.
std::string VersionData(const VersionResourceContents& contents) {
  std::string fixed;
  Append32(fixed, 0xFEEF04BD);
  Append32(fixed, 0x00010000);
  auto appendVersion = [&](const platform::VersionNumber& v) {
    Append32(fixed, (std::uint32_t{v.major} << 16) | v.minor);
    Append32(fixed, (std::uint32_t{v.build} << 16) | v.revision);
  };
  appendVersion(contents.fileVersion);
  appendVersion(contents.productVersion);
  // These seven zeros bring the fixed part to 4 + 4 + 16 + 28 = 52 bytes, the size of
  // VS_FIXEDFILEINFO.
  for (int i = 0; i < 7; ++i)
    Append32(fixed, 0); // flags, OS, type, subtype, date

  auto stringTable = [](const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<std::string> strings;
    for (const auto& [key, text] : texts) {
      std::string value;
      AppendUtf16(value, text);
      // The length counts units with the terminator: "AB" is 6 bytes, so 3.
      strings.push_back(
          VersionBlock(key, 1, value, static_cast<std::uint16_t>(value.size() / 2), {}));
    }
    return VersionBlock(name, 1, "", 0, strings);
  };
  std::vector<std::string> tables{stringTable(contents.stringTable, contents.strings)};
  for (const auto& [name, texts] : contents.moreTables)
    tables.push_back(stringTable(name, texts));
  const std::string stringFileInfo = VersionBlock("StringFileInfo", 1, "", 0, tables);

  const std::vector<std::string> translations =
      contents.translations.value_or(std::vector<std::string>{contents.stringTable});
  std::string translation;
  for (const std::string& pair : translations) {
    // "040904E4" parses to 0x040904E4 and is stored as language 0x0409, then code page 0x04E4
    // (1252). Text that does not start with a hex number makes stoul throw.
    const std::uint32_t tableId = std::stoul(pair, nullptr, 16);
    Append16(translation, tableId >> 16);
    Append16(translation, tableId & 0xFFFF);
  }
  std::vector<std::string> children{stringFileInfo};
  if (!translations.empty()) {
    const std::string var = VersionBlock("Translation", 0, translation,
                                         static_cast<std::uint16_t>(translation.size()), {});
    children.push_back(VersionBlock("VarFileInfo", 1, "", 0, {var}));
  }

  return VersionBlock("VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()),
                      children);
}

struct SectionContent {
  const char* name;
  std::string bytes;
  std::uint32_t rva = 0;
  std::uint32_t rawOffset = 0;
};

} // namespace

PeBuild BuildPe(const PeContents& contents) {
  PeBuild build;
  std::vector<SectionContent> sections;
  const std::uint32_t optionalHeaderSize = contents.pe32Plus ? 240 : 224;
  build.optionalHeader = kPeHeader + 4 + 20;
  build.sectionTable = build.optionalHeader + optionalHeaderSize;
  // Must match the sections added below: the header size, and with it the file offset of the first
  // section, is settled before any section exists.
  const std::size_t sectionCount = (contents.exports.empty() ? 0 : 1) + (contents.version ? 1 : 0);
  const std::uint32_t headersSize =
      static_cast<std::uint32_t>((build.sectionTable + sectionCount * 40 + kFileAlignment - 1) /
                                 kFileAlignment * kFileAlignment);

  std::uint32_t nextRva = kSectionAlignment;
  std::uint32_t nextRaw = headersSize;
  // Gives a section the next free address and file offset, then moves both on. A section of 0x1F0
  // bytes advances the address by 0x1000 and the file offset by 0x200. It must be called with the
  // final bytes, in the order in which the sections are written out.
  auto place = [&](SectionContent& section) {
    section.rva = nextRva;
    section.rawOffset = nextRaw;
    const std::uint32_t size = static_cast<std::uint32_t>(section.bytes.size());
    nextRva += (size + kSectionAlignment - 1) / kSectionAlignment * kSectionAlignment;
    PadTo(section.bytes, kFileAlignment);
    nextRaw += static_cast<std::uint32_t>(section.bytes.size());
  };

  std::uint32_t exportRva = 0, exportSize = 0, resourceRva = 0, resourceSize = 0;
  if (!contents.exports.empty()) {
    // Directory, address table, name address table, ordinal table, then the strings.
    std::vector<std::string> names = contents.exports;
    // Names are looked up by binary search, so the name table has to be in byte order.
    std::sort(names.begin(), names.end());
    const std::uint32_t count = static_cast<std::uint32_t>(names.size());
    // The directory itself takes 40 bytes. Two names give the address table at 40, the names at
    // 48, the ordinals at 56 and the strings at 60.
    const std::uint32_t functionsAt = 40;
    const std::uint32_t namesAt = functionsAt + count * 4;
    const std::uint32_t ordinalsAt = namesAt + count * 4;
    const std::uint32_t stringsAt = ordinalsAt + count * 2;
    SectionContent section{".edata", std::string(stringsAt, '\0')};
    // The tables hold image addresses, so the address is needed before place() runs; place() then
    // assigns the same value.
    section.rva = nextRva;
    const std::uint32_t base = section.rva;
    const std::uint32_t libraryName = base + static_cast<std::uint32_t>(section.bytes.size());
    section.bytes += std::string("test.dll") + '\0';
    Put32(section.bytes, 12, libraryName);
    Put32(section.bytes, 16, 1); // ordinal base
    Put32(section.bytes, 20, count);
    Put32(section.bytes, 24, count);
    Put32(section.bytes, 28, base + functionsAt);
    Put32(section.bytes, 32, base + namesAt);
    Put32(section.bytes, 36, base + ordinalsAt);
    for (std::uint32_t i = 0; i < count; ++i) {
      // The current end of the section is where this name is appended below, so its address must
      // be taken before the append.
      Put32(section.bytes, namesAt + i * 4,
            base + static_cast<std::uint32_t>(section.bytes.size()));
      // This table holds indexes into the address table, without the ordinal base: the first name
      // has index 0 and ordinal 1.
      Put16(section.bytes, ordinalsAt + i * 2, i);
      section.bytes += names[i] + '\0';
    }
    exportRva = base;
    // Taken before the padding and the code, so that the function address falls outside the
    // directory's range.
    exportSize = static_cast<std::uint32_t>(section.bytes.size());
    // Every function is one return instruction after the export data; an address inside
    // the export data would mean a forwarder.
    PadTo(section.bytes, 16);
    section.bytes.append(16, '\0');
    const std::uint32_t code = base + static_cast<std::uint32_t>(section.bytes.size());
    // 0xC3 is a near return in both 32-bit and 64-bit code, so one byte serves both layouts.
    section.bytes += '\xC3';
    for (std::uint32_t i = 0; i < count; ++i)
      Put32(section.bytes, functionsAt + i * 4, code);
    place(section);
    build.exportDirectory = section.rawOffset;
    build.exportNames = section.rawOffset + namesAt;
    sections.push_back(std::move(section));
  }

  if (contents.version) {
    // Type directory -> name directory -> language directory -> data entry -> data.
    SectionContent section{".rsrc", {}};
    section.rva = nextRva;
    std::string& out = section.bytes;
    // Writes a directory with a single entry, 16 + 8 = 24 bytes. Three of them end at 72, where
    // the 16-byte data entry starts, and the data follows at 88.
    auto directory = [&](std::uint32_t id, std::uint32_t target) {
      out.append(12, '\0');
      Append16(out, 0); // named entries
      Append16(out, 1); // numbered entries
      Append32(out, id);
      Append32(out, target);
    };
    // Targets count from the start of the section; the high bit marks another directory, and a
    // target without it is a data entry.
    directory(16, 0x80000000u | 24); // RT_VERSION
    directory(1, 0x80000000u | 48);  // the first (and only) name
    directory(0x409, 72);            // the language: a data entry
    const std::uint32_t dataAt = 88;
    // Unlike the targets above, the data entry holds an image address, hence the section's address
    // is added.
    Append32(out, section.rva + dataAt);
    const std::string data = VersionData(*contents.version);
    Append32(out, static_cast<std::uint32_t>(data.size()));
    Append32(out, 1252);
    Append32(out, 0);
    out += data;
    resourceRva = section.rva;
    resourceSize = static_cast<std::uint32_t>(out.size());
    place(section);
    build.resourceDirectory = section.rawOffset;
    build.resourceDataEntry = section.rawOffset + 72;
    build.versionData = section.rawOffset + dataAt;
    sections.push_back(std::move(section));
  }

  std::string& out = build.bytes;
  // Header fields that are not set below stay zero, as does the padding up to the first section.
  out.assign(headersSize, '\0');
  out[0] = 'M';
  out[1] = 'Z';
  Put32(out, 0x3C, kPeHeader);
  // The length is given because the signature contains zero bytes, at which a plain C string would
  // end.
  out.replace(kPeHeader, 4, std::string("PE\0\0", 4));
  const std::size_t coff = kPeHeader + 4;
  Put16(out, coff, contents.pe32Plus ? 0x8664 : 0x14C);
  Put16(out, coff + 2, static_cast<std::uint32_t>(sections.size()));
  Put16(out, coff + 16, optionalHeaderSize);
  Put16(out, coff + 18, contents.pe32Plus ? 0x2022 : 0x2102); // executable DLL

  const std::size_t opt = build.optionalHeader;
  Put16(out, opt, contents.pe32Plus ? 0x20B : 0x10B);
  // PE32+ has an 8-byte image base at offset 24, here 0x180000000; PE32 has a 4-byte one at 28.
  // The fields from 32 to 68 lie at the same offsets in both.
  if (contents.pe32Plus) {
    Put32(out, opt + 24, 0x80000000); // image base, low and high halves
    Put32(out, opt + 28, 0x1);
  } else {
    Put32(out, opt + 28, 0x10000000);
  }
  Put32(out, opt + 32, kSectionAlignment);
  Put32(out, opt + 36, kFileAlignment);
  Put16(out, opt + 40, 6);       // operating system version
  Put16(out, opt + 48, 6);       // subsystem version
  Put32(out, opt + 56, nextRva); // size of image
  Put32(out, opt + 60, headersSize);
  Put16(out, opt + 68, 2); // graphical subsystem
  // The stack and heap sizes are 8 bytes wide in PE32+, which moves the directory count from 92 to
  // 108. The count and 16 entries of 8 bytes then end at 224 or 240, the optional header size used
  // above.
  const std::size_t directories = opt + (contents.pe32Plus ? 108 : 92);
  Put32(out, directories, 16);
  build.dataDirectories = directories + 4;
  // Entry 0 is the export directory and entry 2 the resource directory; a part that was not built
  // leaves address and size zero.
  Put32(out, build.dataDirectories, exportRva);
  Put32(out, build.dataDirectories + 4, exportSize);
  Put32(out, build.dataDirectories + 2 * 8, resourceRva);
  Put32(out, build.dataDirectories + 2 * 8 + 4, resourceSize);

  for (std::size_t i = 0; i < sections.size(); ++i) {
    const SectionContent& section = sections[i];
    const std::size_t at = build.sectionTable + i * 40;
    // Only the name's own characters are replaced, so zeros fill the rest of the 8-byte field; a
    // longer name would run into the size after it.
    out.replace(at, std::char_traits<char>::length(section.name), section.name);
    Put32(out, at + 8, static_cast<std::uint32_t>(section.bytes.size()));
    Put32(out, at + 12, section.rva);
    Put32(out, at + 16, static_cast<std::uint32_t>(section.bytes.size()));
    Put32(out, at + 20, section.rawOffset);
    Put32(out, at + 36, 0x40000040); // initialised data, readable
  }
  // Each section was padded by place(), so appending them in the same order puts each one at its
  // recorded file offset.
  for (const SectionContent& section : sections)
    out += section.bytes;
  return build;
}

void WritePe(const std::filesystem::path& path, const PeContents& contents) {
  std::filesystem::create_directories(path.parent_path());
  const std::string bytes = BuildPe(contents).bytes;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers a failed open as well as a failed write, as both leave the stream in a failed
  // state.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

} // namespace corvane::testing
