#include "archive/cvbzip/pbkdf2_sha1.h"

#include <nettle/pbkdf2.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define CORVANE_SHA_LANES 1
// Functions that use the SHA instructions are compiled for them alone; the rest of the
// library keeps running on processors without them.
#define CORVANE_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#endif

namespace corvane::cvbzip {

void DerivePbkdf2Sha1Portably(std::string_view password, const unsigned char* salt, size_t saltSize,
                              unsigned rounds, unsigned char* out, size_t size) {
  pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const uint8_t*>(password.data()), rounds,
                   saltSize, salt, size, out);
}

#ifdef CORVANE_SHA_LANES
namespace {

constexpr int kLanes = 4;
constexpr size_t kDigestSize = 20;
constexpr size_t kBlockSize = 64;
constexpr uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                       0xC3D2E1F0u};

bool HasShaInstructions() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const bool vectors = (c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return vectors && (b & bit_SHA) != 0;
  }();
  return has;
}

// A SHA-1 state as the instructions hold it: A, B, C and D in one vector with A in the
// highest lane, E in the highest lane of another.
struct ShaState {
  __m128i abcd;
  __m128i e;
};

// The sixteen words of a message block, four to a vector, each vector highest word first.
struct ShaBlock {
  __m128i words[4];
};

CORVANE_SHA_TARGET ShaState InitialState() {
  return {_mm_set_epi32(static_cast<int>(kInitialState[0]), static_cast<int>(kInitialState[1]),
                        static_cast<int>(kInitialState[2]), static_cast<int>(kInitialState[3])),
          _mm_set_epi32(static_cast<int>(kInitialState[4]), 0, 0, 0)};
}

CORVANE_SHA_TARGET ShaBlock LoadBlock(const unsigned char* bytes) {
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  ShaBlock block;
  for (int i = 0; i < 4; ++i) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    block.words[i] = _mm_shuffle_epi8(loaded, reverse);
  }
  return block;
}

// The last block of an HMAC's hash: a 20-byte digest after the 64-byte key block, padded.
// The digest's words go in as the state holds them, without a trip through bytes.
CORVANE_SHA_TARGET ShaBlock DigestBlock(const ShaState& digest) {
  constexpr int kBits = static_cast<int>((kBlockSize + kDigestSize) * 8);
  const __m128i padding = _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0);
  return {{digest.abcd, _mm_blend_epi16(padding, digest.e, 0xC0), _mm_setzero_si128(),
           _mm_set_epi32(0, 0, 0, kBits)}};
}

CORVANE_SHA_TARGET void StoreDigest(const ShaState& state, unsigned char* out, size_t size) {
  unsigned char bytes[kDigestSize];
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(state.abcd, reverse));
  const uint32_t e = static_cast<uint32_t>(_mm_extract_epi32(state.e, 3));
  for (int i = 0; i < 4; ++i)
    bytes[16 + i] = static_cast<unsigned char>(e >> (24 - 8 * i));
  std::memcpy(out, bytes, std::min(size, kDigestSize));
}

// Four of the eighty rounds for each of N states, with the message schedule for the rounds
// that follow. The states are interleaved so that one state's instructions run while
// another's wait for their results.
template <int G, int N>
CORVANE_SHA_TARGET __attribute__((always_inline)) inline void
RoundGroup(__m128i (&abcd)[N], __m128i (&e0)[N], __m128i (&e1)[N], ShaBlock (&blocks)[N]) {
  for (int lane = 0; lane < N; ++lane) {
    __m128i* m = blocks[lane].words;
    __m128i e;
    if constexpr (G == 0) {
      e0[lane] = _mm_add_epi32(e0[lane], m[0]);
      e1[lane] = abcd[lane];
      e = e0[lane];
    } else if constexpr (G % 2 == 0) {
      e0[lane] = _mm_sha1nexte_epu32(e0[lane], m[G % 4]);
      e1[lane] = abcd[lane];
      e = e0[lane];
    } else {
      e1[lane] = _mm_sha1nexte_epu32(e1[lane], m[G % 4]);
      e0[lane] = abcd[lane];
      e = e1[lane];
    }
    if constexpr (G >= 3 && G <= 18) m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], m[G % 4]);
    abcd[lane] = _mm_sha1rnds4_epu32(abcd[lane], e, G / 5);
    if constexpr (G >= 1 && G <= 16) m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], m[G % 4]);
    if constexpr (G >= 2 && G <= 17) m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], m[G % 4]);
  }
}

template <int N, int... G>
CORVANE_SHA_TARGET __attribute__((always_inline)) inline void
CompressLanes(ShaState (&states)[N], ShaBlock (&blocks)[N], std::integer_sequence<int, G...>) {
  __m128i abcd[N], e0[N], e1[N];
  for (int lane = 0; lane < N; ++lane) {
    abcd[lane] = states[lane].abcd;
    e0[lane] = states[lane].e;
    e1[lane] = _mm_setzero_si128();
  }
  (RoundGroup<G, N>(abcd, e0, e1, blocks), ...);
  for (int lane = 0; lane < N; ++lane) {
    states[lane].e = _mm_sha1nexte_epu32(e0[lane], states[lane].e);
    states[lane].abcd = _mm_add_epi32(abcd[lane], states[lane].abcd);
  }
}

// Runs each of N states over its own block (which the schedule overwrites).
template <int N> CORVANE_SHA_TARGET void Compress(ShaState (&states)[N], ShaBlock (&blocks)[N]) {
  CompressLanes(states, blocks, std::make_integer_sequence<int, 20>());
}

CORVANE_SHA_TARGET void CompressOne(ShaState& state, const unsigned char* bytes) {
  ShaState states[1] = {state};
  ShaBlock blocks[1] = {LoadBlock(bytes)};
  Compress(states, blocks);
  state = states[0];
}

// The HMAC's key blocks, hashed once: every hash of the derivation starts from one of them.
struct HmacStates {
  ShaState inner;
  ShaState outer;
};

CORVANE_SHA_TARGET HmacStates KeyStates(std::string_view password) {
  unsigned char key[kBlockSize] = {};
  if (password.size() > kBlockSize) {
    struct sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, password.size(), reinterpret_cast<const uint8_t*>(password.data()));
    sha1_digest(&context, kDigestSize, key);
  } else {
    std::memcpy(key, password.data(), password.size());
  }
  HmacStates states{InitialState(), InitialState()};
  unsigned char padded[kBlockSize];
  for (size_t i = 0; i < kBlockSize; ++i)
    padded[i] = static_cast<unsigned char>(key[i] ^ 0x36);
  CompressOne(states.inner, padded);
  for (size_t i = 0; i < kBlockSize; ++i)
    padded[i] = static_cast<unsigned char>(key[i] ^ 0x5c);
  CompressOne(states.outer, padded);
  return states;
}

// The first round of output block `number`: the HMAC of the salt and the block's number.
CORVANE_SHA_TARGET ShaState FirstRound(const HmacStates& keys, const unsigned char* salt,
                                       size_t saltSize, uint32_t number) {
  const size_t length = saltSize + 4;
  std::vector<unsigned char> message((length + 9 + kBlockSize - 1) / kBlockSize * kBlockSize);
  if (saltSize > 0) std::memcpy(message.data(), salt, saltSize);
  for (int i = 0; i < 4; ++i)
    message[saltSize + i] = static_cast<unsigned char>(number >> (24 - 8 * i));
  message[length] = 0x80;
  const uint64_t bits = (kBlockSize + length) * 8;
  for (int i = 0; i < 8; ++i)
    message[message.size() - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  ShaState inner = keys.inner;
  for (size_t offset = 0; offset < message.size(); offset += kBlockSize)
    CompressOne(inner, message.data() + offset);
  ShaState outer[1] = {keys.outer};
  ShaBlock last[1] = {DigestBlock(inner)};
  Compress(outer, last);
  return outer[0];
}

CORVANE_SHA_TARGET void DeriveInLanes(std::string_view password, const unsigned char* salt,
                                      size_t saltSize, unsigned rounds, unsigned char* out,
                                      size_t size) {
  const HmacStates keys = KeyStates(password);
  uint32_t number = 1;
  for (size_t done = 0; done < size; done += kLanes * kDigestSize) {
    ShaState hashes[kLanes], sums[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      hashes[lane] = FirstRound(keys, salt, saltSize, number++);
      sums[lane] = hashes[lane];
    }
    for (unsigned round = 1; round < rounds; ++round) {
      ShaBlock blocks[kLanes];
      ShaState inner[kLanes];
      for (int lane = 0; lane < kLanes; ++lane) {
        blocks[lane] = DigestBlock(hashes[lane]);
        inner[lane] = keys.inner;
      }
      Compress(inner, blocks);
      for (int lane = 0; lane < kLanes; ++lane) {
        blocks[lane] = DigestBlock(inner[lane]);
        hashes[lane] = keys.outer;
      }
      Compress(hashes, blocks);
      for (int lane = 0; lane < kLanes; ++lane) {
        sums[lane].abcd = _mm_xor_si128(sums[lane].abcd, hashes[lane].abcd);
        sums[lane].e = _mm_xor_si128(sums[lane].e, hashes[lane].e);
      }
    }
    for (int lane = 0; lane < kLanes; ++lane) {
      const size_t offset = done + lane * kDigestSize;
      if (offset >= size) break;
      StoreDigest(sums[lane], out + offset, size - offset);
    }
  }
}

} // namespace
#endif

void DerivePbkdf2Sha1(std::string_view password, const unsigned char* salt, size_t saltSize,
                      unsigned rounds, unsigned char* out, size_t size) {
#ifdef CORVANE_SHA_LANES
  if (HasShaInstructions() && rounds > 0) {
    DeriveInLanes(password, salt, saltSize, rounds, out, size);
    return;
  }
#endif
  DerivePbkdf2Sha1Portably(password, salt, saltSize, rounds, out, size);
}

} // namespace corvane::cvbzip
