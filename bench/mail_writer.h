#pragma once

// Mail-like messages for the synthetic store: long headers with relays and addresses,
// text from a vocabulary whose word frequencies fall off as in natural language, replies
// that quote, HTML copies of the text, signatures that repeat, and base64 attachments of
// incompressible bytes (the pictures and documents people send are compressed already).
// Everything comes from one seeded random stream, so the same seed writes the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace corvane::bench {

// No message is made larger than this, whatever size is drawn.
inline constexpr size_t kLargestMessage = 3'000'000;

class MailWriter {
public:
  explicit MailWriter(uint64_t seed);
  MailWriter(const MailWriter&) = delete;
  MailWriter& operator=(const MailWriter&) = delete;
  ~MailWriter();

  // A message size drawn from a log-normal distribution around median.
  size_t MessageSize(double median, double spread);

  // Appends the separator line that a mailbox file puts before each message.
  void AppendMailboxSeparator(std::string& out);

  // Appends one message of about targetSize bytes (a little more when its headers alone
  // are longer).
  void AppendMessage(std::string& out, size_t targetSize);

private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace corvane::bench
