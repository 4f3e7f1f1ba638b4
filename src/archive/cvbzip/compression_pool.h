#pragma once

// Worker threads that read and deflate the pieces of an archive ahead of the thread that
// writes it. Pieces run in the order they were submitted, several at once; the writer
// waits for each in turn, so the archive comes out in list order whatever finishes first.
// The destructor drops the pieces not started yet and joins the threads, so an abort
// ends within the time of the pieces that are running.

#include <string>

#include "archive/cvbzip/entry_piece.h"
#include "archive/cvbzip/worker_pool.h"

namespace corvane::cvbzip {

// Each worker deflates (and encrypts) with a PieceWorker of its own.
class CompressionPool : public WorkerPool<Piece> {
public:
  // threads 0 uses every core. earlier, when given, must outlive the pool.
  CompressionPool(int compression, const std::string& password,
                  const EarlierArchive* earlier = nullptr, int threads = 0);
};

} // namespace corvane::cvbzip
