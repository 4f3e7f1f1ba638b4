/*
 * Gives each worker a runner that inflates a piece or reads a whole entry, leaving the bytes and
 * the result code in the job.
 */
#include "archive/cvbzip/inflation_pool.h"

#include <new>

namespace corvane::cvbzip {

InflationPool::InflationPool(const ArchiveStream& stream, const ZipDirectory& directory,
                             int threads)
    : WorkerPool<InflationJob>(
          [&stream, &directory]() -> Runner {
            // The runner's copy of this pointer keeps the inflater from job to job; stream and
            // directory are captured by reference and must outlive the runners.
            auto inflater = std::make_shared<EntryInflater>(stream, directory);
            return [inflater](InflationJob& job) {
              static const std::string kNoPassword;
              try {
                if (job.entry == nullptr) {
                  job.code = inflater->InflatePiece(job.piece, job.pieceLimit, job.bytes, job.crc);
                } else {
                  job.code = inflater->ReadWhole(
                      *job.entry, job.password ? *job.password : kNoPassword, job.bytes);
                }
              } catch (const std::bad_alloc&) {
                job.bytes = {};
                throw;
              }
              // A failed job keeps no partial data.
              if (job.code != SQX_OK) job.bytes = {};
            };
          },
          threads) {}

} // namespace corvane::cvbzip
