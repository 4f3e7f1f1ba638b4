#pragma once

// A synthetic mail store for the throughput benchmark: a few large mailbox files, as the
// clients that keep one file per folder have, and many small message files, as the clients
// that keep one file per message have. The text is made to compress the way real mail
// does (long headers, words with a natural spread of frequencies, quoted replies, HTML
// copies of the text, base64 attachments of incompressible data), from a fixed seed, so
// that two runs back up the same bytes and their figures can be compared.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::bench {

struct MailStoreShape {
  // 1.0 gives mailboxes of 95, 50 and 40 MB and 20,000 message files of a median of about
  // 9.5 KB, about 400 MB in all; smaller factors shrink both the mailboxes and the count.
  double scale = 1.0;
  uint64_t seed = 20230314;
};

struct StoreFile {
  std::string relativePath; // below the store folder, with "/" between folders
  uint64_t size = 0;
  uint64_t digest = 0; // ContentDigest of the file's bytes
};

// Writes the store into folder (made when missing) and lists its files in the order in
// which they were written: the mailboxes first, then the message folders.
std::vector<StoreFile> WriteMailStore(const std::filesystem::path& folder,
                                      const MailStoreShape& shape);

// Writes one mailbox file of about `bytes` bytes at folder/relativePath, for checking that
// a store with a very large file is backed up in bounded memory.
StoreFile WriteLargeMailbox(const std::filesystem::path& folder, const std::string& relativePath,
                            uint64_t bytes, uint64_t seed);

// A fast digest that is not cryptographic: it only has to tell a restored file that
// differs from its original, and it must not dominate the time of checking 400 MB.
uint64_t ContentDigest(std::string_view bytes);

} // namespace corvane::bench
