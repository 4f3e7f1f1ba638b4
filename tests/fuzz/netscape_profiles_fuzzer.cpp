// The scan of the profile registry ("registry.dat") on any bytes, with the identity name
// of every profile folder it finds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/netscape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::clients::netscape;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& folder : FindProfileFolders(bytes))
    (void)ProfileIdentityName(folder);
  return 0;
}
