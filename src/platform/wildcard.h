#pragma once

// File name masks as directory listings take them ("*.*", "*.dbx", "???.ini").

#include <string_view>

namespace corvane::platform {

// True when name matches mask, compared without regard to case (CompareNoCase's
// folding, so non-ASCII letters match their other case too). "*" stands for any run
// of characters and "?" for exactly one. Once the name is used up, what is left of
// the mask may be dots and stars only: that is why "*.*" matches every name, with or
// without a dot, and "a.*" matches "a", as Wine's listings do. Only the long name is
// matched; no 8.3 alias is made up, so "*.htm" does not match "page.html".
bool MatchesWildcard(std::string_view mask, std::string_view name);

// True when the mask holds "*" or "?".
bool HasWildcards(std::string_view mask);

} // namespace corvane::platform
