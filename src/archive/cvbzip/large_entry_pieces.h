#pragma once

// A large entry inflated on several threads. The archive writer deflates a large file in
// chunks, each without reference to the text before it, and joins them with an empty
// stored block, whose last four bytes (00 00 ff ff) leave the stream on a byte boundary.
// Cut there, each piece with an empty final block appended is a whole deflate stream of
// its own, so the pieces of one entry spread over the inflation pool's workers while the
// calling thread hands their bytes on in order.
//
// The same four bytes may also stand anywhere else in compressed data, and another
// writer's stream may have no such joins at all. A piece that does not inflate alone to
// its very end then shows the cut to be wrong, and so do pieces whose bytes together
// miss the entry's size or CRC: the entry is then read again as one stream, which
// decides what it holds and names its failure exactly as it would have without pieces.

#include <optional>

#include "archive/cvbzip/entry_inflater.h"
#include "archive/cvbzip/inflation_pool.h"

namespace corvane::cvbzip {

// Whether the entry may be read in pieces at all: deflated, not encrypted, and large.
bool MayInflateInPieces(const DirectoryEntry& entry);

// Reads the entry's stored data through reader, inflates its pieces on pool and hands
// their bytes to sink in order. SQX_OK once every byte reached sink and the whole matched
// the entry's size and CRC; a code other than SQX_OK that sink returned; or nullopt when
// the entry must be read as one stream instead, from its start (sink may have had some of
// its bytes by then, which that read replaces).
std::optional<int> InflateInPieces(EntryInflater& reader, InflationPool& pool,
                                   const DirectoryEntry& entry, const EntryInflater::Sink& sink);

} // namespace corvane::cvbzip
