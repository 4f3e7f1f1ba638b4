#pragma once

// Worker threads that read, decrypt and inflate whole entries ahead of the thread that
// writes them and talks to the program. Entries run in the order they were submitted,
// several at once; the calling thread waits for each in turn, so files come out in
// archive order whatever finishes first. The destructor drops the entries not started yet
// and joins the threads, so an abort ends within the time of the entries being inflated.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/cvbzip/entry_inflater.h"

namespace corvane::cvbzip {

struct InflationJob {
  const DirectoryEntry* entry = nullptr;
  // For encrypted entries: the password, shared by every job of one extraction.
  std::shared_ptr<const std::string> password;

  // What the worker leaves, once done.
  int code = 0; // a result code; SQX_OK when bytes hold the entry's checked data
  std::vector<char> bytes;
  bool done = false; // guarded by the pool that runs the job
};

class InflationPool {
public:
  // threads 0 uses every core.
  InflationPool(const ArchiveStream& stream, const ZipDirectory& directory, int threads = 0);
  InflationPool(const InflationPool&) = delete;
  InflationPool& operator=(const InflationPool&) = delete;
  ~InflationPool();

  void Submit(std::shared_ptr<InflationJob> job);
  // Blocks until job, submitted earlier, is done.
  void Wait(const InflationJob& job);

private:
  void Work(const ArchiveStream& stream, const ZipDirectory& directory);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_; // signalled only while the calling thread waits
  int waiting_ = 0;
  std::deque<std::shared_ptr<InflationJob>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

} // namespace corvane::cvbzip
