#pragma once

// Worker threads that run jobs ahead of the one thread that writes their results and
// talks to the program. Jobs start in the order they were submitted, several at once; the
// calling thread waits for each in turn, so results come out in order whatever finishes
// first. The destructor drops the jobs not started yet and joins the threads, so an abort
// ends within the time of the jobs that are running.
//
// A job is a struct with an int `code` (a result code of the library) and a bool `done`
// that the pool guards. Each worker thread makes its state once (buffers, a compressor)
// and runs every job it takes with it.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "archive/cvbzip/cvbzip.h"

namespace corvane::cvbzip {

template <class Job> class WorkerPool {
public:
  using Runner = std::function<void(Job&)>;

  // Each worker calls makeRunner() once on its own thread and runs its jobs with what it
  // answers. A worker that cannot get its memory (std::bad_alloc, when making the runner
  // or running a job) fails its jobs with SQX_ERROR_INTERNAL instead of ending the
  // process. threads 0 uses every core.
  explicit WorkerPool(std::function<Runner()> makeRunner, int threads = 0) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i)
      threads_.emplace_back([this, makeRunner] { Work(makeRunner); });
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
      thread.join();
  }

  void Submit(std::shared_ptr<Job> job) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
      wake = sleeping_ > 0;
    }
    if (wake) queued_.notify_one();
  }

  // Submits several jobs at once, in order, and wakes as many sleeping workers as there
  // are jobs: waking a thread is a system call, and waking them all for one job (the
  // writer hands over one now and then) cost the calling thread more than the job.
  void SubmitAll(std::vector<std::shared_ptr<Job>>& jobs) {
    if (jobs.empty()) return;
    size_t wake = 0;
    bool all = false;
    {
      std::lock_guard lock(mutex_);
      for (std::shared_ptr<Job>& job : jobs)
        queue_.push_back(std::move(job));
      wake = std::min(jobs.size(), sleeping_);
      all = wake == sleeping_;
    }
    jobs.clear();
    if (all) {
      if (wake > 0) queued_.notify_all();
      return;
    }
    for (size_t i = 0; i < wake; ++i)
      queued_.notify_one();
  }

  // Whether job, submitted earlier, is done, without waiting.
  bool Done(const Job& job) {
    std::lock_guard lock(mutex_);
    return job.done;
  }

  // Blocks until job, submitted earlier, is done. Only the calling thread waits, and
  // only for the job it names: a worker that finishes another job does not wake it.
  void Wait(const Job& job) {
    std::unique_lock lock(mutex_);
    awaited_ = &job;
    finished_.wait(lock, [&]() -> bool { return job.done; });
    awaited_ = nullptr;
  }

private:
  void Work(const std::function<Runner()>& makeRunner) {
    Runner run;
    try {
      run = makeRunner();
    } catch (const std::bad_alloc&) {
    }
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(mutex_);
        ++sleeping_;
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --sleeping_;
        if (stopping_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        if (!run) throw std::bad_alloc();
        run(*job);
      } catch (const std::bad_alloc&) {
        job->code = SQX_ERROR_INTERNAL;
      }
      std::lock_guard lock(mutex_);
      job->done = true;
      if (awaited_ == job.get()) finished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_; // signalled only for the job the calling thread awaits
  const Job* awaited_ = nullptr;
  std::deque<std::shared_ptr<Job>> queue_;
  size_t sleeping_ = 0; // workers waiting for a job (or about to)
  bool stopping_ = false;
  // Last, so that the threads are made once everything they use is there.
  std::vector<std::thread> threads_;
};

} // namespace corvane::cvbzip
