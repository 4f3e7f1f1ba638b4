// The registry hive reader on any text: it parses or says why not, and a hive it parses
// serialises and parses again to the same hive.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<HiveFile> hive = ParseHive(text, "fuzz.reg");
  if (!hive) return 0;
  const std::string written = SerializeHive(*hive);
  Result<HiveFile> again = ParseHive(written, "again.reg");
  if (!again || SerializeHive(*again) != written) std::abort();
  return 0;
}
