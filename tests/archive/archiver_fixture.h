#pragma once

// Tests of the archiver library through the binding, as the program calls it: a fresh
// Windows environment in a temporary folder ($WINEPREFIX points at it), the library
// loaded from the build's program folder, and a scripted callback that records every
// notification and answers as the test says.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiver_binding.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::archive {

// One notification as the callback saw it.
struct Notice {
  int notification = 0;
  std::string fileName;   // offset 4 on entry
  std::string outputPath; // offset 276 on entry
  int volumeKind = 0;
  int value = 0;
  int volumeNumber = 0;
};

// Records notifications; answer decides the reply (default: continue, names unchanged).
struct ScriptedCallback {
  std::vector<Notice> notices;
  std::function<int(SqxCallbackInfo&)> answer;

  static int Call(void* self, SqxCallbackInfo* info);

  std::vector<Notice> Of(int notification) const;
};

// Answers the add notifications with entry names and the password requests with a
// password, as the program's callback does.
struct ProgramAnswers {
  explicit ProgramAnswers(std::vector<std::string> names, std::string answer = {})
      : entryNames(std::move(names)), password(std::move(answer)) {}

  std::vector<std::string> entryNames; // by position of the add notification
  std::string password;
  size_t nextAdd = 0;
  int operator()(SqxCallbackInfo& info);
};

class ArchiverTest : public ::testing::Test {
protected:
  ArchiverTest();
  ~ArchiverTest() override;

  // Host path of a Windows path on C:.
  std::filesystem::path Host(std::string_view windowsPath) const {
    return prefix_.HostPath(windowsPath);
  }
  void WriteFile(std::string_view windowsPath, std::string_view bytes) const {
    prefix_.WriteFile(windowsPath, bytes);
  }

  static SqxAddOptions AddOptions(const std::string& password = {});
  static SqxExtractOptions ExtractOptions(const std::string& outputFolder, bool keepFolderNames);

  // A list built with SqxAddFileList; freed by the fixture.
  SqxFileList* List(const std::vector<std::string>& names);

  int Add(const std::string& archive, const std::vector<std::string>& sources,
          ScriptedCallback& callback, const SqxAddOptions& options);
  int Extract(const std::string& archive, const std::vector<std::string>& names,
              ScriptedCallback& callback, const SqxExtractOptions& options);
  // The names listed, in archive order; result through code.
  std::vector<std::string> ListNames(const std::string& archive, int& code,
                                     ScriptedCallback* callback = nullptr);

  // Files below a host folder (relative names, sorted).
  static std::vector<std::string> FilesBelow(const std::filesystem::path& folder);

  testing::TempFolder temp_;
  testing::PrefixFiles prefix_;
  std::optional<std::string> oldPrefix_;
  std::optional<Archiver> archiver_;
  std::vector<std::unique_ptr<SqxFileList>> lists_;
};

std::string RandomBytes(size_t size, unsigned seed);
// Text that deflates well but not trivially: words from a small vocabulary of mail.
std::string MailText(size_t size, unsigned seed);

// A ZIP archive written by another tool (libarchive) with the given entry names, each
// holding "data": names that our own writer would never store.
void WriteNamedArchive(const std::filesystem::path& path, const std::vector<std::string>& names);

// Raw deflate and bzip2 streams of data, made with libarchive's filters.
std::string Deflated(std::string_view data);
std::string Bzip2ed(std::string_view data);
uint32_t Crc32(std::string_view data);

// One entry of a ZIP archive written field by field, so that a test can make its local
// header and its central record disagree, declare sizes its data does not have, or point
// several central records at one local header.
struct CraftedEntry {
  std::string name;                     // in the central record
  std::optional<std::string> localName; // in the local header, when it differs
  uint16_t method = 0;                  // 0 stored, 8 deflated, 12 bzip2
  std::string data;                     // as stored
  uint32_t crc = 0;
  uint32_t size = 0; // declared, in both headers
  // A central record of its own that points at the local header of an earlier entry,
  // which writes no header or data of its own.
  std::optional<size_t> sharesHeaderOf;
  // The uncompressed size a data descriptor after the data gives (with the same checksum
  // and stored size), when the entry has one.
  std::optional<uint32_t> descriptorSize;
  // false: the name's bytes are not marked as UTF-8, as in a code page.
  bool utf8 = true;
  // Flags set beside the UTF-8 and descriptor ones (1: encrypted, 64: strong encryption).
  uint16_t flags = 0;
  // The extra fields of both headers.
  std::string extra;
};

// The ZIP archive of the entries, in order, with a Unix host.
std::string CraftedZip(const std::vector<CraftedEntry>& entries);
// A stored or deflated entry whose declared size and checksum are those of contents.
CraftedEntry PlainEntry(std::string name, std::string_view contents, bool deflate = false);
// A stored or deflated entry encrypted with the old PKWARE method (ZipCrypto) under
// password; seed makes its random header.
CraftedEntry ZipCryptoEntry(std::string name, std::string_view contents, std::string_view password,
                            bool deflate, unsigned seed);
// Whether password passes the one-byte check of a ZipCrypto entry.
bool PassesZipCryptoCheck(const CraftedEntry& entry, std::string_view password);
// An extra field: its tag, its length and data.
std::string ExtraField(uint16_t tag, std::string_view data);

} // namespace corvane::archive
