#pragma once

// Text in the code pages of older Windows programs. Names that an archive stores without
// saying they are UTF-8 are in the OEM code page of the system that wrote them: code page
// 437 unless the writer says otherwise, and where the environment states its own OEM code
// page, that one, since the archives a user restores were mostly written on such a system.

#include <optional>
#include <string>
#include <string_view>

#include "platform/prefix.h"

namespace corvane::platform {

// The code page that names in no stated code page are read in: 437.
inline constexpr unsigned kDefaultOemCodePage = 437;

// The bytes of text in a code page (437, 850, 852, 866, 932 and the others the host's
// converter knows) as UTF-8; nothing when the code page is unknown here or the bytes are
// no text in it. Double-byte code pages are decoded character by character, so a trail
// byte that equals an ASCII character (0x5C, "\", in code page 932) stays part of its
// character.
std::optional<std::string> DecodeCodePage(std::string_view bytes, unsigned codePage);

// The environment's OEM code page as its registry states it (the "OEMCP" value of the
// national language settings), or nothing when it states none or one not known here.
std::optional<unsigned> OemCodePage(const Prefix& prefix);

} // namespace corvane::platform
