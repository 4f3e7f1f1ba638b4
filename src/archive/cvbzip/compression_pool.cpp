/*
 * Builds the runners that put pieces, single or grouped, through a PieceWorker.
 */
#include "archive/cvbzip/compression_pool.h"

#include <memory>

namespace corvane::cvbzip {

CompressionPool::CompressionPool(int compression, const std::string& password,
                                 const EarlierArchive* earlier, int threads)
    : WorkerPool<Piece>(
          [compression, password, earlier]() -> Runner {
            // Held by the returned lambda, so it lives as long as any copy of that.
            auto worker = std::make_shared<PieceWorker>(compression, password, earlier);
            return [worker](Piece& piece) {
              if (piece.group.empty()) return worker->Run(piece);
              // With a group, only the members run, in order on this worker, not the piece itself.
              for (Piece& member : piece.group)
                worker->Run(member);
            };
          },
          threads) {}

} // namespace corvane::cvbzip
