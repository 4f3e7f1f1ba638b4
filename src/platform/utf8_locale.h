#pragma once

// Libraries of the host that convert names through the C library (libarchive does) work
// in the locale's character set, which is ASCII when the process never chose a locale.
// While a ScopedUtf8Locale lives, the calling thread works in UTF-8, whatever the
// process's locale is, so that non-ASCII names survive those conversions.

namespace corvane::platform {

class ScopedUtf8Locale {
public:
  ScopedUtf8Locale();
  ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
  ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;
  ~ScopedUtf8Locale();

private:
  void* previous_; // the thread's locale before, restored at the end
};

} // namespace corvane::platform
