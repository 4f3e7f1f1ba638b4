#pragma once

// The typed values the settings keep under "\Software\Corvane": text, numbers (REG_DWORD,
// signed), flags (REG_DWORD, true when not 0) and date-times (the 8 bytes of a double as
// REG_BINARY), read with their defaults.
//
// A missing value takes its default, which is written back at once so that after the
// first start every value exists. A value of another type is reported by name and its
// default is used for the run, and reading goes on with the next value: one stray value
// (written by hand, or by another program) must not keep the program from starting. The
// stray value itself is left as it is; the next save of its group replaces it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"

namespace corvane::settings {

// Something the user should be told about the settings. The key names the message in the
// language files; the text is the built-in English, with the details (which value, why).
struct SettingsProblem {
  std::string messageKey;
  std::string text;
};

inline constexpr std::string_view kMessageSettingUnreadable = "MessageSettingUnreadable";
inline constexpr std::string_view kMessageSettingsNotSaved = "MessageSettingsNotSaved";
inline constexpr std::string_view kMessagePasswordUnreadable = "MessagePasswordUnreadable";

// What a load met: values it could not read (their defaults are in use) and, once, that
// the settings cannot be saved now.
struct [[nodiscard]] LoadReport {
  std::vector<SettingsProblem> problems;
  std::optional<SettingsProblem> savingRefused;
};

// A date-time value; a value of another type or length is an error that names it.
platform::Result<std::optional<double>> ReadDateTime(const platform::RegistryKey& key,
                                                     std::string_view name);

platform::Status WriteText(const platform::RegistryKey& key, std::string_view name,
                           std::string_view text);
platform::Status WriteNumber(const platform::RegistryKey& key, std::string_view name,
                             int32_t number);
platform::Status WriteFlag(const platform::RegistryKey& key, std::string_view name, bool flag);
platform::Status WriteDateTime(const platform::RegistryKey& key, std::string_view name,
                               double value);

// Reads values of one key with their defaults, as described at the top. Defaults are
// written only when `writeDefaults` is set (the caller holds a batch, so that they reach
// the disk together); otherwise they are only used.
class ValueReader {
public:
  ValueReader(platform::RegistryKey key, bool writeDefaults, LoadReport& report)
      : key_(std::move(key)), writeDefaults_(writeDefaults), report_(report) {}

  const platform::RegistryKey& key() const { return key_; }

  std::string Text(std::string_view name, std::string_view fallback);
  // A folder: an empty value is as good as none, so it takes the default too.
  std::string Folder(std::string_view name, std::string_view fallback);
  int32_t Number(std::string_view name, int32_t fallback);
  bool Flag(std::string_view name, bool fallback);
  double DateTime(std::string_view name, double fallback);

private:
  // The value read, or the fallback: written when missing, reported when unreadable.
  template <class T, class Read, class Write>
  T ReadOrDefault(std::string_view name, const T& fallback, Read read, Write write);

  platform::RegistryKey key_;
  bool writeDefaults_;
  LoadReport& report_;
};

} // namespace corvane::settings
