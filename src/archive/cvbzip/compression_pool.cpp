#include "archive/cvbzip/compression_pool.h"

#include <algorithm>
#include <optional>

#include "archive/cvbzip/cvbzip.h"

namespace corvane::cvbzip {

CompressionPool::CompressionPool(int compression, const std::string& password, int threads) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i)
    threads_.emplace_back([this, compression, password] { Work(compression, password); });
}

CompressionPool::~CompressionPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void CompressionPool::Submit(std::shared_ptr<Piece> piece) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(piece));
  }
  queued_.notify_one();
}

void CompressionPool::Wait(const Piece& piece) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return piece.done; });
}

void CompressionPool::Work(int compression, const std::string& password) {
  // A worker that cannot get its buffers fails its pieces instead of ending the process.
  std::optional<PieceWorker> worker;
  try {
    worker.emplace(compression, password);
  } catch (const std::bad_alloc&) {
  }
  for (;;) {
    std::shared_ptr<Piece> piece;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      piece = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      if (!worker) throw std::bad_alloc();
      worker->Run(*piece);
    } catch (const std::bad_alloc&) {
      piece->code = SQX_ERROR_INTERNAL;
    }
    {
      std::lock_guard lock(mutex_);
      piece->done = true;
    }
    finished_.notify_all();
  }
}

} // namespace corvane::cvbzip
