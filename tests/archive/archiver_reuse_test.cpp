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
    if (!copyable) {
      EXPECT_TRUE(bytes == full.at(name)) << name;
    }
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
