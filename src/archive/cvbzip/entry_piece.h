#pragma once

// One piece of work of the archive writer: a whole file, or one chunk of a large file,
// read and deflated on a worker thread while the calling thread writes earlier pieces.
//
// A file up to kWholeFileLimit is one piece, deflated in one call by libdeflate and, with a
// password, encrypted on the worker as well, so that the key derivation of many small
// entries spreads over the threads. A larger file is cut into chunks of kChunkSize that
// are deflated independently and joined into one stream: each chunk takes the 32 KB before
// it as preset dictionary and ends with a sync flush (an empty stored block) that leaves
// the stream on a byte boundary; only the last one ends the stream. ISA-L's deflate does
// this several times faster than zlib for about 1% more output, and keeps the memory of a
// file of any size to a few chunks.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_compressor;
struct isal_zstream;

namespace corvane::cvbzip {

inline constexpr uint64_t kWholeFileLimit = 4 << 20;
inline constexpr uint64_t kChunkSize = 1 << 20;
inline constexpr size_t kDictionarySize = 32 << 10;

struct Piece {
  // What to read: length bytes from offset of the file.
  std::filesystem::path host;
  uint64_t offset = 0;
  uint64_t length = 0;
  bool whole = true; // the entire file
  bool last = true;  // the last chunk of a file, which ends its deflate stream

  // What the worker leaves, once done.
  int code = 0;                   // a result code; SQX_OK when the piece is ready
  std::vector<unsigned char> raw; // the bytes read (kept for chunks only)
  // A whole file: its stored data (compressed or not, encrypted when a password is set).
  // A chunk: its part of the deflate stream.
  std::vector<unsigned char> data;
  bool deflated = false; // whole files: data is deflated rather than stored
  bool encrypted = false;
  uint32_t crc = 0; // whole files without encryption: the CRC of the file

  bool done = false; // guarded by the pool that runs the piece
};

// The tools of one worker thread; compression code 0 stores, 1 to 5 deflate from fastest
// to smallest.
class PieceWorker {
public:
  PieceWorker(int compression, std::string password);
  PieceWorker(const PieceWorker&) = delete;
  PieceWorker& operator=(const PieceWorker&) = delete;
  ~PieceWorker();

  void Run(Piece& piece);

private:
  int ReadWhole(Piece& piece);
  int ReadChunk(Piece& piece, std::vector<unsigned char>& dictionary);
  void DeflateChunk(const std::vector<unsigned char>& dictionary, Piece& piece);

  int compression_;
  std::string password_;
  libdeflate_compressor* whole_ = nullptr;
  std::unique_ptr<isal_zstream> stream_;
  std::vector<uint8_t> levelBuffer_;
  std::vector<unsigned char> buffer_;
};

} // namespace corvane::cvbzip
