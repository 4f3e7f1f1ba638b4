#pragma once

// The Windows version an environment tells its programs, as its registry states it.
//
// A Wine prefix plays whichever version it is configured for: the configuration tool
// writes that version into the machine's version keys, and a version name in Wine's own
// user key, where set, overrides them. Wine's system libraries, on the other hand, export
// the newest functions whatever version the prefix plays, so asking a library what it
// exports makes every prefix look like Vista or later. The registry is what a mail client
// running in the prefix is told, and so what decides where it keeps its data.
//
// The same version keys exist in a Windows installation, so the answer holds for any
// environment whose registry states a version; an environment whose registry states none
// gives no answer, and callers then have to find the version some other way.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/registry.h"

namespace corvane::platform {

enum class WindowsLine {
  kWindows16, // Windows 3.x
  kWindows9x, // Windows 95, 98 and ME
  kWindowsNt, // NT, 2000, XP and every later version
};

struct WindowsVersion {
  WindowsLine line = WindowsLine::kWindowsNt;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  // A server edition (the product type is not a workstation's).
  bool server = false;

  bool operator==(const WindowsVersion&) const = default;
};

// The version by Wine's rule: a known version name in HKCU\Software\Wine "Version" first
// (names compare exactly, as Wine compares them; an unknown name counts as unset); then
// the NT version of HKLM\Software\Microsoft\Windows NT\CurrentVersion ("CurrentVersion"
// as major.minor, "CurrentBuildNumber") with the product type of
// HKLM\System\CurrentControlSet\Control\ProductOptions; then the Windows 9x
// "VersionNumber" (major.minor.build) of HKLM\Software\Microsoft\Windows\CurrentVersion.
// nullopt when none of them states a version.
std::optional<WindowsVersion> ReportedWindowsVersion(Registry& registry);

// The version that a version name of Wine's configuration ("winxp", "win7") stands for;
// nullopt for a name Wine does not know.
std::optional<WindowsVersion> WineVersionNamed(std::string_view name);

} // namespace corvane::platform
