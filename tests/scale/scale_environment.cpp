// The environments of the scale run (scripts/scale-test.sh): a Windows environment whose
// Thunderbird keeps either a great many messages as files of their own (its one-file-per-
// message store: a folder per mail folder with "cur" and "tmp" below it) or one mailbox
// file of several gigabytes.
//
//   corvane-scale-environment many <prefix folder> <message count> [<mailbox bytes> ...]
//   corvane-scale-environment large <prefix folder> <mailbox bytes>
//       make the environment and print "folder <host path of the Thunderbird data folder>"
//       and "made <files> files, <bytes> bytes"; the mailbox sizes of "many" add that many
//       mailbox files in Local Folders beside the messages
//
// The mail is generated, not copied: headers that change from message to message, lines of
// words drawn from a vocabulary, and now and then an attachment of random bytes in base64,
// so that it compresses about as real mail does (to a third or a half), neither to nothing
// nor not at all. The same seed gives the same bytes.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefix.h"
#include "platform/prefix_setup.h"
#include "platform/registry.h"
#include "support/prefix_files.h"
#include "support/thunderbird_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

constexpr std::string_view kMailFolder = "Profiles\\k3x9.default\\Mail\\Local Folders";
// An account of its own for the one-file-per-message store, beside the fixture's mailboxes.
constexpr std::string_view kMaildirAccount = "Profiles\\k3x9.default\\Mail\\mail.example.com";

// A small, fast generator: the mail needs variety, not statistical quality, and gigabytes of
// it must be made in seconds.
class SplitMix {
public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [low, high].
  uint64_t Between(uint64_t low, uint64_t high) { return low + Next() % (high - low + 1); }

private:
  uint64_t state_;
};

class MailMaker {
public:
  explicit MailMaker(uint64_t seed) : random_(seed) {}

  // Appends one message, numbered `number`; an mbox file puts a "From " line before it.
  void Append(std::string& out, uint64_t number, bool mboxLine) {
    static constexpr std::string_view kWords[] = {
        "invoice",  "meeting", "tomorrow", "attached", "please",   "regards",  "project",
        "the",      "and",     "budget",   "report",   "draft",    "review",   "Monday",
        "thanks",   "office",  "schedule", "call",     "notes",    "team",     "update",
        "a",        "of",      "to",       "in",       "we",       "will",     "for",
        "with",     "on",      "quarter",  "figures",  "contract", "delivery", "customer",
        "question", "answer",  "week",     "Friday",   "agenda",   "minutes",  "is",
        "it",       "that",    "this",     "have",     "from",     "order",    "payment"};
    static constexpr std::string_view kPeople[] = {"alice", "bob",   "carol", "dave", "erin",
                                                   "frank", "grace", "heidi", "ivan", "judy"};
    static constexpr std::string_view kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string day = std::to_string(1 + number % 28);
    const std::string year = std::to_string(2015 + number / 40000 % 10);
    const std::string time =
        Two(number / 60 % 24) + ":" + Two(number % 60) + ":" + Two(random_.Next() % 60);
    const std::string_view weekday = kDays[number % 7];
    const std::string_view month = kMonths[number / 28 % 12];
    const std::string_view from = kPeople[random_.Next() % std::size(kPeople)];
    const std::string_view to = kPeople[random_.Next() % std::size(kPeople)];

    if (mboxLine) {
      out += "From - ";
      Join(out, {weekday, " ", month, " ", day, " ", time, " ", year, "\n"});
    }
    Join(out, {"From: ", from, " <", from, "@example.org>\nTo: ", to, " <", to,
               "@example.net>\nSubject: "});
    AppendWords(out, random_.Between(2, 7), kWords);
    out += " #" + std::to_string(number);
    Join(out, {"\nDate: ", weekday, ", ", day, " ", month, " ", year, " ", time,
               " +0100\nMessage-ID: <"});
    out += std::to_string(random_.Next()) + "." + std::to_string(number) + "@example.org>\n";
    const bool attachment = random_.Next() % 100 < 8;
    if (attachment) {
      out += "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b" +
             std::to_string(number) + "\"\n\n--b" + std::to_string(number) +
             "\nContent-Type: text/plain; charset=UTF-8\n\n";
    } else {
      out += "Content-Type: text/plain; charset=UTF-8\n\n";
    }
    // Most messages are short; a few run to many paragraphs.
    const uint64_t lines =
        random_.Next() % 10 == 0 ? random_.Between(40, 200) : random_.Between(3, 30);
    for (uint64_t line = 0; line < lines; ++line) {
      if (line % 7 == 6) out += "> ";
      AppendWords(out, random_.Between(6, 14), kWords);
      out += '\n';
    }
    if (attachment) {
      out += "\n--b" + std::to_string(number) +
             "\nContent-Type: application/octet-stream; name=\"scan" + std::to_string(number) +
             ".pdf\"\nContent-Transfer-Encoding: base64\n\n";
      AppendBase64(out, random_.Between(2000, 45000));
      out += "--b" + std::to_string(number) + "--\n";
    }
    out += '\n';
  }

private:
  static std::string Two(uint64_t value) {
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
  }

  static void Join(std::string& out, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
      out += part;
  }

  template <size_t N>
  void AppendWords(std::string& out, uint64_t count, const std::string_view (&words)[N]) {
    for (uint64_t word = 0; word < count; ++word) {
      if (word > 0) out += ' ';
      const uint64_t pick = random_.Next();
      out += words[pick % N];
      if (pick % 53 == 0) out += std::to_string(pick % 100000);
    }
  }

  // Random bytes in base64 lines of 76 characters: the part of real mail that deflate can
  // shrink only by a quarter.
  void AppendBase64(std::string& out, uint64_t bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint64_t characters = (bytes + 2) / 3 * 4;
    while (characters > 0) {
      const uint64_t line = std::min<uint64_t>(characters, 76);
      uint64_t bits = 0;
      for (uint64_t i = 0; i < line; ++i) {
        if (i % 10 == 0) bits = random_.Next();
        out += kAlphabet[bits & 63];
        bits >>= 6;
      }
      out += '\n';
      characters -= line;
    }
  }

  SplitMix random_;
};

void WriteHostFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

struct Made {
  fs::path dataFolder;
  std::string appData;
  testing::PrefixFiles files;
};

// A new environment with the fixture's Thunderbird, registered as the client registers.
Made MakeEnvironment(const fs::path& root) {
  if (fs::exists(root) && !fs::is_empty(root))
    throw std::runtime_error("the folder " + root.string() + " is not empty");
  const platform::Prefix prefix(root);
  if (platform::Result<bool> made = platform::EnsurePrefix(prefix); !made)
    throw std::runtime_error(made.message());
  platform::Registry registry(prefix);
  for (const char* key :
       {"Software\\Clients\\Mail\\Mozilla Thunderbird", "Software\\Mozilla\\Mozilla Thunderbird"}) {
    if (platform::Status created = registry.Key(platform::RootKey::kLocalMachine, key).Create();
        !created)
      throw std::runtime_error(created.message());
  }
  // The fixture writer makes the drive links itself, as Wine lays them out.
  fs::remove(root / "dosdevices" / "c:");
  fs::remove(root / "dosdevices" / "z:");
  Made made{
      {}, "C:\\users\\" + prefix.UserName() + "\\AppData\\Roaming", testing::PrefixFiles(root)};
  testing::WriteThunderbird(made.files, made.appData + "\\Thunderbird");
  made.dataFolder = made.files.HostPath(made.appData + "\\Thunderbird");
  return made;
}

void Report(const fs::path& dataFolder) {
  uint64_t files = 0;
  uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dataFolder)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    bytes += entry.file_size();
  }
  std::cout << "folder " << dataFolder.string() << "\nmade " << files << " files, " << bytes
            << " bytes\n";
}

// One mailbox of the given size at host path mailbox, written as it is generated, with
// its summary file beside it.
void WriteMailbox(const fs::path& mailbox, uint64_t bytes, uint64_t seed) {
  std::ofstream out(mailbox, std::ios::binary | std::ios::trunc);
  MailMaker mail(seed);
  std::string chunk;
  uint64_t written = 0;
  for (uint64_t number = 0; written < bytes; ++number) {
    mail.Append(chunk, number, true);
    if (chunk.size() >= (4u << 20) || written + chunk.size() >= bytes) {
      const uint64_t take = std::min<uint64_t>(chunk.size(), bytes - written);
      out.write(chunk.data(), static_cast<std::streamsize>(take));
      written += take;
      chunk.clear();
    }
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write " + mailbox.string());
  WriteHostFile(mailbox.string() + ".msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
}

// Mail folders of unlike sizes, some nested, each with its summary file beside it, and the
// messages spread over them by weight.
void MakeMany(const fs::path& root, uint64_t count, const std::vector<uint64_t>& mailboxes) {
  struct MailFolder {
    std::string_view path;
    uint64_t weight;
  };
  static constexpr MailFolder kFolders[] = {{"Inbox", 30},
                                            {"Sent", 14},
                                            {"Drafts", 1},
                                            {"Trash", 4},
                                            {"Archives.sbd/2019", 6},
                                            {"Archives.sbd/2020", 7},
                                            {"Archives.sbd/2021", 8},
                                            {"Archives.sbd/2022", 9},
                                            {"Lists.sbd/announce", 5},
                                            {"Lists.sbd/dev.sbd/patches", 16}};
  uint64_t totalWeight = 0;
  for (const MailFolder& folder : kFolders)
    totalWeight += folder.weight;

  const Made made = MakeEnvironment(root);
  const fs::path account =
      made.files.HostPath(made.appData + "\\Thunderbird\\" + std::string(kMaildirAccount));
  MailMaker mail(20240101);
  uint64_t number = 0;
  std::string message;
  for (size_t i = 0; i < std::size(kFolders); ++i) {
    const MailFolder& folder = kFolders[i];
    const uint64_t inFolder =
        i + 1 == std::size(kFolders) ? count - number : count * folder.weight / totalWeight;
    const fs::path base = account / fs::path(std::string(folder.path));
    fs::create_directories(base / "cur");
    fs::create_directories(base / "tmp");
    WriteHostFile(base.string() + ".msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> // "
                                          "(f=iso-8859-1)\n  (B8=" +
                                              std::to_string(inFolder) + ")>\n");
    for (uint64_t m = 0; m < inFolder; ++m, ++number) {
      message.clear();
      mail.Append(message, number, false);
      WriteHostFile(base / "cur" / (std::to_string(1700000000000ull + number * 7919) + ".eml"),
                    message);
    }
  }
  // Mailboxes of their own beside the messages, as an account that keeps both has.
  static constexpr std::string_view kMailboxNames[] = {"Inbox", "Archive", "Sent", "Lists"};
  for (size_t i = 0; i < mailboxes.size(); ++i) {
    const std::string name = i < std::size(kMailboxNames) ? std::string(kMailboxNames[i])
                                                          : "Mailbox " + std::to_string(i + 1);
    WriteMailbox(made.files.HostPath(made.appData + "\\Thunderbird\\" +
                                     std::string(kMailFolder) + "\\" + name),
                 mailboxes[i], 20240303 + i);
  }
  Report(made.dataFolder);
}

// One mailbox of the given size in Local Folders.
void MakeLarge(const fs::path& root, uint64_t bytes) {
  const Made made = MakeEnvironment(root);
  WriteMailbox(made.files.HostPath(made.appData + "\\Thunderbird\\" + std::string(kMailFolder) +
                                   "\\All Mail"),
               bytes, 20240202);
  Report(made.dataFolder);
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    if (arguments.size() >= 3 && arguments[0] == "many") {
      std::vector<uint64_t> mailboxes;
      for (size_t i = 3; i < arguments.size(); ++i)
        mailboxes.push_back(std::stoull(arguments[i]));
      MakeMany(arguments[1], std::stoull(arguments[2]), mailboxes);
      return 0;
    }
    if (arguments.size() == 3 && arguments[0] == "large") {
      MakeLarge(arguments[1], std::stoull(arguments[2]));
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << "corvane-scale-environment: " << error.what() << "\n";
    return 1;
  }
  std::cerr << "usage: corvane-scale-environment many <prefix folder> <message count> "
               "[<mailbox bytes> ...]\n"
               "       corvane-scale-environment large <prefix folder> <mailbox bytes>\n";
  return 2;
}
