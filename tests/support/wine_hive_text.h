#pragma once

// A user hive as Wine writes it, with the features a real one has: the header with its
// blank line, implied parents, wrapped hex (including a line that ends exactly at the
// limit), a link with a class, odd types, escapes in key and value names, the default
// value. The writer gives it back byte for byte, so it serves both as a hive to read and
// as the valid input that damaged hives are made from.

#include <string_view>

namespace corvane::testing {

inline constexpr std::string_view kWineHiveText = R"(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Control Panel\\Desktop\\WindowMetrics] 1797409671
#time=1dd8d37571337c4
"CaptionFont"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,\
  00,00,00,00,00,00,00,22,4d,00,53,00,20,00,53,00,68,00,65,00,6c,00,6c,00,20,\
  00,44,00,6c,00,67,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\
  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00
"CaptionHeight"="18"
"HardwareInformation.AdapterString"=hex:57,00,69,00,6e,00,65,00,20,00,41,00,64,\
  00,61,00,70,00,74,00,65,00,72,00,00,00
"HardwareInformation.BiosString"=hex:57,00,69,00,6e,00,65,00,20,00,41,00,64,00,\
  61,00,70,00,74,00,65,00,72,00,00,00

[Software\\Classes\\Wow6432Node\\AppId] 1797409671
#time=1dd8d37575ec0e0
#class="Class \"x\""
#link
"SymbolicLinkValue"=hex(6):5c,00,52,00,65,00,67,00,69,00,73,00,74,00,72,00,79,\
  00

[Software\\Odd\\Br\[ack\]et] 1797409677
#time=1dd8d375ab2d83a
@="\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" %1"
"Dll"=str(7):"cryptnet.dll\0"
"Na\"me"=hex(ffff1003):00,00
"Personal"=str(2):"%USERPROFILE%\\Documents"

[Software\\Odd\\Empty] 1797409677
#time=1dd8d375ab2d83a
)";

} // namespace corvane::testing
