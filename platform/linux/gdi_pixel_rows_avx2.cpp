// The AVX2 forms of the per-pixel colour loops. Each function is compiled for AVX2 alone (the
// target attribute) and entered only after Available() said yes, so the rest of the library
// stays built for the baseline instruction set.
#include "platform/linux/gdi_pixel_rows_avx2.h"

#include <atomic>

#include "platform/linux/win32_hooks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PICTAVO_AVX2_ROWS 1
#include <immintrin.h>

#include <array>
#include <cstring>

#include "platform/linux/gdi_output_palettes.h"
#endif

namespace Pictavo::Gdi::Avx2 {
namespace {
std::atomic<bool> allowed{true};
}  // namespace

#if PICTAVO_AVX2_ROWS

namespace {

#define PICTAVO_AVX2 __attribute__((target("avx2")))

constexpr int kStep = 16;  // pixels a loop turn

// ---- The cube table's nearest entry in 16-bit lanes ----------------------------------------
// CubeMap's rule (gdi_output_palettes.h) as arithmetic. Divisions by constants become a 16-bit
// multiply keeping the high half (one instruction), exact over the ranges used (checked here at
// compile time).
constexpr unsigned kBy51 = 1286;  // (v * 1286) >> 16 == v / 51 for v <= 280
constexpr unsigned kBy3 = 21846;  // (s * 21846) >> 16 == s / 3 for s <= 765
constexpr unsigned kBy255 = 257;  // ((x + 1) * 257) >> 16 == x / 255 for x <= 41 * 256
constexpr unsigned kBy41 = 1599;  // (x * 1599) >> 16 == x / 41 for x = 255 k, k <= 41
constexpr unsigned HighHalf(unsigned a, unsigned factor) noexcept { return (a * factor) >> 16; }
constexpr bool DivisionsAreExact() noexcept {
  for (unsigned v = 0; v <= 280; ++v)
    if (HighHalf(v, kBy51) != v / 51) return false;
  for (unsigned s = 0; s <= 765; ++s)
    if (HighHalf(s, kBy3) != s / 3) return false;
  for (unsigned x = 0; x <= 41 * 256; ++x)
    if (HighHalf(x + 1, kBy255) != x / 255) return false;
  for (int k = 0; k <= kCubeGreys + 1; ++k)
    if (static_cast<int>(HighHalf(255u * static_cast<unsigned>(k), kBy41)) != CubeGreyLevel(k)) return false;
  return true;
}
static_assert(DivisionsAreExact());
// The largest distance from a colour to its nearest cube entry is 3 * 25^2: a grey further than
// that in one channel alone cannot win, so each channel's share of a grey's distance is capped
// at 45^2, and every distance fits in 16 bits.
constexpr int kCubeGreyCap = 45;
static_assert(kCubeGreyCap * kCubeGreyCap > 3 * 25 * 25 && 3 * kCubeGreyCap * kCubeGreyCap < 0x8000);
// Three channels whose largest and smallest differ by s lie at least s^2 / 2 from every grey.
constexpr int kFarFromGrey = 62;
static_assert(kFarFromGrey * kFarFromGrey > 2 * 3 * 25 * 25 && (kFarFromGrey - 1) * (kFarFromGrey - 1) <= 2 * 3 * 25 * 25);

constexpr std::array<std::uint8_t, 256> MakeBitReversal() noexcept {
  std::array<std::uint8_t, 256> reversed{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned flipped = 0;
    for (unsigned bit = 0; bit < 8; ++bit) flipped |= ((byte >> bit) & 1u) << (7 - bit);
    reversed[byte] = static_cast<std::uint8_t>(flipped);
  }
  return reversed;
}
constexpr std::array<std::uint8_t, 256> kBitReversal = MakeBitReversal();

PICTAVO_AVX2 inline __m256i LoadPixels(const std::uint32_t* at) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The channel at `shift` of sixteen pixels in 16-bit lanes. The lanes come in the order
// packus_epi32 leaves them: pixels 0-3, 8-11 in the low half, 4-7, 12-15 in the high half.
PICTAVO_AVX2 inline __m256i Channel16(__m256i first, __m256i second, int shift) noexcept {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i low = _mm256_and_si256(_mm256_srli_epi32(first, shift), byte);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(second, shift), byte);
  return _mm256_packus_epi32(low, high);
}

PICTAVO_AVX2 inline __m256i Set16(int value) noexcept { return _mm256_set1_epi16(static_cast<short>(value)); }

// A cube entry's share of the distance: (value - 51 level)^2.
PICTAVO_AVX2 inline __m256i CubeShare(__m256i value, __m256i level) noexcept {
  const __m256i error = _mm256_sub_epi16(value, _mm256_mullo_epi16(level, Set16(51)));
  return _mm256_mullo_epi16(error, error);
}
// The level of grey k: 255 k / 41.
PICTAVO_AVX2 inline __m256i GreyLevel(__m256i grey) noexcept {
  return _mm256_mulhi_epu16(_mm256_mullo_epi16(grey, Set16(255)), Set16(kBy41));
}
// |3 level - sum|: how far a grey is from the colour's mean, times 3.
PICTAVO_AVX2 inline __m256i GreyGap(__m256i level, __m256i sum) noexcept {
  return _mm256_abs_epi16(_mm256_sub_epi16(_mm256_mullo_epi16(level, Set16(3)), sum));
}
// A grey's share of the distance, capped at kCubeGreyCap.
PICTAVO_AVX2 inline __m256i CappedGreyShare(__m256i value, __m256i level) noexcept {
  const __m256i size = _mm256_min_epi16(_mm256_abs_epi16(_mm256_sub_epi16(value, level)), Set16(kCubeGreyCap));
  return _mm256_mullo_epi16(size, size);
}

// The nearest cube entry lane by lane: the nearest level of each channel gives the cube's entry;
// the greys either side of the colour's mean (the last whose level is at most sum / 3, and the
// next) give the nearer grey; the grey wins when strictly nearer.
PICTAVO_AVX2 inline __m256i CubeEntries(__m256i red, __m256i green, __m256i blue) noexcept {
  const __m256i by51 = Set16(kBy51);
  const __m256i redLevel = _mm256_mulhi_epu16(_mm256_add_epi16(red, Set16(25)), by51);
  const __m256i greenLevel = _mm256_mulhi_epu16(_mm256_add_epi16(green, Set16(25)), by51);
  const __m256i blueLevel = _mm256_mulhi_epu16(_mm256_add_epi16(blue, Set16(25)), by51);
  const __m256i cube = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(redLevel, Set16(36)), _mm256_mullo_epi16(greenLevel, Set16(6))), blueLevel);
  const __m256i cubeDistance =
      _mm256_add_epi16(_mm256_add_epi16(CubeShare(red, redLevel), CubeShare(green, greenLevel)), CubeShare(blue, blueLevel));
  // Sixteen colours that all lie far from the grey axis take cube entries: a grey's distance is
  // at least half the square of a colour's channel spread, above any cube distance from a
  // spread of kFarFromGrey on.
  const __m256i spread = _mm256_sub_epi16(_mm256_max_epu16(_mm256_max_epu16(red, green), blue),
                                          _mm256_min_epu16(_mm256_min_epu16(red, green), blue));
  if (_mm256_movemask_epi8(_mm256_cmpgt_epi16(spread, Set16(kFarFromGrey - 1))) == -1) return cube;

  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(red, green), blue);
  const __m256i third = _mm256_mulhi_epu16(sum, Set16(kBy3));
  const __m256i below =
      _mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_add_epi16(third, Set16(1)), Set16(kCubeGreys + 1)), Set16(kBy255));
  const __m256i last = Set16(kCubeGreys);
  const __m256i lower = _mm256_min_epu16(_mm256_max_epu16(below, Set16(1)), last);
  const __m256i upper = _mm256_min_epu16(_mm256_add_epi16(lower, Set16(1)), last);
  const __m256i lowerLevel = GreyLevel(lower), upperLevel = GreyLevel(upper);
  const __m256i takeUpper = _mm256_cmpgt_epi16(GreyGap(lowerLevel, sum), GreyGap(upperLevel, sum));
  const __m256i grey = _mm256_blendv_epi8(lower, upper, takeUpper);
  const __m256i level = _mm256_blendv_epi8(lowerLevel, upperLevel, takeUpper);
  const __m256i greyDistance =
      _mm256_add_epi16(_mm256_add_epi16(CappedGreyShare(red, level), CappedGreyShare(green, level)),
                       CappedGreyShare(blue, level));
  const __m256i greyWins = _mm256_cmpgt_epi16(cubeDistance, greyDistance);
  return _mm256_blendv_epi8(cube, _mm256_add_epi16(grey, Set16(kCubeEntries - 1)), greyWins);
}

// ---- The VGA table's nearest entry in 32-bit lanes -----------------------------------------
// VgaMap's rule with the squares taken apart: every candidate's distance holds the colour's
// own sum of squares, so it is left out and what remains is linear in the channels:
//   (v - 128)^2 - v^2 = 16384 - 256 v,  (v - 255)^2 - v^2 = 65025 - 510 v,  (v - 192)^2 - v^2 = 36864 - 384 v.
// Each candidate is (distance * 32 + label), the labels ordered as the entries they stand for:
// the half grid 2 * bits (entries 0 to 6; bits 7, grey 128, is 14, entry 8), silver 13
// (entry 7), the full grid 16 + 2 * bits (entries 9 to 15; 16 is its black, which the half
// grid's black always beats). The entry is (label + 1 + [label == 14]) / 2.
constexpr int kLabelShift = 5;
// A channel's share of the half grid's and the full grid's key, `label` its bit's label.
PICTAVO_AVX2 inline __m256i HalfGridShare(__m256i value, int label) noexcept {
  const __m256i term =
      _mm256_sub_epi32(_mm256_set1_epi32((16384 << kLabelShift) + label), _mm256_slli_epi32(value, 8 + kLabelShift));
  return _mm256_and_si256(_mm256_cmpgt_epi32(value, _mm256_set1_epi32(64)), term);
}
PICTAVO_AVX2 inline __m256i FullGridShare(__m256i value, int label) noexcept {
  const __m256i term = _mm256_sub_epi32(_mm256_set1_epi32((65025 << kLabelShift) + label),
                                        _mm256_mullo_epi32(value, _mm256_set1_epi32(510 << kLabelShift)));
  return _mm256_and_si256(_mm256_cmpgt_epi32(value, _mm256_set1_epi32(127)), term);
}
PICTAVO_AVX2 inline __m256i VgaEntries(__m256i red, __m256i green, __m256i blue) noexcept {
  const __m256i halfKey = _mm256_add_epi32(_mm256_add_epi32(HalfGridShare(red, 2), HalfGridShare(green, 4)), HalfGridShare(blue, 8));
  const __m256i fullKey = _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(FullGridShare(red, 2), FullGridShare(green, 4)), FullGridShare(blue, 8)),
                                           _mm256_set1_epi32(16));
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(red, green), blue);
  const __m256i silverKey = _mm256_sub_epi32(_mm256_set1_epi32((3 * 36864 << kLabelShift) + 13),
                                             _mm256_mullo_epi32(sum, _mm256_set1_epi32(384 << kLabelShift)));
  const __m256i nearest = _mm256_min_epi32(_mm256_min_epi32(halfKey, fullKey), silverKey);
  const __m256i label = _mm256_and_si256(nearest, _mm256_set1_epi32((1 << kLabelShift) - 1));
  const __m256i isGrey128 = _mm256_cmpeq_epi32(label, _mm256_set1_epi32(14));  // all ones: subtracting adds 1
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_sub_epi32(label, isGrey128), _mm256_set1_epi32(1)), 1);
}

PICTAVO_AVX2 inline __m256i Channel32(__m256i pixels, int shift) noexcept {
  return _mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF));
}

PICTAVO_AVX2 inline __m256i Vga8(const std::uint32_t* at) noexcept {
  const __m256i pixels = LoadPixels(at);
  return VgaEntries(Channel32(pixels, 16), Channel32(pixels, 8), Channel32(pixels, 0));
}

// Eight pixels' bits, the first in the top bit.
PICTAVO_AVX2 inline std::uint8_t Bright8(const std::uint32_t* at) noexcept {
  const __m256i pixels = LoadPixels(at);
  const __m256i pairMask = _mm256_set1_epi32(0x00FF00FF);
  // 114 B + 299 R and 587 G (the fourth byte is 0): the luminance times 1000.
  const __m256i blueRed = _mm256_madd_epi16(_mm256_and_si256(pixels, pairMask), _mm256_set1_epi32(114 | (299 << 16)));
  const __m256i green = _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(pixels, 8), pairMask), _mm256_set1_epi32(587));
  const __m256i bright = _mm256_cmpgt_epi32(_mm256_add_epi32(blueRed, green), _mm256_set1_epi32(127999));
  return kBitReversal[static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(bright)))];
}

PICTAVO_AVX2 int BrightRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  int x = 0;
  for (; x + kStep <= width; x += kStep) {
    out[x / 8] = Bright8(colours + x);
    out[x / 8 + 1] = Bright8(colours + x + 8);
  }
  return x;
}

PICTAVO_AVX2 int VgaRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  // Byte 0 of each 32-bit lane holds a pair's byte: pairs 0, 1, 4, 5 in the low half, 2, 3, 6, 7
  // in the high half. The low half's go to bytes 0, 1, 4, 5 and the high half's to 2, 3, 6, 7.
  const __m256i gather = _mm256_setr_epi8(0, 4, -1, -1, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                          -1, -1, 0, 4, -1, -1, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1);
  int x = 0;
  for (; x + kStep <= width; x += kStep) {
    // Sixteen entries in 16-bit lanes; each 32-bit lane then holds a pair (first, second).
    const __m256i pairs = _mm256_packus_epi32(Vga8(colours + x), Vga8(colours + x + 8));
    const __m256i bytes = _mm256_or_si256(_mm256_slli_epi32(pairs, 4), _mm256_srli_epi32(pairs, 16));
    const __m256i placed = _mm256_shuffle_epi8(bytes, gather);
    const __m128i row = _mm_or_si128(_mm256_castsi256_si128(placed), _mm256_extracti128_si256(placed, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x / 2), row);
  }
  return x;
}

PICTAVO_AVX2 int CubeRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);  // see Channel16
  int x = 0;
  for (; x + kStep <= width; x += kStep) {
    const __m256i first = LoadPixels(colours + x), second = LoadPixels(colours + x + 8);
    const __m256i entries = CubeEntries(Channel16(first, second, 16), Channel16(first, second, 8), Channel16(first, second, 0));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(entries, entries), inOrder);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  return x;
}

PICTAVO_AVX2 inline __m256i Words8(const std::uint32_t* at) noexcept {
  const __m256i pixels = LoadPixels(at);
  const __m256i red = _mm256_and_si256(_mm256_srli_epi32(pixels, 9), _mm256_set1_epi32(0x7C00));
  const __m256i green = _mm256_and_si256(_mm256_srli_epi32(pixels, 6), _mm256_set1_epi32(0x03E0));
  const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(pixels, 3), _mm256_set1_epi32(0x001F));
  return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

PICTAVO_AVX2 int WordRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  int x = 0;
  for (; x + kStep <= width; x += kStep) {
    // packus leaves pixels 0-3, 8-11, 4-7, 12-15 in its four quarters; the permute puts them in order.
    const __m256i packed = _mm256_packus_epi32(Words8(colours + x), Words8(colours + x + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + static_cast<std::size_t>(x) * 2),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
  return x;
}

PICTAVO_AVX2 int MonoNibbleRow(const std::uint8_t* mono, int width, unsigned black, unsigned white,
                               std::uint8_t* out) noexcept {
  // Eight monochrome bytes make 32 bytes of 4-bit pixels: output byte 4 i + j holds bits 7 - 2 j
  // (top half) and 6 - 2 j of byte i. Each byte is copied to its four places, its bits tested
  // there, and each half takes white where its bit is set, black where not.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                          4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  const __m256i topBits = _mm256_set1_epi32(static_cast<int>(0x02082080u));  // 0x80, 0x20, 0x08, 0x02
  const __m256i lowBits = _mm256_set1_epi32(0x01041040);                      // 0x40, 0x10, 0x04, 0x01
  const __m256i blacks = _mm256_set1_epi8(static_cast<char>(black << 4 | black));
  const __m256i change = _mm256_xor_si256(blacks, _mm256_set1_epi8(static_cast<char>(white << 4 | white)));
  const __m256i topHalf = _mm256_set1_epi8(static_cast<char>(0xF0));
  int x = 0;
  for (; x + 64 <= width; x += 64) {
    std::uint64_t eight;
    std::memcpy(&eight, mono + x / 8, sizeof eight);
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(eight)), spread);
    const __m256i top = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, topBits), topBits);
    const __m256i low = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, lowBits), lowBits);
    const __m256i white = _mm256_or_si256(_mm256_and_si256(top, topHalf), _mm256_andnot_si256(topHalf, low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x / 2), _mm256_xor_si256(blacks, _mm256_and_si256(white, change)));
  }
  return x;
}

PICTAVO_AVX2 int ByteFieldRow(const std::uint8_t* in, int width, int red, int green, int blue,
                              std::uint32_t* colours) noexcept {
  // Each pixel's blue, green and red bytes to bytes 0, 1 and 2 of its lane; byte 3 cleared.
  alignas(32) std::int8_t order[32];
  for (int pixel = 0; pixel < 8; ++pixel) {
    const int lane = (pixel % 4) * 4;  // shuffles stay inside each 16-byte half
    order[pixel * 4] = static_cast<std::int8_t>(lane + blue);
    order[pixel * 4 + 1] = static_cast<std::int8_t>(lane + green);
    order[pixel * 4 + 2] = static_cast<std::int8_t>(lane + red);
    order[pixel * 4 + 3] = -1;
  }
  const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + static_cast<std::size_t>(x) * 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + x), _mm256_shuffle_epi8(pixels, shuffle));
  }
  return x;
}

PICTAVO_AVX2 int WordColourRow(const std::uint8_t* in, int width, const std::uint32_t* wordColours,
                               std::uint32_t* colours) noexcept {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + static_cast<std::size_t>(x) * 2));
    const __m256i found = _mm256_i32gather_epi32(reinterpret_cast<const int*>(wordColours), _mm256_cvtepu16_epi32(words), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + x), found);
  }
  return x;
}

PICTAVO_AVX2 int Inverted(const std::uint8_t* in, int count, std::uint8_t* out) noexcept {
  const __m256i ones = _mm256_set1_epi8(-1);
  int at = 0;
  for (; at + 32 <= count; at += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_xor_si256(bytes, ones));
  }
  return at;
}

}  // namespace

// Built for the baseline: nothing of AVX2 runs before the CPU has said it can.
bool Available() noexcept {
  static const bool cpuRunsAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return cpuRunsAvx2 && allowed.load(std::memory_order_relaxed);
}
int WriteBrightRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  return Available() ? BrightRow(colours, width, out) : 0;
}
int WriteVgaRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  return Available() ? VgaRow(colours, width, out) : 0;
}
int WriteCubeRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  return Available() ? CubeRow(colours, width, out) : 0;
}
int WriteWordRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  return Available() ? WordRow(colours, width, out) : 0;
}
int WriteMonoNibbleRow(const std::uint8_t* mono, int width, unsigned black, unsigned white, std::uint8_t* out) noexcept {
  return Available() ? MonoNibbleRow(mono, width, black & 0xF, white & 0xF, out) : 0;
}
int ReadByteFieldRow(const std::uint8_t* in, int width, int red, int green, int blue, std::uint32_t* colours) noexcept {
  return Available() ? ByteFieldRow(in, width, red & 3, green & 3, blue & 3, colours) : 0;
}
int ReadWordColourRow(const std::uint8_t* in, int width, const std::uint32_t* wordColours, std::uint32_t* colours) noexcept {
  return Available() ? WordColourRow(in, width, wordColours, colours) : 0;
}
int InvertBytes(const std::uint8_t* in, int count, std::uint8_t* out) noexcept {
  return Available() ? Inverted(in, count, out) : 0;
}

#else  // no AVX2 forms for this architecture

bool Available() noexcept { return false; }
int WriteBrightRow(const std::uint32_t*, int, std::uint8_t*) noexcept { return 0; }
int WriteVgaRow(const std::uint32_t*, int, std::uint8_t*) noexcept { return 0; }
int WriteCubeRow(const std::uint32_t*, int, std::uint8_t*) noexcept { return 0; }
int WriteWordRow(const std::uint32_t*, int, std::uint8_t*) noexcept { return 0; }
int WriteMonoNibbleRow(const std::uint8_t*, int, unsigned, unsigned, std::uint8_t*) noexcept { return 0; }
int ReadByteFieldRow(const std::uint8_t*, int, int, int, int, std::uint32_t*) noexcept { return 0; }
int ReadWordColourRow(const std::uint8_t*, int, const std::uint32_t*, std::uint32_t*) noexcept { return 0; }
int InvertBytes(const std::uint8_t*, int, std::uint8_t*) noexcept { return 0; }

#endif

}  // namespace Pictavo::Gdi::Avx2

namespace Pictavo::Win32 {
bool AllowVectorPixelLoops(bool allow) { return Gdi::Avx2::allowed.exchange(allow); }
bool VectorPixelLoopsRun() { return Gdi::Avx2::Available(); }
}  // namespace Pictavo::Win32
