#pragma once

// Writes a stream into a file on a thread of its own. Putting pages into the kernel's page
// cache costs about as much as everything else a repeat backup does on the thread that
// makes the stream; handed to another thread, it runs beside the rest. The bytes given
// are copied into one of a few buffers, each written whole once full, so that memory stays
// at those buffers whatever the archive's size.
//
// A write that fails is met later than it happened: Write answers the first failure of
// the writing thread from then on, and Finish, which waits for every byte, answers it too.
// Nothing is written after a failure.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::cvbzip {

class WriteBehind {
public:
  // Writes into file, past its stream buffer, which must stay empty; file must outlive
  // this and is not closed here.
  explicit WriteBehind(std::FILE* file);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Drops what is not written yet (a stream that is given up) and ends the thread.
  ~WriteBehind();

  // Appends size bytes. A result code: the first failure met so far, or SQX_OK.
  int Write(const void* data, size_t size);
  // Waits until every byte given is in the file (in its stream's buffer, that is: the
  // caller flushes it). A result code.
  int Finish();

private:
  using Buffer = std::vector<unsigned char>;

  void Hand();
  void Run();

  std::FILE* file_;
  Buffer filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Buffer> full_; // handed over, in stream order
  std::vector<Buffer> spare_;
  size_t buffers_ = 0;      // made so far, up to kBuffers
  bool writing_ = false;    // the thread holds a buffer it took from full_
  bool stopping_ = false;
  int failure_ = 0;
  // The thread's own: bytes written, and how many of them were handed to the disk.
  uint64_t written_ = 0;
  uint64_t handedToDisk_ = 0;
  std::thread thread_;
};

} // namespace corvane::cvbzip
