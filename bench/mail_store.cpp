#include "mail_store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "mail_writer.h"

namespace corvane::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kMegabyte = 1e6;

// Mailbox files of a full-size store, in MB.
struct MailboxShape {
  const char* relativePath;
  double megabytes;
};
constexpr std::array<MailboxShape, 3> kMailboxes = {{
    {"Mail/Local Folders/Inbox.mbx", 95},
    {"Mail/Local Folders/Sent.mbx", 50},
    {"Mail/Local Folders/Archive 2022.mbx", 40},
}};

// Message folders of the one-file-per-message store and their share of the messages.
struct MessageFolder {
  const char* relativePath;
  double share;
};
constexpr std::array<MessageFolder, 6> kMessageFolders = {{
    {"Messages/Inbox", 0.40},
    {"Messages/Sent Items", 0.20},
    {"Messages/Deleted Items", 0.10},
    {"Messages/Drafts", 0.02},
    {"Messages/Projects", 0.14},
    {"Messages/Family and Friends", 0.14},
}};
constexpr double kFullMessageCount = 20000;

// Message sizes are log-normal around this median; the spread of the separate message
// files is narrow (their mean is about 10.5 KB), the mailboxes hold a few large messages.
constexpr double kMedianMessageBytes = 9500;
constexpr double kMessageFileSpread = 0.45;
constexpr double kMailboxSpread = 0.9;

void WriteWhole(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

StoreFile Written(const fs::path& folder, const std::string& relativePath,
                  const std::string& bytes) {
  const fs::path path = folder / relativePath;
  fs::create_directories(path.parent_path());
  WriteWhole(path, bytes);
  return StoreFile{relativePath, bytes.size(), ContentDigest(bytes)};
}

// Splits count messages between the folders by their shares, largest remainders first,
// so that the counts always add up to count.
std::vector<size_t> MessagesPerFolder(size_t count) {
  std::vector<size_t> counts;
  std::vector<std::pair<double, size_t>> remainders;
  size_t given = 0;
  for (size_t i = 0; i < kMessageFolders.size(); ++i) {
    const double exact = double(count) * kMessageFolders[i].share;
    counts.push_back(static_cast<size_t>(exact));
    given += counts.back();
    remainders.emplace_back(exact - double(counts.back()), i);
  }
  std::sort(remainders.begin(), remainders.end(), std::greater<>());
  for (size_t i = 0; given < count; ++i, ++given)
    ++counts[remainders[i % remainders.size()].second];
  return counts;
}

} // namespace

std::vector<StoreFile> WriteMailStore(const fs::path& folder, const MailStoreShape& shape) {
  if (!(shape.scale > 0)) throw std::invalid_argument("the scale must be above 0");
  MailWriter writer(shape.seed);
  std::vector<StoreFile> files;
  std::string bytes;
  for (const MailboxShape& mailbox : kMailboxes) {
    const size_t target = static_cast<size_t>(mailbox.megabytes * kMegabyte * shape.scale);
    bytes.clear();
    bytes.reserve(target + kLargestMessage);
    while (bytes.size() < target) {
      writer.AppendMailboxSeparator(bytes);
      writer.AppendMessage(bytes, writer.MessageSize(kMedianMessageBytes, kMailboxSpread));
    }
    files.push_back(Written(folder, mailbox.relativePath, bytes));
  }

  const auto count =
      static_cast<size_t>(std::max(1.0, std::round(kFullMessageCount * shape.scale)));
  const std::vector<size_t> counts = MessagesPerFolder(count);
  uint64_t number = shape.seed;
  for (size_t i = 0; i < kMessageFolders.size(); ++i) {
    for (size_t n = 0; n < counts[i]; ++n) {
      bytes.clear();
      writer.AppendMessage(bytes, writer.MessageSize(kMedianMessageBytes, kMessageFileSpread));
      // Message files are named by a number that looks arbitrary, as clients name them.
      number = number * 6364136223846793005ull + 1442695040888963407ull;
      char name[32];
      std::snprintf(name, sizeof name, "/%016llx.eml", static_cast<unsigned long long>(number));
      files.push_back(Written(folder, kMessageFolders[i].relativePath + std::string(name), bytes));
    }
  }
  return files;
}

StoreFile WriteLargeMailbox(const fs::path& folder, const std::string& relativePath, uint64_t bytes,
                            uint64_t seed) {
  MailWriter writer(seed);
  std::string text;
  text.reserve(static_cast<size_t>(bytes) + kLargestMessage);
  while (text.size() < bytes) {
    writer.AppendMailboxSeparator(text);
    writer.AppendMessage(text, writer.MessageSize(kMedianMessageBytes, kMailboxSpread));
  }
  return Written(folder, relativePath, text);
}

uint64_t ContentDigest(std::string_view bytes) {
  constexpr uint64_t kMultiplier1 = 0x9E3779B97F4A7C15ull;
  constexpr uint64_t kMultiplier2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t hash = 0x27D4EB2F165667C5ull;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    hash = std::rotl(hash ^ (word * kMultiplier1), 31) * kMultiplier2;
  }
  uint64_t tail = 0;
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  hash = std::rotl(hash ^ (tail * kMultiplier1), 31) * kMultiplier2;
  // The length goes in last, so that files that differ only by trailing zero bytes differ.
  hash ^= bytes.size();
  hash *= kMultiplier1;
  return hash ^ (hash >> 29);
}

} // namespace corvane::bench
