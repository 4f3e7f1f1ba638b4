/*
 * Reads and writes single typed registry values and gives the reader its rule for defaults. Each
 * typed method of ValueReader hands ReadOrDefault a read and a write step for its type, and that
 * one function decides between the stored value, the fallback and a report. A read step answers
 * with an error, with nothing for a missing value, or with the value, and these three answers must
 * stay distinct for the rule to work.
 */
#include "settings/setting_values.h"

#include "platform/registry_value.h"
#include "settings/date_time.h"

namespace corvane::settings {

using platform::RegistryKey;
using platform::Result;
using platform::Status;

// An empty optional means the value is missing and is no error, so the caller may apply a default;
// only a failed read or a wrong length is an error.
Result<std::optional<double>> ReadDateTime(const RegistryKey& key, std::string_view name) {
  auto bytes = key.ReadBinary(name);
  if (!bytes) return bytes.error();
  if (!*bytes) return std::optional<double>();
  std::optional<double> value = DateTimeFromBytes(**bytes);
  if (!value) {
    return platform::MakeError("The registry value \"" + std::string(name) + "\" of \"" +
                               key.FullName() + "\" holds " + std::to_string((*bytes)->size()) +
                               " bytes, not the 8 bytes of a date and time");
  }
  return value;
}

Status WriteText(const RegistryKey& key, std::string_view name, std::string_view text) {
  return key.SetString(name, text);
}

// The bits are kept as they are, so -1 is stored as 0xFFFFFFFF and ValueReader::Number casts it
// back to -1.
Status WriteNumber(const RegistryKey& key, std::string_view name, int32_t number) {
  return key.SetDword(name, static_cast<uint32_t>(number));
}

Status WriteFlag(const RegistryKey& key, std::string_view name, bool flag) {
  return key.SetDword(name, flag ? 1 : 0);
}

Status WriteDateTime(const RegistryKey& key, std::string_view name, double value) {
  return key.SetBinary(name, DateTimeToBytes(value));
}

// An unreadable value returns before the write step, which keeps the default from overwriting it.
// A default that cannot be written is reported as well, but the fallback is still returned, so the
// caller gets a usable value in every case.
template <class T, class Read, class Write>
T ValueReader::ReadOrDefault(std::string_view name, const T& fallback, Read read, Write write) {
  Result<std::optional<T>> stored = read(name);
  if (!stored) {
    report_.problems.push_back({std::string(kMessageSettingUnreadable),
                                stored.message() + "; the default is used instead."});
    return fallback;
  }
  if (*stored) return std::move(**stored);
  if (writeDefaults_) {
    if (Status written = write(name, fallback); !written) {
      report_.problems.push_back({std::string(kMessageSettingsNotSaved), written.message()});
    }
  }
  return fallback;
}

std::string ValueReader::Text(std::string_view name, std::string_view fallback) {
  return ReadOrDefault<std::string>(
      name, std::string(fallback), [&](std::string_view n) { return key_.ReadString(n); },
      [&](std::string_view n, const std::string& v) { return WriteText(key_, n, v); });
}

std::string ValueReader::Folder(std::string_view name, std::string_view fallback) {
  auto readFolder = [&](std::string_view n) -> Result<std::optional<std::string>> {
    auto text = key_.ReadString(n);
    // Reporting an empty text as missing makes ReadOrDefault use the default and, when defaults
    // are written, replace the empty value in the registry. A failed read passes through unchanged
    // and is reported.
    if (text && *text && (*text)->empty()) return std::optional<std::string>();
    return text;
  };
  return ReadOrDefault<std::string>(
      name, std::string(fallback), readFolder,
      [&](std::string_view n, const std::string& v) { return WriteText(key_, n, v); });
}

int32_t ValueReader::Number(std::string_view name, int32_t fallback) {
  auto read = [&](std::string_view n) -> Result<std::optional<int32_t>> {
    auto number = key_.ReadDword(n);
    if (!number) return number.error();
    if (!*number) return std::optional<int32_t>();
    return std::optional<int32_t>(static_cast<int32_t>(**number));
  };
  return ReadOrDefault<int32_t>(
      name, fallback, read, [&](std::string_view n, int32_t v) { return WriteNumber(key_, n, v); });
}

bool ValueReader::Flag(std::string_view name, bool fallback) {
  auto read = [&](std::string_view n) -> Result<std::optional<bool>> {
    auto number = key_.ReadDword(n);
    if (!number) return number.error();
    if (!*number) return std::optional<bool>();
    // Any number but 0 counts as true, so a stored 2 reads as true, though WriteFlag stores only 0
    // or 1.
    return std::optional<bool>(**number != 0);
  };
  return ReadOrDefault<bool>(name, fallback, read,
                             [&](std::string_view n, bool v) { return WriteFlag(key_, n, v); });
}

double ValueReader::DateTime(std::string_view name, double fallback) {
  return ReadOrDefault<double>(
      name, fallback, [&](std::string_view n) { return ReadDateTime(key_, n); },
      [&](std::string_view n, double v) { return WriteDateTime(key_, n, v); });
}

} // namespace corvane::settings
