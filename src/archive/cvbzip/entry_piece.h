#pragma once

// One piece of work of the archive writer: a whole file, or one chunk of a large file,
// read and deflated on a worker thread while the calling thread writes earlier pieces.
//
// A file up to kWholeFileLimit is one piece, deflated in one call and, with a password,
// encrypted on the worker as well, so that the key derivation of many small entries
// spreads over the threads. A larger file is cut into chunks of kChunkSize, deflated each
// on its own and joined into one stream: every chunk but the last has the final-block flag
// of its last block cleared and an empty stored block appended, which leaves the stream
// on a byte boundary for the next chunk. Memory stays at a few chunks for a file of any
// size, and a chunk that starts without the text before it costs well under 1% in size.
//
// libdeflate deflates; it is several times as fast as zlib for output no larger, but it
// only deflates whole buffers and does not say where its last block starts. zlib's
// inflate, stopping at each block boundary, finds that block.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace corvane::cvbzip {

class EarlierArchive;
class EntryReuser;
struct ChunkSource;
struct DirectoryEntry;

inline constexpr uint64_t kWholeFileLimit = 4 << 20;
inline constexpr uint64_t kChunkSize = 1 << 20;

struct Piece {
  // What to read: length bytes from offset of the file. The host path is kept as its
  // text: a path object would parse its components on every copy, once per piece.
  std::string host;
  uint64_t offset = 0;
  uint64_t length = 0;
  bool whole = true; // the entire file
  bool last = true;  // the last chunk of a file, which ends its deflate stream
  // The source's own name (its last part), which finds its entry in an earlier archive.
  std::string fileName;

  // What the worker leaves, once done.
  int code = 0;                   // a result code; SQX_OK when the piece is ready
  std::vector<unsigned char> raw; // the bytes read (kept for chunks only)
  // A whole file: its stored data (compressed or not, encrypted when a password is set).
  // A chunk: its part of the deflate stream, when the entry is deflated.
  std::vector<unsigned char> data;
  bool deflated = false; // whole files: data is deflated rather than stored
  bool encrypted = false;
  uint32_t crc = 0;    // whole files without encryption: the CRC of the file
  bool reused = false; // whole files: data was copied from the earlier archive

  // Chunks: the CRC-32 of raw, joined into the entry's CRC by the writer.
  uint32_t rawCrc = 0;
  // A chunk of a file whose earlier entry has chunk records: the entry's chunk of the
  // same index is tried first, and on proof its deflate data (decrypted) is taken as data
  // instead of deflating raw again (raw is read and kept all the same).
  std::shared_ptr<const ChunkSource> source;
  bool chunkReused = false;
  // With source: only whether the entry's chunk holds the file's, in proven, and the
  // CRC-32 of the chunk's stored bytes in storedCrc; nothing is kept (the first pass over
  // an encrypted entry that may be copied whole, salt and all).
  bool verdictOnly = false;
  // With source, the second pass of such an entry: instead of a chunk, the stored bytes
  // but the code, their CRC-32 in storedCrc, the code they should carry in data, and in
  // proven whether the stored code is that code.
  bool authenticate = false;
  // With source, the second pass: the stored bytes of chunk index copied into data (the
  // salt and check before the first), which must have the CRC-32 storedCrc that the
  // first pass proved; SQX_ERROR_ARCHIVE_DAMAGED otherwise.
  bool copyStored = false;
  size_t index = 0;

  // A proof instead of a read: whether this entry of the earlier archive holds the
  // fileSize bytes of the large file at host now (see EarlierArchive::ProveLarge). The
  // proof ends early once stop is set.
  const DirectoryEntry* earlierCopy = nullptr;
  uint64_t fileSize = 0;
  const std::atomic<bool>* stop = nullptr;
  bool proven = false;
  uint32_t fileCrc = 0;   // proven: the file's CRC-32
  uint32_t storedCrc = 0; // proven: the CRC-32 of the entry's stored bytes as proven

  // Work of another kind that the writer hands to the same workers, in their order (the
  // looking up of listed files); run instead of everything above when set.
  std::function<void()> task;

  // A group of small files handed over as one job: each is a piece of its own, run one
  // after another by one worker, whose owner is this job (what the writer waits for).
  std::vector<Piece> group;
  const Piece* owner = nullptr;

  bool done = false; // guarded by the pool that runs the piece
};

// The tools of one worker thread; compression code 0 stores, 1 to 5 deflate from fastest
// to smallest. With an earlier archive, a whole file whose bytes an earlier entry is
// proven to hold takes that entry's stored data instead of being compressed again.
class PieceWorker {
public:
  PieceWorker(int compression, std::string password, const EarlierArchive* earlier = nullptr);
  PieceWorker(const PieceWorker&) = delete;
  PieceWorker& operator=(const PieceWorker&) = delete;
  ~PieceWorker();

  void Run(Piece& piece);
  // Deflates a chunk's raw bytes into its data, as a chunk that was not reused.
  void DeflateChunk(Piece& piece);

private:
  int ReadWhole(Piece& piece);
  int ReadChunk(Piece& piece);
  bool Reuse(Piece& piece, const unsigned char* input, size_t size, uint32_t crc);
  void Prove(Piece& piece);
  void CopyStored(Piece& piece);
  bool ReuseChunk(Piece& piece, const unsigned char* raw, std::vector<unsigned char>& deflate);
  EntryReuser& Reuser();

  int compression_;
  std::string password_;
  libdeflate_compressor* compressor_ = nullptr;
  std::vector<unsigned char> sink_;
  // The bytes of whole files read, as large as the largest yet (see ReadWhole).
  std::vector<unsigned char> buffer_;
  std::vector<unsigned char> spare_;
  const EarlierArchive* earlier_;
  std::unique_ptr<EntryReuser> reuser_;
};

} // namespace corvane::cvbzip
