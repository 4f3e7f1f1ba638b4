#include "support/archive_damage.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace corvane::testing {
namespace {

uint16_t Little16(const std::string& bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

} // namespace

bool FlipEntryByte(const std::filesystem::path& archive, std::string_view storedName,
                   std::size_t into) {
  std::string bytes;
  {
    std::ifstream in(archive, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The local headers are found by their signature; the name that follows one tells
  // whose data comes next.
  const std::string signature("PK\x03\x04", 4);
  for (std::size_t at = bytes.find(signature); at != std::string::npos;
       at = bytes.find(signature, at + 1)) {
    if (at + 30 > bytes.size()) break;
    const uint16_t nameLength = Little16(bytes, at + 26);
    const uint16_t extraLength = Little16(bytes, at + 28);
    if (!storedName.empty() && std::string_view(bytes).substr(at + 30, nameLength) != storedName)
      continue;
    const std::size_t data = at + 30 + nameLength + extraLength + into;
    if (data >= bytes.size()) return false;
    bytes[data] = static_cast<char>(bytes[data] ^ 0x5a);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    return true;
  }
  return false;
}

} // namespace corvane::testing
