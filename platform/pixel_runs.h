#pragma once
// Whole runs of pixels turned between the orders and polarities the parties use: TWAIN, PNG,
// TIFF and PNM put red first, a DIB blue first; SANE's lineart has 1 for black, a DIB's ramp 0.
// These run over every byte of every page, so each works on many bytes at once (the compiler
// does not vectorize such loops at -O2). Header-only and platform-neutral.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Pictavo::Pixels {

static_assert(std::endian::native == std::endian::little, "the word steps below read bytes little-endian");

// `pixels` three-byte pixels from `in` to `out` with their first and third bytes exchanged
// (RGB to BGR and back). `out` may be `in`; other overlaps are not allowed.
inline void SwapRedAndBlue(std::uint8_t* out, const std::uint8_t* in, std::size_t pixels) {
  const std::size_t bytes = pixels * 3;
  std::size_t i = 0;
  // Each step takes a block and advances by the whole pixels in it: every pixel's first byte
  // comes from two bytes further on, its third from two bytes back, its middle byte stays. The
  // bytes past the last whole pixel of a block are stored as they were and done again by the
  // next step, so `out` may be `in`.
#if defined(__SSE2__)
  const __m128i first = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
  const __m128i third = _mm_slli_si128(first, 2);
  const __m128i keep = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, -1);
  for (; i + 16 <= bytes; i += 15) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i swapped = _mm_or_si128(
        _mm_and_si128(v, keep),
        _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), first), _mm_and_si128(_mm_slli_si128(v, 2), third)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), swapped);
  }
#endif
  // Two pixels in a 64-bit word, little-endian.
  constexpr std::uint64_t kFirst = 0x0000'0000'FF00'00FFull, kThird = kFirst << 16;
  constexpr std::uint64_t kKeep = ~(kFirst | kThird);
  for (; i + 8 <= bytes; i += 6) {
    std::uint64_t v = 0;
    std::memcpy(&v, in + i, 8);
    v = (v & kKeep) | ((v >> 16) & kFirst) | ((v << 16) & kThird);
    std::memcpy(out + i, &v, 8);
  }
  for (; i < bytes; i += 3) {
    const std::uint8_t red = in[i];
    out[i + 1] = in[i + 1];
    out[i] = in[i + 2];
    out[i + 2] = red;
  }
}

// `bytes` bytes from `in` to `out` with every bit turned over. `out` may be `in`.
inline void InvertBytes(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, in + i, 8);
    v = ~v;
    std::memcpy(out + i, &v, 8);
  }
  for (; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
}

}  // namespace Pictavo::Pixels
