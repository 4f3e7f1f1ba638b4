#pragma once

// Worker threads that read and deflate the pieces of an archive ahead of the thread that
// writes it. Pieces run in the order they were submitted, several at once; the writer
// waits for each in turn, so the archive comes out in list order whatever finishes first.
// The destructor drops the pieces not started yet and joins the threads, so an abort
// ends within the time of the pieces that are running.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/cvbzip/entry_piece.h"

namespace corvane::cvbzip {

class CompressionPool {
public:
  // threads 0 uses every core.
  CompressionPool(int compression, const std::string& password, int threads = 0);
  CompressionPool(const CompressionPool&) = delete;
  CompressionPool& operator=(const CompressionPool&) = delete;
  ~CompressionPool();

  void Submit(std::shared_ptr<Piece> piece);
  // Blocks until piece, submitted earlier, is done.
  void Wait(const Piece& piece);

private:
  void Work(int compression, const std::string& password);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Piece>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

} // namespace corvane::cvbzip
