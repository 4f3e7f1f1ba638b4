/*
 * Finds the Windows version a registry states by asking up to three sources in turn and returning
 * the first answer. A version name under the user's Wine key is looked up in a fixed table;
 * failing that, the NT version keys are read, and last the Windows 9x version number. Text from
 * the two machine sources goes through one strict parser, so a malformed version counts as absent
 * and the search moves on. No state is kept here between calls.
 */
#include "platform/reported_windows_version.h"

#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace corvane::platform {
namespace {

constexpr std::string_view kWineKey = "Software\\Wine";
constexpr std::string_view kNtVersionKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kProductOptionsKey =
    "System\\CurrentControlSet\\Control\\ProductOptions";
constexpr std::string_view kWindowsVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

struct NamedVersion {
  std::string_view name;
  WindowsVersion version;
};

constexpr WindowsVersion Nt(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                            bool server = false) {
  return {WindowsLine::kWindowsNt, major, minor, build, server};
}

// The major number is fixed at 4, which Windows 95, 98 and ME share: Nine(10, 2222) is 4.10.2222.
constexpr WindowsVersion Nine(std::uint32_t minor, std::uint32_t build) {
  return {WindowsLine::kWindows9x, 4, minor, build, false};
}

// The names Wine's configuration knows, with the numbers Wine then reports. The 64-bit
// "winxp64" is XP for programs although it carries the number of Server 2003; only the
// product type tells the two apart.
constexpr std::array<NamedVersion, 17> kWineVersions{{
    {"win10", Nt(10, 0, 18362)},
    {"win81", Nt(6, 3, 9600)},
    {"win8", Nt(6, 2, 9200)},
    {"win2008r2", Nt(6, 1, 7601, true)},
    {"win7", Nt(6, 1, 7601)},
    {"win2008", Nt(6, 0, 6002, true)},
    {"vista", Nt(6, 0, 6002)},
    {"win2003", Nt(5, 2, 3790, true)},
    {"winxp64", Nt(5, 2, 3790)},
    {"winxp", Nt(5, 1, 2600)},
    {"win2k", Nt(5, 0, 2195)},
    {"nt40", Nt(4, 0, 1381)},
    {"nt351", Nt(3, 51, 1057)},
    {"winme", Nine(90, 3000)},
    {"win98", Nine(10, 2222)},
    {"win95", Nine(0, 950)},
    {"win31", {WindowsLine::kWindows16, 3, 10, 0, false}},
}};

// "5.1" or "4.10.2222": decimal numbers separated by dots, nothing else. A value that is
// not of that form states no version.
std::optional<std::vector<std::uint32_t>> ParseDottedNumbers(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  std::size_t start = 0;
  // The bound is inclusive so that a trailing dot is seen: for "5." the second round starts at 2,
  // the size, finds an empty part and rejects the text. For "5.1" the parts start at 0 and 2, and
  // start then becomes 4, which ends the loop.
  while (start <= text.size()) {
    std::size_t stop = text.find('.', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view part = text.substr(start, stop - start);
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    // from_chars stops quietly at the first character that is no digit, so the end must be checked
    // as well: "1a" parses as 1 but leaves "a" over. A number too large for 32 bits comes back as
    // an error.
    if (part.empty() || error != std::errc() || end != part.data() + part.size())
      return std::nullopt;
    numbers.push_back(number);
    start = stop + 1;
  }
  return numbers;
}

// A failed read and an absent value both become nullopt, so an unreadable key makes the caller try
// the next source instead of reporting an error.
std::optional<std::string> ReadText(Registry& registry, RootKey root, std::string_view path,
                                    std::string_view name) {
  Result<std::optional<std::string>> value = registry.Key(root, path).ReadString(name);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<WindowsVersion> NtVersion(Registry& registry) {
  const std::optional<std::string> current =
      ReadText(registry, RootKey::kLocalMachine, kNtVersionKey, "CurrentVersion");
  if (!current) return std::nullopt;
  const std::optional<std::vector<std::uint32_t>> numbers = ParseDottedNumbers(*current);
  if (!numbers || numbers->size() != 2) return std::nullopt;
  WindowsVersion version = Nt((*numbers)[0], (*numbers)[1], 0);
  // The build is optional: when it is absent or not a single number it stays 0 and the version
  // still counts. "5.1" with build "2600" gives 5.1.2600.
  if (const std::optional<std::string> build =
          ReadText(registry, RootKey::kLocalMachine, kNtVersionKey, "CurrentBuildNumber")) {
    if (const auto parsed = ParseDottedNumbers(*build); parsed && parsed->size() == 1)
      version.build = parsed->front();
  }
  // Workstations say "WinNT"; servers "ServerNT", domain controllers "LanmanNT". Without
  // the value the system is taken for a workstation, as Wine takes it.
  const std::optional<std::string> productType =
      ReadText(registry, RootKey::kLocalMachine, kProductOptionsKey, "ProductType");
  version.server = productType && !productType->empty() && *productType != "WinNT";
  return version;
}

std::optional<WindowsVersion> Windows9xVersion(Registry& registry) {
  const std::optional<std::string> number =
      ReadText(registry, RootKey::kLocalMachine, kWindowsVersionKey, "VersionNumber");
  if (!number) return std::nullopt;
  const std::optional<std::vector<std::uint32_t>> numbers = ParseDottedNumbers(*number);
  // All three parts are required here, since the build comes from the same text: "4.10.2222"
  // passes, "4.10" does not.
  if (!numbers || numbers->size() != 3) return std::nullopt;
  return WindowsVersion{WindowsLine::kWindows9x, (*numbers)[0], (*numbers)[1], (*numbers)[2],
                        false};
}

} // namespace

std::optional<WindowsVersion> WineVersionNamed(std::string_view name) {
  for (const NamedVersion& known : kWineVersions) {
    if (known.name == name) return known.version;
  }
  return std::nullopt;
}

std::optional<WindowsVersion> ReportedWindowsVersion(Registry& registry) {
  if (const std::optional<std::string> name =
          ReadText(registry, RootKey::kCurrentUser, kWineKey, "Version")) {
    // A known name ends the search before any machine key is read; an unknown one falls through to
    // the version keys.
    if (std::optional<WindowsVersion> named = WineVersionNamed(*name)) return named;
  }
  if (std::optional<WindowsVersion> nt = NtVersion(registry)) return nt;
  return Windows9xVersion(registry);
}

} // namespace corvane::platform
