#pragma once

// Worker threads that read, decrypt and inflate whole entries (and the pieces of large
// ones) ahead of the thread that writes them and talks to the program. Entries run in the order they were submitted,
// several at once; the calling thread waits for each in turn, so files come out in
// archive order whatever finishes first. The destructor drops the entries not started yet
// and joins the threads, so an abort ends within the time of the entries being inflated.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "archive/cvbzip/entry_inflater.h"
#include "archive/cvbzip/worker_pool.h"

namespace corvane::cvbzip {

// A whole entry, or (entry null) a piece of a large entry's deflate stream that inflates
// on its own (see large_entry_pieces.h).
struct InflationJob {
  const DirectoryEntry* entry = nullptr;
  // For encrypted entries: the password, shared by every job of one extraction.
  std::shared_ptr<const std::string> password;
  // For a piece: its deflate stream, and the most bytes it may inflate to.
  FileBytes piece;
  size_t pieceLimit = 0;

  // What the worker leaves, once done.
  int code = 0; // a result code; SQX_OK when bytes hold the entry's checked data
  FileBytes bytes;
  uint32_t crc = 0; // for a piece: the CRC-32 of bytes
  // Set by the pool that runs the job, under its lock; atomic so that the calling thread
  // may see a finished job without taking that lock, which the workers contend for.
  std::atomic<bool> done = false;
};

// Each worker reads entries with an EntryInflater of its own.
class InflationPool : public WorkerPool<InflationJob> {
public:
  // threads 0 uses every core.
  InflationPool(const ArchiveStream& stream, const ZipDirectory& directory, int threads = 0);

  // Blocks until job, submitted earlier, is done; at once when it is.
  void Wait(const InflationJob& job) {
    if (!job.done.load(std::memory_order_acquire)) WorkerPool<InflationJob>::Wait(job);
  }
};

} // namespace corvane::cvbzip
