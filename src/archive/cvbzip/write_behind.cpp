#include "archive/cvbzip/write_behind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/cvbzip/cvbzip.h"
#include "archive/cvbzip/library_support.h"
#include "platform/file_io.h"

namespace corvane::cvbzip {
namespace {

// Buffers of 1 MiB, so that a small archive's first bytes still reach the file early. Eight
// of them let the writing thread fall behind by a few of the writer's pieces without
// stopping it.
constexpr size_t kBufferSize = 1 << 20;
constexpr size_t kBuffers = 8;
// Each buffer goes to the file in writes of this size, every one starting on a page: the
// kernel takes such writes fastest (one that starts elsewhere costs it several times as
// much per page). Not in one write of the whole buffer: the page cache then takes memory
// in blocks of that size, which on a virtual machine that gives free memory back to its
// host are the ones given back, and filling them anew made a large archive's writing ten
// times as slow.
constexpr size_t kWriteSize = 128 << 10;
// The bytes written are handed to the disk every so many, so that the sync before the
// archive is put in place waits for the last of them only.
constexpr uint64_t kWriteBackStep = 16 << 20;

} // namespace

WriteBehind::WriteBehind(std::FILE* file) : file_(file) {
  filling_.reserve(kBufferSize);
  buffers_ = 1;
  thread_ = std::thread([this] { Run(); });
}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    full_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

int WriteBehind::Write(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const size_t part = std::min(size, kBufferSize - filling_.size());
    filling_.insert(filling_.end(), bytes, bytes + part);
    bytes += part;
    size -= part;
    if (filling_.size() == kBufferSize) Hand();
  }
  std::lock_guard lock(mutex_);
  return failure_;
}

// Hands the buffer being filled to the thread and takes an empty one, waiting for the
// thread to give one back when all are in use.
void WriteBehind::Hand() {
  std::unique_lock lock(mutex_);
  full_.push_back(std::move(filling_));
  changed_.notify_all();
  if (spare_.empty() && buffers_ < kBuffers) {
    ++buffers_;
    lock.unlock();
    filling_ = Buffer();
    filling_.reserve(kBufferSize);
    return;
  }
  changed_.wait(lock, [this] { return !spare_.empty(); });
  filling_ = std::move(spare_.back());
  spare_.pop_back();
  filling_.clear();
}

int WriteBehind::Finish() {
  if (!filling_.empty()) {
    std::lock_guard lock(mutex_);
    full_.push_back(std::move(filling_));
    filling_ = Buffer();
    changed_.notify_all();
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return full_.empty() && !writing_; });
  return failure_;
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !full_.empty(); });
    if (full_.empty()) return;
    Buffer buffer = std::move(full_.front());
    full_.pop_front();
    writing_ = true;
    const bool skip = failure_ != 0;
    lock.unlock();
    int failure = 0;
    if (!skip) {
      for (size_t at = 0; at < buffer.size() && failure == 0; at += kWriteSize) {
        const size_t part = std::min(kWriteSize, buffer.size() - at);
        if (const int error = platform::WriteStraightToFile(file_, buffer.data() + at, part);
            error != 0) {
          failure = CodeFromErrno(error, SQX_ERROR_IO);
        }
      }
    }
    written_ += buffer.size();
    if (failure == 0 && written_ - handedToDisk_ >= kWriteBackStep) {
      platform::StartWritingToDisk(file_, handedToDisk_, written_ - handedToDisk_);
      handedToDisk_ = written_;
    }
    lock.lock();
    if (failure_ == 0) failure_ = failure;
    buffer.clear();
    spare_.push_back(std::move(buffer));
    writing_ = false;
    changed_.notify_all();
  }
}

} // namespace corvane::cvbzip
