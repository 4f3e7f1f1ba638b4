/*
 * Drives the archiver library from tests and builds the ZIP input they feed it. The fixture points
 * WINEPREFIX at a temporary prefix, binds the library, and wraps its add, extract and list calls;
 * the callback passed along records a notice and then lets the test's answer change names or the
 * reply. The file lists handed to the library are owned by the fixture until its destructor gives
 * them back. The other half makes data without the library: seeded bytes and text, libarchive
 * streams, and ZIP archives assembled field by field, where an entry is built first, optionally
 * encrypted or altered, and then laid out by CraftedZip.
 */
#include "archiver_fixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace corvane::archive {

// The library hands back the pointer given with the callback as self, which must therefore be a
// ScriptedCallback. The notice is stored before answer runs, so notices holds the names as they
// arrived, not as the answer rewrote them.
int ScriptedCallback::Call(void* self, SqxCallbackInfo* info) {
  auto& script = *static_cast<ScriptedCallback*>(self);
  Notice notice;
  notice.notification = info->notification;
  notice.fileName = info->fileName;
  notice.outputPath = info->outputPath;
  notice.volumeKind = info->volumeKind;
  notice.value = info->value;
  notice.volumeNumber = info->volumeNumber;
  script.notices.push_back(notice);
  return script.answer ? script.answer(*info) : SQX_ANSWER_CONTINUE;
}

std::vector<Notice> ScriptedCallback::Of(int notification) const {
  std::vector<Notice> found;
  for (const Notice& notice : notices) {
    if (notice.notification == notification) found.push_back(notice);
  }
  return found;
}

// Names are used up in the order of the add notifications; once they run out, fileName stays as it
// came. A std::function keeps its own copy of this object, so when it is assigned to answer, the
// nextAdd that advances is that copy's.
int ProgramAnswers::operator()(SqxCallbackInfo& info) {
  if (info.notification == SQX_NOTIFY_NEXT_FILE_ADD && nextAdd < entryNames.size()) {
    std::strcpy(info.fileName, entryNames[nextAdd++].c_str());
  }
  if (info.notification == SQX_NOTIFY_PASSWORD) std::strcpy(info.outputPath, password.c_str());
  return SQX_ANSWER_CONTINUE;
}

// prefix_ is built from temp_.path(), so temp_ must stay declared before it. WINEPREFIX is set
// before the library is bound, so the new prefix is already in place when the library loads.
ArchiverTest::ArchiverTest() : prefix_(temp_.path() / "prefix") {
  if (const char* old = ::getenv("WINEPREFIX")) oldPrefix_ = old;
  ::setenv("WINEPREFIX", prefix_.Root().c_str(), 1);
  // The folder the tests' archives go to; the library makes none of its own.
  prefix_.MakeFolder("C:\\backup");
  auto bound = BindArchiver(CVBZIP_FOLDER);
  if (!bound) throw std::runtime_error(bound.message());
  archiver_.emplace(std::move(*bound));
}

// The body runs before the members are destroyed, so archiver_ is still bound while the lists are
// given back. An unset WINEPREFIX is kept apart from an empty one through the optional, and is
// unset again here.
ArchiverTest::~ArchiverTest() {
  for (auto& list : lists_)
    (*archiver_)->DoneFileList(list.get());
  if (oldPrefix_) {
    ::setenv("WINEPREFIX", oldPrefix_->c_str(), 1);
  } else {
    ::unsetenv("WINEPREFIX");
  }
}

SqxAddOptions ArchiverTest::AddOptions(const std::string& password) {
  // Value initialisation zeroes the fields that are not named below.
  SqxAddOptions options{};
  options.size = sizeof options;
  options.compression = 3;
  options.keepTimes = 1;
  options.encryption = 1;
  std::strcpy(options.password, password.c_str());
  options.volumeNaming = 1;
  options.volumeSize = 13;
  return options;
}

SqxExtractOptions ArchiverTest::ExtractOptions(const std::string& outputFolder,
                                               bool keepFolderNames) {
  SqxExtractOptions options{};
  options.size = sizeof options;
  options.overwrite = 1;
  options.keepFolderNames = keepFolderNames ? 1 : 0;
  std::strcpy(options.outputFolder, outputFolder.c_str());
  return options;
}

SqxFileList* ArchiverTest::List(const std::vector<std::string>& names) {
  // The lists are allocated one by one, so pointers returned earlier stay valid when the vector
  // grows. The EXPECT checks record a failure but still return the list.
  lists_.push_back(std::make_unique<SqxFileList>());
  SqxFileList* list = lists_.back().get();
  EXPECT_EQ((*archiver_)->InitFileList(list), 0);
  for (const std::string& name : names)
    EXPECT_EQ((*archiver_)->AddFileList(name.c_str(), list), 0);
  return list;
}

int ArchiverTest::Add(const std::string& archive, const std::vector<std::string>& sources,
                      ScriptedCallback& callback, const SqxAddOptions& options) {
  // The library takes the options through a non-const pointer; the copy keeps the caller's options
  // unchanged for another call.
  SqxAddOptions copy = options;
  return (*archiver_)
      ->AddFiles(archive.c_str(), List(sources), &copy, &ScriptedCallback::Call, &callback);
}

int ArchiverTest::Extract(const std::string& archive, const std::vector<std::string>& names,
                          ScriptedCallback& callback, const SqxExtractOptions& options) {
  SqxExtractOptions copy = options;
  return (*archiver_)
      ->ExtractFiles(archive.c_str(), List(names), &copy, &ScriptedCallback::Call, &callback);
}

std::vector<std::string> ArchiverTest::ListNames(const std::string& archive, int& code,
                                                 ScriptedCallback* callback) {
  SqxArcFileList entries;
  (*archiver_)->InitArcFileList(&entries);
  SqxArchiveInfo info{};
  SqxExtractOptions options = ExtractOptions("C:\\work", false);
  // Without a callback both the function and its context are null, so the library is called with
  // none at all. The result goes to the caller unchecked, which lets a test expect a failure.
  code = (*archiver_)
             ->ListFiles(archive.c_str(), List({"*.*"}), &entries, &info, &options,
                         callback ? &ScriptedCallback::Call : nullptr, callback);
  std::vector<std::string> names;
  // Read the list as the program does: the second word leads to the first entry.
  const SqxListEntry* entry = entries.first;
  for (; entry != nullptr; entry = entry->next)
    names.emplace_back(entry->name);
  // The count must agree with the length of the linked list. It is compared, and the names copied
  // into strings, before DoneArcFileList resets the list.
  EXPECT_EQ(static_cast<size_t>(entries.count), names.size());
  (*archiver_)->DoneArcFileList(&entries);
  EXPECT_EQ(entries.first, nullptr);
  return names;
}

std::vector<std::string> ArchiverTest::FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // A folder that cannot be opened yields the end iterator instead of an exception, hence an empty
  // result. Directories are walked but not listed, so an empty one leaves no trace.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file()) {
      files.push_back(std::filesystem::relative(it->path(), folder).generic_string());
    }
  }
  // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
  std::sort(files.begin(), files.end());
  return files;
}

std::string RandomBytes(size_t size, unsigned seed) {
  // The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on any
  // platform.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

std::string MailText(size_t size, unsigned seed) {
  static const char* const kWords[] = {"Received: ",   "from ",     "mail",        ".example.org ",
                                       "by ",          "Subject: ", "Re: ",        "meeting ",
                                       "tomorrow\r\n", "the ",      "budget ",     "> ",
                                       "quoted ",      "text ",     "regards,\r\n"};
  std::mt19937 random(seed);
  std::string text;
  // The longest word has 13 characters, so the loop overshoots size by at most 12 and the 32 spare
  // bytes avoid a reallocation. The final resize may cut the last word short.
  text.reserve(size + 32);
  while (text.size() < size)
    text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return text;
}

void WriteNamedArchive(const std::filesystem::path& path, const std::vector<std::string>& names) {
  std::filesystem::create_directories(path.parent_path());
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // Marked as UTF-8, so that the names are read as the test wrote them.
  archive_write_set_options(a, "zip:hdrcharset=UTF-8");
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const std::string& name : names) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The size must be set before the header is written, and equals the four bytes of "data".
    archive_entry_set_size(entry, 4);
    archive_write_header(a, entry);
    archive_write_data(a, "data", 4);
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

namespace {

// The output of a libarchive filter over data, in the raw format (the data as it is).
std::string Filtered(std::string_view data, int (*addFilter)(struct archive*)) {
  struct archive* a = archive_write_new();
  archive_write_set_format_raw(a);
  addFilter(a);
  // With blocks of one byte there is nothing to pad the output to, so used counts just the bytes
  // of the stream.
  archive_write_set_bytes_per_block(a, 1);
  // The extra mebibyte leaves room for stream headers and for data that grows under the filter,
  // such as random bytes.
  std::vector<char> buffer(data.size() + (1 << 20));
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  struct archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_pathname(entry, "data");
  archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
  archive_write_header(a, entry);
  archive_write_data(a, data.data(), data.size());
  archive_entry_free(entry);
  // Closing flushes what the filter still holds, so used is final only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// Writes the low bytes of value, least significant first, and drops higher ones: 0x04034b50 in 4
// bytes becomes 50 4b 03 04.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

std::string Deflated(std::string_view data) {
  // A gzip stream is a raw deflate stream between a header and an 8-byte trailer; the
  // header is 10 bytes when its flags name no further fields.
  const std::string gzip = Filtered(data, archive_write_add_filter_gzip);
  // 18 is the 10-byte header plus the 8-byte trailer; a 40-byte gzip stream leaves the 22 bytes
  // from offset 10.
  EXPECT_GT(gzip.size(), 18u);
  EXPECT_EQ(gzip[3], 0) << "gzip header with optional fields";
  return gzip.substr(10, gzip.size() - 18);
}

// Nothing is cut off here, unlike in Deflated: ZIP method 12 holds a complete bzip2 stream.
std::string Bzip2ed(std::string_view data) {
  return Filtered(data, archive_write_add_filter_bzip2);
}

// Computes the ZIP checksum bit by bit. The subtraction turns the lowest bit into a mask of all
// ones or all zeros, so the polynomial is applied just when that bit is set. Empty input gives 0.
uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xffffffffu;
  for (const char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

CraftedEntry PlainEntry(std::string name, std::string_view contents, bool deflate) {
  CraftedEntry entry;
  entry.name = std::move(name);
  entry.method = deflate ? 8 : 0;
  entry.data = deflate ? Deflated(contents) : std::string(contents);
  // Checksum and size describe the contents before compression; the stored size is later taken
  // from data.size().
  entry.crc = Crc32(contents);
  entry.size = static_cast<uint32_t>(contents.size());
  return entry;
}

namespace {

// The old PKWARE cipher: three keys stirred by every plain byte.
class ZipCryptoKeys {
public:
  // The keys change with each byte, so one object serves one entry in one direction, with the
  // bytes passed in order from the start of its encryption header.
  explicit ZipCryptoKeys(std::string_view password) {
    for (const char c : password)
      Update(static_cast<unsigned char>(c));
  }
  unsigned char Encrypt(unsigned char plain) {
    const unsigned char cipher = plain ^ Stream();
    Update(plain);
    return cipher;
  }
  // The keys are stirred with the recovered plain byte, as Encrypt does with its input, which
  // keeps both sides in step. The stream byte must be taken before the update.
  unsigned char Decrypt(unsigned char cipher) {
    const unsigned char plain = cipher ^ Stream();
    Update(plain);
    return plain;
  }

private:
  static uint32_t CrcByte(uint32_t crc, unsigned char byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    return crc;
  }
  unsigned char Stream() const {
    // Masking to 16 bits keeps the product within 32 bits: at most 0xffff * 0xfffe.
    const uint32_t temp = (keys_[2] | 2) & 0xffff;
    return static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
  }
  // The order matters: the new first key feeds the second, and the top byte of the new second key
  // feeds the third. Overflow wraps modulo 2^32, as the cipher requires.
  void Update(unsigned char plain) {
    keys_[0] = CrcByte(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
    keys_[2] = CrcByte(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
  }

  uint32_t keys_[3] = {0x12345678, 0x23456789, 0x34567890};
};

constexpr size_t kZipCryptoHeader = 12;

} // namespace

CraftedEntry ZipCryptoEntry(std::string name, std::string_view contents, std::string_view password,
                            bool deflate, unsigned seed) {
  CraftedEntry entry = PlainEntry(std::move(name), contents, deflate);
  // Eleven random bytes, then the high byte of the CRC, which a reader checks the
  // password against.
  std::string plain = RandomBytes(kZipCryptoHeader - 1, seed);
  // A CRC of 0xcbf43926 puts 0xcb here. Header and data are then encrypted as one run, since the
  // keys carry over from one to the other.
  plain += static_cast<char>(entry.crc >> 24);
  plain += entry.data;
  ZipCryptoKeys keys(password);
  for (char& c : plain)
    c = static_cast<char>(keys.Encrypt(static_cast<unsigned char>(c)));
  // The stored data is now 12 bytes longer while size and crc still describe the plain contents:
  // storing "data" gives 16 stored bytes and a size of 4.
  entry.data = plain;
  entry.flags |= 1;
  return entry;
}

// All twelve bytes have to be decrypted to reach the last one, because the keys depend on those
// before it. A wrong password still passes about once in 256 tries. The entry's data must hold at
// least the 12-byte header.
bool PassesZipCryptoCheck(const CraftedEntry& entry, std::string_view password) {
  ZipCryptoKeys keys(password);
  unsigned char last = 0;
  for (size_t i = 0; i < kZipCryptoHeader; ++i)
    last = keys.Decrypt(static_cast<unsigned char>(entry.data[i]));
  return last == static_cast<unsigned char>(entry.crc >> 24);
}

// ExtraField(1, "ab") gives 01 00 02 00 61 62. Results can be joined to put several fields into an
// entry's extra.
std::string ExtraField(uint16_t tag, std::string_view data) {
  std::string field;
  Put(field, tag, 2);
  Put(field, data.size(), 2);
  field += data;
  return field;
}

std::string CraftedZip(const std::vector<CraftedEntry>& entries) {
  // Used for both headers, so their flags agree. The descriptor bit follows the presence of
  // descriptorSize, even when it is 0; a UTF-8 entry with a descriptor and flags 1 gives 0x809.
  const auto Flags = [](const CraftedEntry& entry) {
    constexpr uint16_t kUtf8 = 1 << 11;
    constexpr uint16_t kDescriptor = 1 << 3;
    return static_cast<uint16_t>((entry.utf8 ? kUtf8 : 0) |
                                 (entry.descriptorSize ? kDescriptor : 0) | entry.flags);
  };
  std::string out;
  std::vector<uint32_t> offsets;
  for (const CraftedEntry& entry : entries) {
    if (entry.sharesHeaderOf) {
      // The offset is repeated so that offsets keeps one element per entry, as the directory loop
      // indexes it. Naming an entry that is not earlier makes at() throw.
      offsets.push_back(offsets.at(*entry.sharesHeaderOf));
      continue;
    }
    offsets.push_back(static_cast<uint32_t>(out.size()));
    const std::string& name = entry.localName ? *entry.localName : entry.name;
    Put(out, 0x04034b50, 4);
    Put(out, 20, 2);
    Put(out, Flags(entry), 2);
    Put(out, entry.method, 2);
    Put(out, 0, 4); // time and date
    Put(out, entry.crc, 4);
    Put(out, entry.data.size(), 4);
    Put(out, entry.size, 4);
    Put(out, name.size(), 2);
    Put(out, entry.extra.size(), 2);
    out += name;
    out += entry.extra;
    out += entry.data;
    // The header above keeps its real checksum and sizes even with a descriptor, so the
    // uncompressed size here can contradict it.
    if (entry.descriptorSize) {
      Put(out, 0x08074b50, 4);
      Put(out, entry.crc, 4);
      Put(out, entry.data.size(), 4);
      Put(out, *entry.descriptorSize, 4);
    }
  }
  const size_t directoryOffset = out.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const CraftedEntry& entry = entries[i];
    // A sharing entry takes its fields from the entry it points at and keeps just its own name, so
    // several names can lead to the same data.
    const CraftedEntry& stored = entry.sharesHeaderOf ? entries[*entry.sharesHeaderOf] : entry;
    Put(out, 0x02014b50, 4);
    Put(out, 3u << 8 | 20, 2); // made on Unix
    Put(out, 20, 2);
    Put(out, Flags(stored), 2);
    Put(out, stored.method, 2);
    Put(out, 0, 4);
    Put(out, stored.crc, 4);
    Put(out, stored.data.size(), 4);
    Put(out, stored.size, 4);
    Put(out, entry.name.size(), 2);
    Put(out, stored.extra.size(), 2);
    Put(out, 0, 2); // comment
    Put(out, 0, 2); // disk
    Put(out, 0, 2); // internal attributes
    // The upper 16 bits hold the Unix mode, here a regular file with rw-r--r--; readers interpret
    // them so because the record above names Unix as host.
    Put(out, uint64_t{0100644} << 16, 4);
    Put(out, offsets[i], 4);
    out += entry.name;
    out += stored.extra;
  }
  // Measured before the end record is appended, which must not count as part of the directory.
  const size_t directorySize = out.size() - directoryOffset;
  Put(out, 0x06054b50, 4);
  // Two 2-byte disk numbers in one write, both 0. The entry count follows twice, for this disk and
  // for the whole archive, and includes entries that share a header.
  Put(out, 0, 4);
  Put(out, entries.size(), 2);
  Put(out, entries.size(), 2);
  Put(out, directorySize, 4);
  Put(out, directoryOffset, 4);
  Put(out, 0, 2);
  return out;
}

} // namespace corvane::archive
