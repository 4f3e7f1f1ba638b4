/*
 * Hands WorkerPool a factory whose runner forwards each piece to PieceWorker::Run.
 */
#include "archive/cvbzip/compression_pool.h"

#include <memory>

namespace corvane::cvbzip {

CompressionPool::CompressionPool(int compression, const std::string& password, int threads)
    : WorkerPool<Piece>(
          [compression, password]() -> Runner {
            // Copies of the runner share this PieceWorker, which lives until the last is
            // destroyed.
            auto worker = std::make_shared<PieceWorker>(compression, password);
            return [worker](Piece& piece) { worker->Run(piece); };
          },
          threads) {}

} // namespace corvane::cvbzip
