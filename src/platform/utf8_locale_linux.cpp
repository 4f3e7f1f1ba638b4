#include "platform/utf8_locale.h"

#include <locale.h>

namespace corvane::platform {
namespace {

locale_t Utf8Locale() {
  // Made once and never freed: it serves every call for the life of the process.
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

} // namespace

ScopedUtf8Locale::ScopedUtf8Locale() : previous_(nullptr) {
  if (locale_t locale = Utf8Locale(); locale != static_cast<locale_t>(0)) {
    previous_ = ::uselocale(locale);
  }
}

ScopedUtf8Locale::~ScopedUtf8Locale() {
  if (previous_ != nullptr) ::uselocale(static_cast<locale_t>(previous_));
}

} // namespace corvane::platform
