#include "archive/cvbzip/inflation_pool.h"

#include <algorithm>
#include <optional>

#include "archive/cvbzip/cvbzip.h"

namespace corvane::cvbzip {

InflationPool::InflationPool(const ArchiveStream& stream, const ZipDirectory& directory,
                             int threads) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i)
    threads_.emplace_back([this, &stream, &directory] { Work(stream, directory); });
}

InflationPool::~InflationPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void InflationPool::Submit(std::shared_ptr<InflationJob> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  queued_.notify_one();
}

void InflationPool::Wait(const InflationJob& job) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  finished_.wait(lock, [&] { return job.done; });
  --waiting_;
}

void InflationPool::Work(const ArchiveStream& stream, const ZipDirectory& directory) {
  // A worker that cannot get its buffers fails its entries instead of ending the process.
  std::optional<EntryInflater> inflater;
  try {
    inflater.emplace(stream, directory);
  } catch (const std::bad_alloc&) {
  }
  const std::string noPassword;
  for (;;) {
    std::shared_ptr<InflationJob> job;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      if (!inflater) throw std::bad_alloc();
      job->code =
          inflater->ReadWhole(*job->entry, job->password ? *job->password : noPassword, job->bytes);
    } catch (const std::bad_alloc&) {
      job->code = SQX_ERROR_INTERNAL;
    }
    if (job->code != SQX_OK) job->bytes = {};
    std::lock_guard lock(mutex_);
    job->done = true;
    if (waiting_ > 0) finished_.notify_all();
  }
}

} // namespace corvane::cvbzip
