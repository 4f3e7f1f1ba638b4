/*
 * Makes mail-like messages and appends them to a string that the caller owns. The constructor
 * builds a vocabulary, a table that picks words by frequency, domains and people, and these stay
 * unchanged afterwards. AppendMessage then writes headers, measures them, and divides what is left
 * of the target size between text and an optional attachment, nesting the MIME parts to match. One
 * random generator and one clock serve all messages, so the bytes of a message depend on the seed
 * and on the earlier calls that drew from the generator.
 */
#include "mail_writer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

namespace corvane::bench {
namespace {

// The most frequent words of English mail come first, so that the frequency ranks of the
// generated vocabulary give text the redundancy that a compressor finds in real mail.
constexpr const char* kCommonWords[] = {
    "the",    "to",   "and",     "of",       "a",    "in",     "is",    "for",   "you",
    "that",   "it",   "on",      "we",       "be",   "this",   "with",  "have",  "are",
    "not",    "as",   "will",    "can",      "at",   "if",     "your",  "from",  "our",
    "or",     "but",  "all",     "was",      "by",   "please", "would", "there", "they",
    "an",     "so",   "me",      "about",    "do",   "just",   "one",   "my",    "thanks",
    "what",   "has",  "more",    "when",     "some", "time",   "next",  "week",  "could",
    "should", "also", "meeting", "attached", "let",  "know",   "any",   "new"};

// The empty last entry lets a syllable begin with its vowel.
constexpr std::array<const char*, 24> kOnsets = {"b",  "c",  "d",  "f",  "g",  "h",  "k",  "l",
                                                 "m",  "n",  "p",  "r",  "s",  "t",  "v",  "w",
                                                 "st", "tr", "ch", "sh", "pl", "gr", "br", ""};
// The three umlauts must stay last, because Syllables leaves out the last three entries in 92% of
// its draws. The other 8% choose among all 12, so about 2% of syllables carry an umlaut.
constexpr std::array<const char*, 12> kNuclei = {"a",  "e",  "i",  "o", "u", "ea",
                                                 "ou", "ai", "ie", "ä", "ö", "ü"};
constexpr std::array<const char*, 11> kCodas = {"",  "n",  "r",  "s",  "t", "l",
                                                "m", "nd", "st", "ng", "ck"};
constexpr std::array<const char*, 6> kTopLevelDomains = {".com", ".de", ".net",
                                                         ".org", ".fr", ".co.uk"};
constexpr std::array<const char*, 3> kAttachmentTypes = {"application/pdf", "image/jpeg",
                                                         "application/octet-stream"};
// Runs parallel to kAttachmentTypes: AppendAttachment uses one index for both, so the two arrays
// must keep the same length and order.
constexpr std::array<const char*, 3> kAttachmentExtensions = {".pdf", ".jpg", ".dat"};
// Starts with Sunday because CivilTime numbers the weekdays from Sunday as 0.
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 18 bits give a table of 262,144 entries. Fewer bits would leave the rarest words without an
// entry, so that they would never be drawn.
constexpr int kWordTableBits = 18;
constexpr size_t kVocabularySize = 9000;
constexpr size_t kPeopleCount = 400;
constexpr size_t kDomainCount = 60;
constexpr size_t kLineWidth = 72;

struct Person {
  std::string displayName;
  std::string address;
  std::string signature; // the same lines under every message the person writes
};

} // namespace

class MailWriter::Impl {
public:
  // The order matters: the word table is sized by the vocabulary, and people need both Word() and
  // the domains. The steps also draw from random_, so swapping them would change the output for a
  // given seed.
  explicit Impl(uint64_t seed) : random_(seed) {
    MakeVocabulary();
    MakeWordTable();
    MakeDomains();
    MakePeople();
  }

  // The median of a log-normal distribution is the exponential of its first parameter, hence the
  // logarithm; median must be above 0. The distribution object is made anew for each call, so it
  // carries no state from one size to the next.
  size_t MessageSize(double median, double spread) {
    std::lognormal_distribution<double> size(std::log(median), spread);
    return static_cast<size_t>(std::clamp(size(random_), 600.0, double(kLargestMessage)));
  }

  // Reads the clock without moving it and draws nothing from random_, so writing separators does
  // not alter the messages that follow.
  void AppendMailboxSeparator(std::string& out) {
    out += "From - ";
    const Civil time = CivilTime(clock_);
    // With the clock still at its starting value the line reads "From - Sun Sep 13 12:26:40 2020".
    AppendFormatted(out, "%s %s %02d %02d:%02d:%02d %d\r\n", kWeekdays[time.weekday],
                    kMonths[time.month - 1], time.day, time.hour, time.minute, time.second,
                    time.year);
  }

  void AppendMessage(std::string& out, size_t targetSize) {
    // Moves the clock on by 60 to 7259 seconds, so dates rise strictly from message to message.
    clock_ += 60 + static_cast<int64_t>(random_() % 7200);
    const size_t start = out.size();
    const Person& sender = people_[Below(people_.size())];
    const Person& recipient = people_[Below(people_.size())];
    const bool reply = Chance(0.4);
    const bool html = Chance(0.35);
    // The size test comes first, so a message of 3000 bytes or less makes no draw here. A change
    // of target size across that limit therefore shifts the random stream for everything after it.
    const bool attachment = targetSize > 3000 && Chance(0.33);
    const std::string boundary = "----=_Part_" + Hex(random_(), 16);

    AppendHeaders(out, sender, recipient, reply);
    if (attachment) {
      AppendLine(out, "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
    } else if (html) {
      AppendLine(out, "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"");
    } else {
      AppendLine(out, "Content-Type: text/plain; charset=UTF-8; format=flowed");
      AppendLine(out, "Content-Transfer-Encoding: 8bit");
    }
    out += "\r\n";

    // Headers count towards the target, and the body gets the remainder but at least 200 bytes.
    // With a target of 9500 and 1100 bytes of headers the body gets 8400; with a target of 600 and
    // 900 bytes of headers it gets 200. Comparing before subtracting keeps the unsigned difference
    // from wrapping round.
    const size_t used = out.size() - start;
    const size_t body = targetSize > used + 200 ? targetSize - used : 200;
    // The attachment takes 45% to 85% of the body, so at least 30 bytes remain for text even when
    // the body is 200. Part headers, boundary lines and the signature are not counted in this
    // split.
    const size_t attachmentBytes =
        attachment ? static_cast<size_t>(double(body) * Uniform(0.45, 0.85)) : 0;
    const size_t textBytes = body - attachmentBytes;

    if (attachment)
      AppendLine(out, "This is a multi-part message in MIME format.\r\n--" + boundary);
    if (html) {
      // An HTML message with an attachment nests one multipart inside another. The inner boundary
      // has its own prefix, so it cannot be mistaken for the outer one.
      const std::string inner = "----=_Alt_" + Hex(random_(), 16);
      if (attachment) {
        AppendLine(out, "Content-Type: multipart/alternative; boundary=\"" + inner + "\"\r\n");
      }
      // Without an attachment the alternative parts are the top level and must use the boundary
      // already announced in the message headers.
      const std::string& alternative = attachment ? inner : boundary;
      AppendLine(out, "--" + alternative);
      AppendTextAndHtml(out, textBytes, sender, reply, alternative);
    } else {
      if (attachment) {
        AppendLine(out, "Content-Type: text/plain; charset=UTF-8; format=flowed");
        AppendLine(out, "Content-Transfer-Encoding: 8bit\r\n");
      }
      std::vector<std::string> paragraphs = Paragraphs(textBytes);
      AppendPlainText(out, paragraphs, sender, reply);
    }
    if (attachment) {
      AppendLine(out, "--" + boundary);
      AppendAttachment(out, attachmentBytes);
      // Closes the outer multipart. The inner one, if there is one, was already closed by
      // AppendTextAndHtml, as the nesting requires.
      AppendLine(out, "--" + boundary + "--");
    }
    out += "\r\n";
  }

private:
  struct Civil {
    int year, month, day, hour, minute, second, weekday;
  };

  // Splits seconds since 1970 into calendar fields without applying a time zone. Months and days
  // count from 1, weekdays from 0.
  static Civil CivilTime(int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds moment{std::chrono::seconds(seconds)};
    // Rounding down rather than towards zero keeps the time of day between 0 and 24 hours even for
    // moments before 1970.
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> clock(moment - day);
    return {int(date.year()),
            int(unsigned(date.month())),
            int(unsigned(date.day())),
            int(clock.hours().count()),
            int(clock.minutes().count()),
            int(clock.seconds().count()),
            int(weekday(day).c_encoding())};
  }

  template <class... Arguments>
  static void AppendFormatted(std::string& out, const char* format, Arguments... arguments) {
    // Text beyond 255 characters is cut off. snprintf returns the length the full text would have
    // had, or a negative value on an error, so the clamp keeps the append inside the buffer: 300
    // becomes 255, and -1 becomes 0.
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, format, arguments...);
    out.append(buffer, static_cast<size_t>(std::clamp(length, 0, int(sizeof buffer) - 1)));
  }

  // The line may itself contain line ends. Callers pass a text ending in "\r\n" to get the blank
  // line that closes a block of part headers.
  static void AppendLine(std::string& out, std::string_view line) {
    out += line;
    out += "\r\n";
  }

  // Gives exactly `digits` characters, filled from the right: short values are padded with zeros
  // and higher bits are dropped, so 0x1234 with 3 digits gives "234".
  static std::string Hex(uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
      text[size_t(i)] = kDigits[value & 15];
    return text;
  }

  // count must not be 0. The result runs from 0 to count - 1.
  size_t Below(size_t count) { return static_cast<size_t>(random_() % count); }
  bool Chance(double probability) { return Uniform(0, 1) < probability; }
  double Uniform(double low, double high) {
    // The top 53 bits, as many as a double holds exactly, are scaled to a fraction from 0 to just
    // below 1. Chance(0) is therefore never true and Chance(1) always is.
    return low + (high - low) * double(random_() >> 11) * 0x1.0p-53;
  }

  std::string Syllables(int count) {
    std::string word;
    for (int i = 0; i < count; ++i) {
      word += kOnsets[Below(kOnsets.size())];
      // The letters with umlauts are rare, as in mail that is mostly English.
      word += kNuclei[Below(Chance(0.08) ? kNuclei.size() : kNuclei.size() - 3)];
      word += kCodas[Below(kCodas.size())];
    }
    return word;
  }

  static std::string Capitalised(std::string word) {
    // Changes plain ASCII letters only. A word that starts with an umlaut stays as it is, since
    // its first byte is outside a to z.
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = char(word[0] - 'a' + 'A');
    return word;
  }

  void MakeVocabulary() {
    for (const char* word : kCommonWords)
      vocabulary_.emplace_back(word);
    // The weights add up to 100, so they read as percentages for one, two, three and four
    // syllables.
    static constexpr std::array<int, 4> kSyllableWeights = {30, 40, 20, 10};
    std::discrete_distribution<int> syllables(kSyllableWeights.begin(), kSyllableWeights.end());
    // Generated words are not checked against those already present. A repeated word simply holds
    // two ranks and turns up a little more often.
    while (vocabulary_.size() < kVocabularySize)
      vocabulary_.push_back(Syllables(syllables(random_) + 1));
  }

  // Word ranks follow Zipf's law: a table of word numbers in which each word appears in
  // proportion to 1 / rank, indexed by the top bits of one random number per word.
  void MakeWordTable() {
    // Running totals of the word weights, so that each word owns a stretch of the range from 0 to
    // total as long as its weight.
    std::vector<double> cumulative(vocabulary_.size());
    double total = 0;
    for (size_t rank = 0; rank < vocabulary_.size(); ++rank) {
      // The exponent of 1.05 makes the frequencies fall slightly faster than 1 / rank. The total
      // comes to about 7.9, so the first word gets nearly 13% of the table, and the last of the
      // 9000 still gets two or three entries.
      total += 1.0 / std::pow(double(rank + 1), 1.05);
      cumulative[rank] = total;
    }
    wordTable_.resize(size_t(1) << kWordTableBits);
    size_t rank = 0;
    for (size_t i = 0; i < wordTable_.size(); ++i) {
      // Takes the middle of each slot. The points only grow, so rank never has to go back, and the
      // last point lies below total, which stops the inner loop at the last word.
      const double point = (double(i) + 0.5) / double(wordTable_.size()) * total;
      while (cumulative[rank] < point)
        ++rank;
      wordTable_[i] = static_cast<uint32_t>(rank);
    }
  }

  void MakeDomains() {
    for (size_t i = 0; i < kDomainCount; ++i)
      domains_.push_back(Syllables(2) + kTopLevelDomains[Below(kTopLevelDomains.size())]);
  }

  void MakePeople() {
    for (size_t i = 0; i < kPeopleCount; ++i) {
      const std::string first = Syllables(2);
      const std::string last = Syllables(int(2 + Below(2)));
      const std::string& domain = domains_[Below(domains_.size())];
      Person person;
      person.displayName = Capitalised(first) + " " + Capitalised(last);
      // AppendHeaders cuts the domain out of this address after the "@", so the address must
      // contain one.
      person.address = first + "." + last + "@" + domain;
      person.signature =
          "-- \r\n" + person.displayName + "\r\n" + Capitalised(Word()) + " " +
          Capitalised(Word()) + " Ltd.\r\nPhone: +44 " + std::to_string(1000 + Below(9000)) + " " +
          std::to_string(100000 + Below(900000)) + "\r\nhttps://www." + domain + "/\r\n";
      people_.push_back(std::move(person));
    }
  }

  // Shifting by 46 leaves 18 bits, which always index within the table. The reference stays valid
  // because the vocabulary does not change after construction.
  const std::string& Word() { return vocabulary_[wordTable_[random_() >> (64 - kWordTableBits)]]; }

  std::string Sentence() {
    std::string sentence = Capitalised(Word());
    // 3 to 18 words follow the first, so a sentence has 4 to 19 words.
    const size_t words = 3 + Below(16);
    for (size_t i = 0; i < words; ++i) {
      if (Chance(0.08)) sentence += ',';
      sentence += ' ';
      sentence += Word();
    }
    // One draw is kept for both comparisons, which gives 85% full stops, 10% question marks and 5%
    // exclamation marks.
    const double end = Uniform(0, 1);
    sentence += end < 0.85 ? '.' : end < 0.95 ? '?' : '!';
    return sentence;
  }

  // Paragraphs of sentences until their text holds about `bytes` bytes.
  std::vector<std::string> Paragraphs(size_t bytes) {
    std::vector<std::string> paragraphs;
    size_t size = 0;
    while (size < bytes) {
      std::string paragraph;
      const size_t sentences = 1 + Below(6);
      // The size is tested before each sentence, so the result runs over `bytes` by less than one
      // sentence and its paragraph overhead.
      for (size_t i = 0; i < sentences && size + paragraph.size() < bytes; ++i) {
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += Sentence();
      }
      // The 4 bytes stand for the line end after the paragraph and the blank line below it.
      size += paragraph.size() + 4;
      paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
  }

  // Breaks a paragraph into lines of at most kLineWidth characters after the prefix.
  static void AppendWrapped(std::string& out, std::string_view paragraph, std::string_view prefix) {
    while (!paragraph.empty()) {
      size_t cut = paragraph.size();
      if (cut > kLineWidth) {
        // Looks back for the last space that keeps the line within the width. A 100-byte paragraph
        // with spaces at 68 and 75 is cut at 68; the space is dropped and 31 bytes go on to the
        // next line.
        cut = paragraph.rfind(' ', kLineWidth);
        // Without a usable space the text is cut at the full width. The "not found" value must not
        // get through, as remove_prefix needs a count within the view.
        if (cut == std::string_view::npos || cut == 0) cut = kLineWidth;
      }
      out += prefix;
      out += paragraph.substr(0, cut);
      out += "\r\n";
      paragraph.remove_prefix(cut);
      if (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
    }
  }

  void AppendDate(std::string& out, int64_t seconds) {
    const Civil time = CivilTime(seconds);
    AppendFormatted(out, "%s, %d %s %d %02d:%02d:%02d +0100", kWeekdays[time.weekday], time.day,
                    kMonths[time.month - 1], time.year, time.hour, time.minute, time.second);
  }

  std::string IpAddress() {
    return std::to_string(10 + Below(200)) + "." + std::to_string(Below(256)) + "." +
           std::to_string(Below(256)) + "." + std::to_string(1 + Below(254));
  }

  // Leaves the header block open: the caller adds the content type and the blank line that ends
  // the headers.
  void AppendHeaders(std::string& out, const Person& sender, const Person& recipient, bool reply) {
    const std::string senderDomain = sender.address.substr(sender.address.find('@') + 1);
    const std::string recipientDomain = recipient.address.substr(recipient.address.find('@') + 1);
    AppendLine(out, "Return-Path: <" + sender.address + ">");
    const size_t hops = 2 + Below(3);
    // The newest hop comes first, as relays put their line on top. With 3 hops, the first two
    // relays belong to the recipient's domain and the last to the sender's, and each line is one
    // second older than the one above.
    for (size_t hop = 0; hop < hops; ++hop) {
      const std::string relay = "mx" + std::to_string(1 + Below(9)) + "." +
                                (hop + 1 == hops ? senderDomain : recipientDomain);
      out += "Received: from " + relay + " (" + relay + " [" + IpAddress() + "])\r\n\tby mail." +
             recipientDomain + " with ESMTPS id " + Hex(random_(), 12) + "\r\n\tfor <" +
             recipient.address + ">; ";
      AppendDate(out, clock_ - int64_t(hop));
      out += "\r\n";
    }
    AppendLine(out, "Message-ID: <" + Hex(random_(), 16) + "." + Hex(random_(), 8) + "@" +
                        senderDomain + ">");
    out += "Date: ";
    AppendDate(out, clock_);
    out += "\r\n";
    AppendLine(out, "From: \"" + sender.displayName + "\" <" + sender.address + ">");
    AppendLine(out, "To: \"" + recipient.displayName + "\" <" + recipient.address + ">");
    if (Chance(0.3)) {
      const Person& copy = people_[Below(people_.size())];
      AppendLine(out, "Cc: \"" + copy.displayName + "\" <" + copy.address + ">");
    }
    std::string subject = reply ? "Re: " : "";
    subject += Capitalised(Word());
    // The word count is drawn once, in the loop's first clause, so it stays fixed while the loop
    // runs. With the first word, a subject has 3 to 8 words.
    for (size_t i = 0, words = 2 + Below(6); i < words; ++i)
      subject += " " + Word();
    AppendLine(out, "Subject: " + subject);
    if (reply) {
      AppendLine(out, "In-Reply-To: <" + Hex(random_(), 16) + "@" + recipientDomain + ">");
    }
    AppendLine(out, "MIME-Version: 1.0");
    AppendLine(out, "X-Spam-Score: " + std::to_string(Below(50)) + " (" + Hex(random_(), 10) + ")");
  }

  // A reply needs at least one paragraph, because its own part is never less than one.
  // AppendMessage ensures this by always leaving some bytes for text.
  void AppendPlainText(std::string& out, const std::vector<std::string>& paragraphs,
                       const Person& sender, bool reply) {
    // A reply writes its own text first and quotes the earlier message below it.
    const size_t own = reply ? std::max<size_t>(1, paragraphs.size() / 2) : paragraphs.size();
    for (size_t i = 0; i < own; ++i) {
      AppendWrapped(out, paragraphs[i], "");
      out += "\r\n";
    }
    out += sender.signature;
    // Of 7 paragraphs a reply keeps 3 as its own and quotes 4. With a single paragraph nothing is
    // left to quote, and the "wrote" line is dropped too.
    if (reply && own < paragraphs.size()) {
      out += "\r\nOn ";
      AppendDate(out, clock_ - 86400);
      out += ", " + people_[Below(people_.size())].displayName + " wrote:\r\n";
      for (size_t i = own; i < paragraphs.size(); ++i) {
        AppendWrapped(out, paragraphs[i], "> ");
        out += ">\r\n";
      }
    }
  }

  // The same text as plain text and as HTML, as most clients send it.
  void AppendTextAndHtml(std::string& out, size_t bytes, const Person& sender, bool reply,
                         const std::string& boundary) {
    // The paragraphs are written twice, so each copy gets two fifths of the bytes and the last
    // fifth is left for markup: 5000 bytes give about 2000 per copy. The caller has already
    // written the opening boundary line; this method writes the middle and closing ones.
    const std::vector<std::string> paragraphs = Paragraphs(bytes * 2 / 5);
    AppendLine(out, "Content-Type: text/plain; charset=UTF-8\r\n"
                    "Content-Transfer-Encoding: 8bit\r\n");
    AppendPlainText(out, paragraphs, sender, reply);
    AppendLine(out, "--" + boundary);
    AppendLine(out, "Content-Type: text/html; charset=UTF-8\r\n"
                    "Content-Transfer-Encoding: 8bit\r\n");
    AppendLine(out, "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=UTF-8\"></head>");
    AppendLine(out, "<body style=\"font-family: Calibri, Arial, sans-serif; font-size: 11pt\">");
    for (const std::string& paragraph : paragraphs) {
      out += "<div class=\"paragraph\"><p style=\"margin: 0 0 8px 0\">";
      // The paragraphs hold only letters, spaces and simple punctuation, so they go into the HTML
      // unescaped. Vocabulary with "<" or "&" would need escaping here.
      AppendWrapped(out, paragraph, "");
      AppendLine(out, "</p></div>");
    }
    AppendLine(out, "<div class=\"signature\">" + sender.displayName + "</div></body></html>");
    AppendLine(out, "--" + boundary + "--");
  }

  // An attachment of random bytes stands for the pictures and documents people send,
  // which are compressed already: base64 is all a compressor can take back from them.
  void AppendAttachment(std::string& out, size_t encodedBytes) {
    const std::string name = Capitalised(Word()) + " " + Word();
    const size_t type = Below(kAttachmentTypes.size());
    AppendLine(out, std::string("Content-Type: ") + kAttachmentTypes[type] + "; name=\"" + name +
                        kAttachmentExtensions[type] + "\"");
    AppendLine(out, "Content-Transfer-Encoding: base64");
    AppendLine(out, "Content-Disposition: attachment; filename=\"" + name +
                        kAttachmentExtensions[type] + "\"\r\n");
    // A line takes 78 bytes with its line end. 4000 bytes give 51 lines, or 3978 bytes, and even a
    // tiny attachment gets one line.
    const size_t lines = std::max<size_t>(1, encodedBytes / 78);
    for (size_t line = 0; line < lines; ++line) {
      // 57 bytes encode to one 76-character line; 8 random bytes give 64 bits at a time.
      for (int group = 0; group < 19; ++group) {
        // Each group uses 24 of the 64 bits for 4 characters, and 19 groups fill the line. Whole
        // groups need no "=" padding at the end.
        uint64_t bits = random_();
        for (int i = 0; i < 4; ++i, bits >>= 6)
          out += kBase64Alphabet[bits & 63];
      }
      out += "\r\n";
    }
    out += "\r\n";
  }

  // Every random choice draws from this one generator, so adding, removing or moving a draw
  // changes all the output after it.
  std::mt19937_64 random_;
  // Ordered by rank, most frequent first; MakeWordTable derives each word's frequency from its
  // position here.
  std::vector<std::string> vocabulary_;
  std::vector<uint32_t> wordTable_;
  std::vector<std::string> domains_;
  std::vector<Person> people_;
  int64_t clock_ = 1'600'000'000; // seconds since 1970; each message is a little later
};

// All tables are built here, so one writer is best kept for a whole series of messages; a new one
// with the same seed starts the same series again.
MailWriter::MailWriter(uint64_t seed) : impl_(std::make_unique<Impl>(seed)) {}

// Defined here because unique_ptr can delete Impl only where the class is complete.
MailWriter::~MailWriter() = default;

size_t MailWriter::MessageSize(double median, double spread) {
  return impl_->MessageSize(median, spread);
}

void MailWriter::AppendMailboxSeparator(std::string& out) {
  impl_->AppendMailboxSeparator(out);
}

void MailWriter::AppendMessage(std::string& out, size_t targetSize) {
  impl_->AppendMessage(out, targetSize);
}

} // namespace corvane::bench
