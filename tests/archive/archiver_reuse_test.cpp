// A backup that is handed an earlier archive copies the entries proven to hold a file's
// current bytes and compresses the rest anew. Whether an entry was copied shows in its
// stored bytes: the earlier archive is written at the fastest compression (plain) or
// with its own salts (AES), so a copied entry keeps what the earlier archive stored.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "archive/cvbzip/zip_directory.h"
#include "archiver_fixture.h"
#include "platform/file_io.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

// An entry's stored bytes (salt and authentication code included), by name.
std::map<std::string, std::string> StoredEntries(const fs::path& archive) {
  std::map<std::string, std::string> stored;
  std::FILE* file = std::fopen(archive.c_str(), "rb");
  if (file == nullptr) return stored;
  const uint64_t length = fs::file_size(archive);
  const auto directory = cvbzip::ReadZipDirectory(file, 0, length);
  if (directory) {
    for (const cvbzip::DirectoryEntry& entry : directory->entries) {
      const auto offset = cvbzip::EntryDataOffset(file, 0, *directory, entry);
      if (!offset) continue;
      std::string bytes(entry.compressedSize, '\0');
      std::fseek(file, static_cast<long>(*offset), SEEK_SET);
      if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size())
        stored[entry.storedName] = bytes;
    }
  }
  std::fclose(file);
  return stored;
}

// The chunk records of a chunked entry (the writer's field 0x4376 in its central record):
// each chunk's length in the data before encryption and, for plain entries, its CRC.
struct ChunkRecords {
  unsigned shift = 0;
  std::vector<uint32_t> lengths;
  std::vector<uint32_t> crcs;
  // Chunk k of an entry's stored bytes (after the salt and check when encrypted).
  std::string Chunk(const std::string& stored, size_t k, bool encrypted) const {
    size_t start = encrypted ? 18 : 0;
    for (size_t i = 0; i < k; ++i)
      start += lengths[i];
    return stored.substr(start, lengths[k]);
  }
};

uint32_t Little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::map<std::string, ChunkRecords> ChunkRecordsOf(const fs::path& archive) {
  std::map<std::string, ChunkRecords> found;
  std::FILE* file = std::fopen(archive.c_str(), "rb");
  if (file == nullptr) return found;
  const auto directory = cvbzip::ReadZipDirectory(file, 0, fs::file_size(archive));
  std::fclose(file);
  if (!directory) return found;
  for (const cvbzip::DirectoryEntry& entry : directory->entries) {
    const std::string& field = entry.chunkRecords;
    if (field.size() < 7 || field[0] != 1) continue;
    ChunkRecords records;
    const bool withCrcs = (field[1] & 1) != 0;
    records.shift = static_cast<unsigned char>(field[2]);
    const uint32_t count = Little32(field, 3);
    if (field.size() != 7 + size_t{count} * (withCrcs ? 8 : 4)) continue;
    for (uint32_t k = 0; k < count; ++k) {
      records.lengths.push_back(Little32(field, 7 + 4 * k));
      if (withCrcs) records.crcs.push_back(Little32(field, 7 + 4 * (count + k)));
    }
    found[entry.storedName] = records;
  }
  return found;
}

class ArchiverReuseTest : public ArchiverTest {
protected:
  ArchiverReuseTest() {
    for (int i = 0; i < 12; ++i)
      files_["Messages/" + std::to_string(i) + ".eml"] = MailText(3'000 + 1'511 * i, 40 + i);
    files_["Mail/Inbox.mbx"] = MailText(900'000, 7);
    // Larger than one piece: proven and copied as a stream.
    files_["Mail/Sent.mbx"] = MailText(5'000'000, 8);
    files_["Mail/Drafts.mbx"] = MailText(4'600'000, 9);
    for (const auto& [name, bytes] : files_)
      WriteFile(Source(name), bytes);
  }

  static std::string Source(const std::string& name) {
    std::string source = "C:\\store\\" + name;
    for (char& c : source)
      if (c == '/') c = '\\';
    return source;
  }

  int Backup(const std::string& archive, int compression, const std::string& password,
             const std::string& earlier, ScriptedCallback& callback) {
    std::vector<std::string> sources;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) {
      sources.push_back(Source(name));
      names.push_back(Source(name).substr(std::strlen("C:\\store\\")));
    }
    if (!callback.answer) callback.answer = ProgramAnswers(names, password);
    SqxAddOptions options = AddOptions(password);
    options.compression = compression;
    std::strcpy(options.reuseArchive, earlier.c_str());
    return Add(archive, sources, callback, options);
  }

  int Backup(const std::string& archive, int compression, const std::string& password,
             const std::string& earlier) {
    ScriptedCallback callback;
    return Backup(archive, compression, password, earlier, callback);
  }

  // The archive holds exactly the files as they are now, by our reader, 7-Zip and unzip.
  void ExpectWhole(const std::string& archive, const std::string& password) {
    ScriptedCallback extracting;
    extracting.answer = ProgramAnswers({}, password);
    const std::string out = "C:\\out" + std::to_string(++extractions_);
    ASSERT_EQ(Extract(archive, {"*.*"}, extracting, ExtractOptions(out, true)), SQX_OK);
    for (const auto& [name, bytes] : files_) {
      const auto read = platform::ReadFileBytes(Host(out) / name);
      ASSERT_TRUE(read) << name;
      EXPECT_TRUE(*read == bytes) << name;
    }
    const std::string host = Host(archive).string();
    if (std::system("command -v 7z >/dev/null 2>&1") == 0) {
      EXPECT_EQ(std::system(("7z t -p'" + password + "' '" + host + "' >/dev/null 2>&1").c_str()),
                0);
    }
    if (password.empty() && std::system("command -v unzip >/dev/null 2>&1") == 0) {
      EXPECT_EQ(std::system(("unzip -tq '" + host + "' >/dev/null 2>&1").c_str()), 0);
    }
  }

  // Changes one byte in the middle of a file and gives it back its size and time.
  void ChangeMiddleByte(const std::string& name) {
    const fs::path host = Host(Source(name));
    const auto time = fs::last_write_time(host);
    std::string& bytes = files_[name];
    bytes[bytes.size() / 2] ^= 0x20;
    WriteFile(Source(name), bytes);
    fs::last_write_time(host, time);
  }

  std::map<std::string, std::string> files_;
  int extractions_ = 0;
};

TEST_F(ArchiverReuseTest, CopiesUnchangedEntriesAndCompressesAChangedByteAnew) {
  ASSERT_EQ(Backup("C:\\old.cvb", 1, "", ""), SQX_OK);
  ChangeMiddleByte("Messages/3.eml");
  ChangeMiddleByte("Mail/Inbox.mbx");
  ChangeMiddleByte("Mail/Drafts.mbx");
  ASSERT_EQ(Backup("C:\\new.cvb", 5, "", "C:\\old.cvb"), SQX_OK);
  ASSERT_EQ(Backup("C:\\full.cvb", 5, "", ""), SQX_OK);

  const auto old = StoredEntries(Host("C:\\old.cvb"));
  const auto now = StoredEntries(Host("C:\\new.cvb"));
  const auto full = StoredEntries(Host("C:\\full.cvb"));
  ASSERT_EQ(now.size(), files_.size());
  for (const auto& [name, bytes] : now) {
    const bool copyable =
        name != "Messages/3.eml" && name != "Mail/Inbox.mbx" && name != "Mail/Drafts.mbx";
    EXPECT_EQ(bytes == old.at(name), copyable) << name;
    // A large file takes the chunks that did not change (see below).
    if (!copyable && name != "Mail/Drafts.mbx") {
      EXPECT_TRUE(bytes == full.at(name)) << name;
    }
  }
  ExpectWhole("C:\\new.cvb", "");
}

TEST_F(ArchiverReuseTest, AGrownFileTakesTheChunksOfItsUnchangedBeginning) {
  ASSERT_EQ(Backup("C:\\old.cvb", 1, "", ""), SQX_OK);
  // 5,000,000 bytes: four whole chunks and a last one, which ended its deflate stream.
  files_["Mail/Sent.mbx"] += MailText(2'500'000, 21);
  WriteFile(Source("Mail/Sent.mbx"), files_["Mail/Sent.mbx"]);
  ASSERT_EQ(Backup("C:\\new.cvb", 5, "", "C:\\old.cvb"), SQX_OK);
  ASSERT_EQ(Backup("C:\\full.cvb", 5, "", ""), SQX_OK);

  const auto oldRecords = ChunkRecordsOf(Host("C:\\old.cvb")).at("Mail/Sent.mbx");
  const auto newRecords = ChunkRecordsOf(Host("C:\\new.cvb")).at("Mail/Sent.mbx");
  const auto fullRecords = ChunkRecordsOf(Host("C:\\full.cvb")).at("Mail/Sent.mbx");
  const std::string old = StoredEntries(Host("C:\\old.cvb")).at("Mail/Sent.mbx");
  const std::string now = StoredEntries(Host("C:\\new.cvb")).at("Mail/Sent.mbx");
  const std::string full = StoredEntries(Host("C:\\full.cvb")).at("Mail/Sent.mbx");
  EXPECT_EQ(oldRecords.shift, 20u);
  ASSERT_EQ(oldRecords.lengths.size(), 5u);
  ASSERT_EQ(newRecords.lengths.size(), 8u);
  EXPECT_EQ(newRecords.crcs, fullRecords.crcs);
  for (size_t k = 0; k < newRecords.lengths.size(); ++k) {
    const std::string chunk = newRecords.Chunk(now, k, false);
    if (k < 4) {
      // Copied from the earlier archive (written at another level than this backup).
      EXPECT_TRUE(chunk == oldRecords.Chunk(old, k, false)) << k;
      EXPECT_FALSE(chunk == fullRecords.Chunk(full, k, false)) << k;
      EXPECT_EQ(newRecords.crcs[k], oldRecords.crcs[k]);
    } else {
      EXPECT_TRUE(chunk == fullRecords.Chunk(full, k, false)) << k;
    }
  }
  ExpectWhole("C:\\new.cvb", "");
}

TEST_F(ArchiverReuseTest, AChangedByteInALargeFileIsCompressedAnewInItsChunk) {
  ASSERT_EQ(Backup("C:\\old.cvb", 1, "", ""), SQX_OK);
  ChangeMiddleByte("Mail/Sent.mbx"); // byte 2,500,000: chunk 2
  ASSERT_EQ(Backup("C:\\new.cvb", 5, "", "C:\\old.cvb"), SQX_OK);
  ASSERT_EQ(Backup("C:\\full.cvb", 5, "", ""), SQX_OK);

  const auto oldRecords = ChunkRecordsOf(Host("C:\\old.cvb")).at("Mail/Sent.mbx");
  const auto newRecords = ChunkRecordsOf(Host("C:\\new.cvb")).at("Mail/Sent.mbx");
  const auto fullRecords = ChunkRecordsOf(Host("C:\\full.cvb")).at("Mail/Sent.mbx");
  const std::string old = StoredEntries(Host("C:\\old.cvb")).at("Mail/Sent.mbx");
  const std::string now = StoredEntries(Host("C:\\new.cvb")).at("Mail/Sent.mbx");
  const std::string full = StoredEntries(Host("C:\\full.cvb")).at("Mail/Sent.mbx");
  ASSERT_EQ(newRecords.lengths.size(), 5u);
  EXPECT_FALSE(now == old);
  EXPECT_NE(newRecords.crcs[2], oldRecords.crcs[2]);
  for (size_t k = 0; k < 5; ++k) {
    const std::string chunk = newRecords.Chunk(now, k, false);
    // Each chunk is deflated on its own: those around the changed one are still proven
    // and copied, the changed one is compressed anew.
    EXPECT_EQ(chunk == oldRecords.Chunk(old, k, false), k != 2) << k;
    if (k == 2) {
      EXPECT_TRUE(chunk == fullRecords.Chunk(full, k, false));
    }
  }
  ExpectWhole("C:\\new.cvb", "");
}

TEST_F(ArchiverReuseTest, ADamagedChunkOfTheEarlierArchiveIsNotCopied) {
  ASSERT_EQ(Backup("C:\\old.cvb", 1, "", ""), SQX_OK);
  const fs::path oldPath = Host("C:\\old.cvb");
  const auto records = ChunkRecordsOf(oldPath).at("Mail/Sent.mbx");
  const std::string sent = StoredEntries(oldPath).at("Mail/Sent.mbx");
  std::string bytes = *platform::ReadFileBytes(oldPath);
  const size_t at = bytes.find(sent);
  ASSERT_NE(at, std::string::npos);
  // A flipped byte inside chunk 1; the directory, and so the records, are sound.
  bytes[at + records.lengths[0] + records.lengths[1] / 2] ^= 0x10;
  std::ofstream(oldPath, std::ios::binary | std::ios::trunc) << bytes;
  const std::string damaged = StoredEntries(oldPath).at("Mail/Sent.mbx");

  ASSERT_EQ(Backup("C:\\new.cvb", 5, "", "C:\\old.cvb"), SQX_OK);
  const auto newRecords = ChunkRecordsOf(Host("C:\\new.cvb")).at("Mail/Sent.mbx");
  const std::string now = StoredEntries(Host("C:\\new.cvb")).at("Mail/Sent.mbx");
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(newRecords.Chunk(now, k, false) == records.Chunk(damaged, k, false), k != 1) << k;
  }
  ExpectWhole("C:\\new.cvb", "");
}

TEST_F(ArchiverReuseTest, ADamagedAuthenticationCodeIsNotCopied) {
  ASSERT_EQ(Backup("C:\\old.cvb", 3, "alpha", ""), SQX_OK);
  const fs::path oldPath = Host("C:\\old.cvb");
  const std::string sent = StoredEntries(oldPath).at("Mail/Sent.mbx");
  std::string bytes = *platform::ReadFileBytes(oldPath);
  const size_t at = bytes.find(sent);
  ASSERT_NE(at, std::string::npos);
  bytes[at + sent.size() - 3] ^= 0x01; // in the authentication code
  std::ofstream(oldPath, std::ios::binary | std::ios::trunc) << bytes;

  ASSERT_EQ(Backup("C:\\new.cvb", 3, "alpha", "C:\\old.cvb"), SQX_OK);
  const std::string now = StoredEntries(Host("C:\\new.cvb")).at("Mail/Sent.mbx");
  // The data, proven chunk by chunk, is copied; the code is the one that data carries.
  ASSERT_EQ(now.size(), sent.size());
  EXPECT_TRUE(now.compare(0, now.size() - 10, sent, 0, sent.size() - 10) == 0);
  EXPECT_TRUE(now.substr(now.size() - 10) != bytes.substr(at + sent.size() - 10, 10));
  ExpectWhole("C:\\new.cvb", "alpha");
}

TEST_F(ArchiverReuseTest, ChangedEncryptedEntriesAreEncryptedAnewWithTheirCompressionReused) {
  ASSERT_EQ(Backup("C:\\old.cvb", 1, "alpha", ""), SQX_OK);
  files_["Mail/Sent.mbx"] += MailText(1'500'000, 22);
  WriteFile(Source("Mail/Sent.mbx"), files_["Mail/Sent.mbx"]);
  ASSERT_EQ(Backup("C:\\same.cvb", 5, "alpha", "C:\\old.cvb"), SQX_OK);
  ASSERT_EQ(Backup("C:\\other.cvb", 5, "beta", "C:\\old.cvb"), SQX_OK);
  ASSERT_EQ(Backup("C:\\full.cvb", 5, "alpha", ""), SQX_OK);

  const auto old = StoredEntries(Host("C:\\old.cvb"));
  const auto same = StoredEntries(Host("C:\\same.cvb"));
  const auto other = StoredEntries(Host("C:\\other.cvb"));
  const auto oldRecords = ChunkRecordsOf(Host("C:\\old.cvb"));
  const auto sameRecords = ChunkRecordsOf(Host("C:\\same.cvb"));
  const auto otherRecords = ChunkRecordsOf(Host("C:\\other.cvb"));
  const auto fullRecords = ChunkRecordsOf(Host("C:\\full.cvb"));
  // Encrypted entries carry no CRCs, as AE-2 leaves the entry's CRC out.
  EXPECT_TRUE(oldRecords.at("Mail/Sent.mbx").crcs.empty());
  // The unchanged large entry is copied whole, salt and all.
  EXPECT_TRUE(same.at("Mail/Drafts.mbx") == old.at("Mail/Drafts.mbx"));
  // The grown one has a salt of its own; the compression of its first four chunks is the
  // earlier archive's (their lengths show the earlier level), encrypted anew.
  const std::string& grown = same.at("Mail/Sent.mbx");
  const std::string& before = old.at("Mail/Sent.mbx");
  EXPECT_NE(grown.substr(0, 16), before.substr(0, 16));
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(sameRecords.at("Mail/Sent.mbx").lengths[k], oldRecords.at("Mail/Sent.mbx").lengths[k]);
    EXPECT_NE(sameRecords.at("Mail/Sent.mbx").lengths[k], fullRecords.at("Mail/Sent.mbx").lengths[k]);
  }
  // Under another password nothing is reused: new salts, new compression, and no run of
  // stored bytes in common with the old entry where it lay.
  for (const std::string name : {"Mail/Sent.mbx", "Mail/Drafts.mbx"}) {
    EXPECT_EQ(otherRecords.at(name).lengths, fullRecords.at(name).lengths) << name;
    const std::string& mine = other.at(name);
    const std::string& theirs = old.at(name);
    size_t shared = 0;
    for (size_t i = 0; i + 16 <= std::min(mine.size(), theirs.size()); i += 16)
      shared += mine.compare(i, 16, theirs, i, 16) == 0 ? 1 : 0;
    EXPECT_EQ(shared, 0u) << name;
  }
  ExpectWhole("C:\\same.cvb", "alpha");
  ExpectWhole("C:\\other.cvb", "beta");
}

TEST_F(ArchiverReuseTest, OtherReadersSkipTheChunkRecords) {
  const bool sevenZip = std::system("command -v 7z >/dev/null 2>&1") == 0;
  const bool unzip = std::system("command -v unzip >/dev/null 2>&1") == 0;
  if (!sevenZip && !unzip) GTEST_SKIP() << "neither 7z nor unzip is installed";
  for (const std::string password : {"", "alpha"}) {
    const std::string archive = "C:\\records" + password + ".cvb";
    ASSERT_EQ(Backup(archive, 3, password, ""), SQX_OK);
    const auto records = ChunkRecordsOf(Host(archive));
    EXPECT_EQ(records.size(), 2u); // the two files of more than 4 MiB
    const std::string host = Host(archive).string();
    if (sevenZip) {
      EXPECT_EQ(
          std::system(("7z t -p'" + password + "' '" + host + "' >/dev/null 2>&1").c_str()), 0);
    }
    if (unzip && password.empty()) {
      EXPECT_EQ(std::system(("unzip -tq '" + host + "' >/dev/null 2>&1").c_str()), 0);
      EXPECT_EQ(std::system(("unzip -Zv '" + host + "' >/dev/null 2>&1").c_str()), 0);
    }
  }
}

// The stored data of a small entry follows its local header, whose extra field another
// writer may make of any length, or leave out: each is copied from where its own header
// says it starts, and an entry whose local header names another file is not copied.
TEST_F(ArchiverReuseTest, SmallEntriesAreCopiedWhateverTheLengthOfTheirLocalExtraField) {
  const size_t extraLengths[] = {0, 9, 120, 200, 1'500, 20'000};
  std::vector<CraftedEntry> entries;
  for (size_t i = 0; i < std::size(extraLengths); ++i) {
    const std::string name = "Messages/" + std::to_string(i) + ".eml";
    CraftedEntry entry = PlainEntry(name, files_.at(name), true);
    if (extraLengths[i] > 0) {
      entry.extra = ExtraField(0x7a7a, std::string(extraLengths[i] - 4, 'e'));
    }
    entries.push_back(std::move(entry));
  }
  CraftedEntry renamed = PlainEntry("Messages/7.eml", files_.at("Messages/7.eml"), true);
  renamed.localName = "Messages/8.eml";
  entries.push_back(renamed);
  // The last entry's data ends right at the directory.
  entries.push_back(PlainEntry("Messages/9.eml", files_.at("Messages/9.eml"), true));
  ASSERT_TRUE(platform::WriteFileAtomic(Host("C:\\old.cvb"), CraftedZip(entries)).ok());

  ASSERT_EQ(Backup("C:\\new.cvb", 5, "", "C:\\old.cvb"), SQX_OK);
  const auto now = StoredEntries(Host("C:\\new.cvb"));
  for (const CraftedEntry& entry : entries) {
    EXPECT_EQ(now.at(entry.name) == entry.data, !entry.localName) << entry.name;
  }
  ExpectWhole("C:\\new.cvb", "");
}

TEST_F(ArchiverReuseTest, DamagedOrForeignEarlierArchiveSpreadsNothing) {
  ASSERT_EQ(Backup("C:\\old.cvb", 1, "", ""), SQX_OK);
  const fs::path old = Host("C:\\old.cvb");
  const auto sound = platform::ReadFileBytes(old);
  ASSERT_TRUE(sound);
  const auto stored = StoredEntries(old);
  const std::string inbox = stored.at("Mail/Inbox.mbx");
  const std::string sent = stored.at("Mail/Sent.mbx");
  const size_t inboxAt = sound->find(inbox);
  const size_t sentAt = sound->find(sent);
  ASSERT_NE(inboxAt, std::string::npos);
  ASSERT_NE(sentAt, std::string::npos);

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = *sound;
  flipped[inboxAt + inbox.size() / 2] ^= 0x01;
  flipped[sentAt + sent.size() - 100] ^= 0x01;
  std::string cutDirectory = sound->substr(0, sound->size() - 30);
  const Case cases[] = {
      {"a flipped byte in a small and in a large entry's data", flipped},
      {"a truncated directory", cutDirectory},
      {"no ZIP file", std::string(4096, 'x')},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    std::ofstream(old, std::ios::binary | std::ios::trunc) << item.bytes;
    const std::string archive = "C:\\new" + std::to_string(++extractions_) + ".cvb";
    ASSERT_EQ(Backup(archive, 5, "", "C:\\old.cvb"), SQX_OK);
    const auto now = StoredEntries(Host(archive));
    // The damaged entry is never copied, the sound ones only from a sound directory.
    EXPECT_FALSE(now.at("Mail/Inbox.mbx") == inbox);
    EXPECT_FALSE(now.at("Mail/Sent.mbx") == sent);
    ExpectWhole(archive, "");
  }
}

TEST_F(ArchiverReuseTest, EncryptedEntriesAreCopiedOnlyUnderTheSamePassword) {
  ASSERT_EQ(Backup("C:\\old.cvb", 3, "alpha", ""), SQX_OK);
  ChangeMiddleByte("Messages/5.eml");
  ChangeMiddleByte("Mail/Drafts.mbx");
  ASSERT_EQ(Backup("C:\\same.cvb", 3, "alpha", "C:\\old.cvb"), SQX_OK);
  ASSERT_EQ(Backup("C:\\other.cvb", 3, "beta", "C:\\old.cvb"), SQX_OK);

  const auto old = StoredEntries(Host("C:\\old.cvb"));
  const auto same = StoredEntries(Host("C:\\same.cvb"));
  const auto other = StoredEntries(Host("C:\\other.cvb"));
  for (const auto& [name, bytes] : old) {
    const bool copyable = name != "Messages/5.eml" && name != "Mail/Drafts.mbx";
    EXPECT_EQ(same.at(name) == bytes, copyable) << name;
    // A new password, or new bytes, get a salt of their own.
    const std::string salt = bytes.substr(0, 16);
    EXPECT_NE(other.at(name).substr(0, 16), salt) << name;
    if (!copyable) {
      EXPECT_NE(same.at(name).substr(0, 16), salt) << name;
    }
  }
  ExpectWhole("C:\\same.cvb", "alpha");
  ExpectWhole("C:\\other.cvb", "beta");
}

TEST_F(ArchiverReuseTest, AbortLeavesTheArchiveBeingReplacedAsItWas) {
  ASSERT_EQ(Backup("C:\\Backup.cvb", 3, "", ""), SQX_OK);
  const auto before = platform::ReadFileBytes(Host("C:\\Backup.cvb"));
  ASSERT_TRUE(before);
  ChangeMiddleByte("Messages/1.eml");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files_)
    names.push_back(Source(name).substr(std::strlen("C:\\store\\")));

  // Files go in name order: Mail\Drafts.mbx, Mail\Inbox.mbx, Mail\Sent.mbx, messages.
  struct Case {
    const char* what;
    int file;        // the file announced last when the callback answers "abort"
    bool inProgress; // at its first progress step rather than at its announcement
  };
  const Case cases[] = {
      {"at the announcement of a message", 6, false},
      {"within a large file being copied", 3, true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    ScriptedCallback callback;
    int adds = 0;
    ProgramAnswers answers(names);
    callback.answer = [&](SqxCallbackInfo& info) {
      if (info.notification == SQX_NOTIFY_NEXT_FILE_ADD) ++adds;
      if (adds == item.file && (info.notification == SQX_NOTIFY_PROGRESS) == item.inProgress)
        return 0;
      return answers(info);
    };
    EXPECT_EQ(Backup("C:\\Backup.cvb", 3, "", "C:\\Backup.cvb", callback), SQX_ERROR_ABORTED);
    const auto after = platform::ReadFileBytes(Host("C:\\Backup.cvb"));
    ASSERT_TRUE(after);
    EXPECT_TRUE(*after == *before);
  }

  // Replacing itself from itself, the archive comes out whole with the changed file.
  ASSERT_EQ(Backup("C:\\Backup.cvb", 3, "", "C:\\Backup.cvb"), SQX_OK);
  ExpectWhole("C:\\Backup.cvb", "");
}

} // namespace
} // namespace corvane::archive
