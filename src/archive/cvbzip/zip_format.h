#pragma once

// The numbers of the ZIP format that both our writer and our reader use: record
// signatures, general-purpose flags, the AES method, extra-field tags and the limits past
// which a record needs its zip64 form.

#include <cstdint>

namespace corvane::cvbzip::zip {

inline constexpr uint32_t kLocalHeader = 0x04034b50;
inline constexpr uint32_t kCentralHeader = 0x02014b50;
inline constexpr uint32_t kEndOfCentralDirectory = 0x06054b50;
inline constexpr uint32_t kZip64End = 0x06064b50;
inline constexpr uint32_t kZip64Locator = 0x07064b50;

inline constexpr uint16_t kFlagEncrypted = 1 << 0;
inline constexpr uint16_t kFlagUtf8 = 1 << 11;
inline constexpr uint16_t kMethodAes = 99;

inline constexpr uint16_t kExtraZip64 = 0x0001;
inline constexpr uint16_t kExtraTimestamp = 0x5455;
inline constexpr uint16_t kExtraAes = 0x9901;
// Corvane's own chunk records of an entry written in independently deflated chunks, in
// its central record only (see zip_stream_writer.h); other readers skip it.
inline constexpr uint16_t kExtraChunks = 0x4376;

inline constexpr uint32_t kMax32 = 0xffffffff;
inline constexpr uint16_t kMax16 = 0xffff;

} // namespace corvane::cvbzip::zip
