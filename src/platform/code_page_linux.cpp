/*
 * Converts text in a numbered code page to UTF-8 through iconv, with a new descriptor for each
 * call. The registry's OEM code page is accepted only after a trial run through that same
 * conversion, so both functions agree on which code pages are known.
 */
#include <errno.h>
#include <iconv.h>

#include <charconv>
#include <vector>

#include "platform/code_page.h"
#include "platform/registry.h"

namespace corvane::platform {
namespace {

// A conversion descriptor, closed with its owner.
class Converter {
public:
  explicit Converter(const std::string& from) : handle_(::iconv_open("UTF-8", from.c_str())) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (Ready()) ::iconv_close(handle_);
  }
  // iconv_open reports failure as -1 cast to the handle type, not as null; the destructor must not
  // close that value.
  bool Ready() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return handle_; }

private:
  iconv_t handle_;
};

} // namespace

std::optional<std::string> DecodeCodePage(std::string_view bytes, unsigned codePage) {
  if (codePage == 0 || codePage > 65535) return std::nullopt;
  Converter converter("CP" + std::to_string(codePage));
  if (!converter.Ready()) return std::nullopt;
  // One byte gives at most four bytes of UTF-8.
  std::vector<char> input(bytes.begin(), bytes.end());
  std::string output(bytes.size() * 4 + 4, '\0');
  char* in = input.data();
  size_t inLeft = input.size();
  char* out = output.data();
  size_t outLeft = output.size();
  // The second call, without input, writes out any character the converter still holds back;
  // without it the end of the text could be lost. A lead byte cut off at the end fails the whole
  // text.
  if (::iconv(converter.Get(), &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
      ::iconv(converter.Get(), nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  // outLeft is the unused room: "A" gets 8 bytes, leaves 7 and is cut to 1.
  output.resize(output.size() - outLeft);
  return output;
}

std::optional<unsigned> OemCodePage(const Prefix& prefix) {
  Registry registry(prefix);
  const Result<std::optional<std::string>> value =
      registry.Key(RootKey::kLocalMachine, "System\\CurrentControlSet\\Control\\Nls\\CodePage")
          .ReadString("OEMCP");
  if (!value || !*value) return std::nullopt;
  const std::string& text = **value;
  unsigned codePage = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), codePage);
  // Parsing stops at the first non-digit, so "437x" yields 437 but is refused because end falls
  // short.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // A code page the converter does not know would leave every name undecoded.
  if (!DecodeCodePage("A", codePage)) return std::nullopt;
  return codePage;
}

} // namespace corvane::platform
