#include "shell/terminal_progress.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "archive/archive_messages.h"
#include "platform/text.h"
#include "shell/language_files.h"
#include "shell/progress_estimate.h"
#include "shell/shell_messages.h"

namespace corvane::shell {
namespace {

// Back to the line's start, and erase from there to its end.
constexpr std::string_view kReturn = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";
constexpr std::u32string_view kEllipsis = U"\u2026";
constexpr std::u32string_view kSeparator = U" | ";
// A file name cut shorter than this says nothing; the line then goes without it.
constexpr std::size_t kShortestFileName = 12;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Names from archives and folders must not drive the terminal: control characters become
// '?'.
std::u32string Printable(std::string_view text) {
  std::u32string codePoints = platform::DecodeUtf8(text);
  for (char32_t& c : codePoints) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000)) c = U'?';
  }
  return codePoints;
}

// The cells a character takes on a terminal: none for a combining mark, two for the wide
// characters of East Asian scripts and for emoji, one for the rest. The ranges are the
// large blocks; a rare wide character outside them can make the line a cell too long,
// never wrap it by more.
std::size_t Cells(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || c == 0xFE0F) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

std::size_t Cells(std::u32string_view text) {
  std::size_t cells = 0;
  for (const char32_t c : text)
    cells += Cells(c);
  return cells;
}

// The start of text, ended by an ellipsis when it had to be cut, in `cells` at most.
std::u32string KeepStart(std::u32string_view text, std::size_t cells) {
  if (Cells(text) <= cells) return std::u32string(text);
  if (cells < Cells(kEllipsis)) return {};
  std::u32string kept;
  std::size_t used = Cells(kEllipsis);
  for (const char32_t c : text) {
    if (used + Cells(c) > cells) break;
    used += Cells(c);
    kept.push_back(c);
  }
  return kept + std::u32string(kEllipsis);
}

// The end of text, after an ellipsis when it had to be cut, in `cells` at most.
std::u32string KeepEnd(std::u32string_view text, std::size_t cells) {
  if (Cells(text) <= cells) return std::u32string(text);
  std::size_t used = Cells(kEllipsis);
  std::size_t start = text.size();
  while (start > 0 && used + Cells(text[start - 1]) <= cells) {
    used += Cells(text[start - 1]);
    --start;
  }
  return std::u32string(kEllipsis) + std::u32string(text.substr(start));
}

} // namespace

TerminalProgressTexts TerminalProgressTextsOf(const LanguageFiles& languages) {
  TerminalProgressTexts texts;
  texts.numbers = NumberFormatOf(languages.LocaleName());
  texts.itemPrefix = languages.Text(archive::kMessageProgressPrefix);
  texts.bytesOf = languages.Text(kMessageProgressBytesOf);
  texts.filesOf = languages.Text(kMessageProgressFilesOf);
  texts.perSecond = languages.Text(kMessageProgressPerSecond);
  texts.estimating = languages.Text(kMessageProgressEstimating);
  texts.percent = languages.Text(kMessageProgressPercent);
  texts.byteCount = languages.Text(kMessageProgressByteCount);
  texts.timeLeft = languages.Text(kMessageProgressLeft);
  return texts;
}

// Every write to the terminal's stream by anyone but the line itself passes here and takes
// the line away first.
class TerminalProgress::ClearingBuffer final : public std::streambuf {
public:
  ClearingBuffer(TerminalProgress& line, std::streambuf& target) : line_(line), target_(target) {}

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line_.Clear();
    return target_.sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char_type* text, std::streamsize count) override {
    line_.Clear();
    return target_.sputn(text, count);
  }
  int sync() override { return target_.pubsync(); }

private:
  TerminalProgress& line_;
  std::streambuf& target_;
};

TerminalProgress::TerminalProgress(std::ostream& terminal, TerminalProgressTexts texts,
                                   std::string client, Columns columns, Clock clock)
    : terminal_(terminal), target_(terminal.rdbuf()), texts_(std::move(texts)),
      client_(std::move(client)), columns_(std::move(columns)),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {
  startedAt_ = clock_();
  if (target_ != nullptr) {
    filter_ = std::make_unique<ClearingBuffer>(*this, *target_);
    terminal_.rdbuf(filter_.get());
  }
}

TerminalProgress::~TerminalProgress() {
  Clear();
  if (filter_) terminal_.rdbuf(target_);
}

void TerminalProgress::SetWizardGroupCaption(const std::string& caption) {
  std::string_view item = caption;
  if (item.starts_with(texts_.itemPrefix)) item.remove_prefix(texts_.itemPrefix.size());
  item_ = std::string(item);
}

void TerminalProgress::SetProgressFigures(const archive::ProgressFigures& figures) {
  figures_ = figures;
  const double now = clock_();
  if (drawnAt_ && now - *drawnAt_ < kTerminalRedrawSeconds) return;
  Draw(now);
}

void TerminalProgress::Draw(double now) {
  if (target_ == nullptr) return;
  drawnAt_ = now;
  const std::optional<int> columns = columns_ ? columns_() : std::nullopt;
  const std::string line = Line(figures_, now - startedAt_, columns.value_or(80));
  std::string text(kReturn);
  text += line;
  text += kEraseToEnd;
  target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  target_->pubsync();
  lineShown_ = true;
}

void TerminalProgress::Clear() {
  if (!lineShown_ || target_ == nullptr) return;
  lineShown_ = false;
  std::string text(kReturn);
  text += kEraseToEnd;
  target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  target_->pubsync();
}

std::string TerminalProgress::Line(const archive::ProgressFigures& figures, double elapsedSeconds,
                                   int columns) const {
  const NumberFormat& numbers = texts_.numbers;
  const bool byBytes = figures.bytesTotal > 0;
  const std::uint64_t done = byBytes ? figures.bytesDone : figures.filesDone;
  const std::uint64_t total = byBytes ? figures.bytesTotal : figures.filesTotal;
  const std::uint64_t percent = total == 0 ? 0 : std::min<std::uint64_t>(done, total) * 100 / total;

  // Each piece with its rank: a narrow terminal loses the lowest ranks first, so that the
  // percentage and the time left stay in sight longest.
  struct Piece {
    std::u32string text;
    int rank;
  };
  std::vector<Piece> pieces;
  const auto add = [&pieces](const std::string& text, int rank) {
    pieces.push_back({Printable(text), rank});
  };
  if (!client_.empty()) add(client_, 4);
  if (!item_.empty()) add(item_, 2);
  add(archive::FillPlaceholders(texts_.percent, {CountText(numbers, percent)}), 6);
  if (byBytes) {
    add(archive::FillPlaceholders(texts_.bytesOf,
                                  {SizeText(numbers, figures.bytesDone, texts_.byteCount),
                                   SizeText(numbers, figures.bytesTotal, texts_.byteCount)}),
        3);
  } else if (figures.filesTotal > 0) {
    // The entry in work counts as the next one: the first is "file 1 of n".
    const std::uint64_t current = std::min(figures.filesDone + 1, figures.filesTotal);
    add(archive::FillPlaceholders(
            texts_.filesOf, {CountText(numbers, current), CountText(numbers, figures.filesTotal)}),
        3);
  }
  const ProgressEstimate estimate = EstimateProgress(figures, elapsedSeconds);
  if (estimate.bytesPerSecond) {
    add(archive::FillPlaceholders(
            texts_.perSecond,
            {SizeText(numbers, static_cast<std::uint64_t>(*estimate.bytesPerSecond),
                      texts_.byteCount)}),
        1);
  }
  add(estimate.secondsLeft
          ? archive::FillPlaceholders(texts_.timeLeft, {DurationText(*estimate.secondsLeft)})
          : texts_.estimating,
      5);

  const auto joined = [&pieces] {
    std::u32string text;
    for (const Piece& piece : pieces) {
      if (!text.empty()) text += kSeparator;
      text += piece.text;
    }
    return text;
  };
  // The last column stays empty: a terminal that wraps on writing it would put the next
  // redraw on a line of its own.
  const auto room = static_cast<std::size_t>(std::max(columns - 1, 0));
  std::u32string head = joined();
  while (Cells(head) > room && pieces.size() > 1) {
    pieces.erase(std::min_element(pieces.begin(), pieces.end(),
                                  [](const Piece& a, const Piece& b) { return a.rank < b.rank; }));
    head = joined();
  }
  const std::u32string file = Printable(figures.currentFile);
  const std::size_t headCells = Cells(head) + Cells(kSeparator);
  if (!file.empty() && headCells + kShortestFileName <= room) {
    // The end of a path names the file; its start is the same for every file of a job.
    return platform::EncodeUtf8(head + std::u32string(kSeparator) +
                                KeepEnd(file, room - headCells));
  }
  return platform::EncodeUtf8(KeepStart(head, room));
}

} // namespace corvane::shell
