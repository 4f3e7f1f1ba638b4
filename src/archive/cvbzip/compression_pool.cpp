#include "archive/cvbzip/compression_pool.h"

#include <memory>

namespace corvane::cvbzip {

CompressionPool::CompressionPool(int compression, const std::string& password,
                                 const EarlierArchive* earlier, int threads)
    : WorkerPool<Piece>(
          [compression, password, earlier]() -> Runner {
            auto worker = std::make_shared<PieceWorker>(compression, password, earlier);
            return [worker](Piece& piece) { worker->Run(piece); };
          },
          threads) {}

} // namespace corvane::cvbzip
