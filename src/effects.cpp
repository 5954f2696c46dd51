#include "effects.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define WIDE_PIXEL_LOOPS 1
#endif

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a pixel is read as one little-endian word");

const char* const effectLabels[EFFECT_COUNT] = {"invert", "colorize", "glitch", "mirror", "scroll", "threshold"};

namespace {

// Four pixels as 32-bit words, R in the low byte and A in the high one. The compiler
// turns each operation on these into vector instructions on any target (SSE2, NEON),
// without asking for a wider instruction set than the build's baseline.
typedef uint32_t Pixels4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));  // what a comparison gives

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;
constexpr size_t kBytes = 4;

size_t pixelCount(int width, int height) {
  return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

Pixels4 load4(const unsigned char* p) {
  Pixels4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void store4(unsigned char* p, Pixels4 v) { std::memcpy(p, &v, sizeof v); }

// op on every one of the n pixels at rgba, four at a time; the last one to three go
// through a zero-padded copy so that nothing past the frame is read or written.
template <class Op>
void eachPixel(unsigned char* rgba, size_t n, Op op) {
  size_t i = 0;
  // Four groups at a time, independent of each other, so that the processor overlaps them.
  for (; i + 16 <= n; i += 16) {
    unsigned char* p = rgba + i * kBytes;
    const Pixels4 a = op(load4(p)), b = op(load4(p + 16)), c = op(load4(p + 32)), d = op(load4(p + 48));
    store4(p, a);
    store4(p + 16, b);
    store4(p + 32, c);
    store4(p + 48, d);
  }
  for (; i + 4 <= n; i += 4) store4(rgba + i * kBytes, op(load4(rgba + i * kBytes)));
  if (i == n) return;
  unsigned char tail[sizeof(Pixels4)] = {};
  const size_t bytes = (n - i) * kBytes;
  std::memcpy(tail, rgba + i * kBytes, bytes);
  const Pixels4 v = op(load4(tail));
  std::memcpy(rgba + i * kBytes, &v, bytes);
}

Pixels4 red(Pixels4 v) { return v & 0xFFu; }
Pixels4 green(Pixels4 v) { return (v >> 8) & 0xFFu; }
// A gray level in R, G and B; the alpha of v kept.
Pixels4 gray(Pixels4 v, Pixels4 level) { return (v & kAlpha) | level | (level << 8) | (level << 16); }
// A comparison's lanes, all ones where it holds.
Pixels4 lanes(Mask4 condition) { return (Pixels4)condition; }

// The sums the gray and threshold loops are made of, written for any target: the form
// an aarch64 build runs, and on x86-64 one the tests run beside the baseline's.
struct GenericSums {
  // R + G + B of each pixel.
  static Pixels4 sumRGB(Pixels4 v) { return red(v) + green(v) + ((v >> 16) & 0xFFu); }
  // sum / 3 for every sum up to 765: (sum * 21846) >> 16 there, repeated in R, G and B.
  static Pixels4 grayOfSum(Pixels4 sum) { return ((sum * 21846u) >> 16) * 0x010101u; }
};

#if defined(__SSE2__)
// The same sums in x86-64's baseline instructions.
struct BaselineSums {
  // The 16-bit multiply-add sums R and B (the low bytes of the pixel's two 16-bit halves)
  // in one step, and G is added to it.
  static Pixels4 sumRGB(Pixels4 v) {
    const __m128i redBlue = _mm_madd_epi16((__m128i)(v & 0x00FF00FFu), _mm_set1_epi16(1));
    return (Pixels4)redBlue + green(v);
  }
  // The baseline has no 32-bit vector multiply but 16-bit ones, which the sum and the
  // level (the low half of each lane, the high half 0) fit.
  static Pixels4 grayOfSum(Pixels4 sum) {
    const __m128i level = _mm_mulhi_epu16((__m128i)sum, _mm_set1_epi32(21846));
    return (Pixels4)_mm_mullo_epi16(level, _mm_set1_epi32(0x0101)) | (Pixels4)_mm_slli_epi32(level, 16);
  }
};
#else
using BaselineSums = GenericSums;
#endif

// All ones in R, G and B where the sum is above the bound, else 0. The comparison is
// signed: x86-64's baseline has no unsigned one, and sums fit either way.
Pixels4 above(Pixels4 sum, int bound) { return lanes((Mask4)sum > bound) >> 8; }

#if defined(WIDE_PIXEL_LOOPS)
// Eight pixels at a time for processors with AVX2, chosen at run time since the build
// targets the baseline. Besides twice the width, AVX2 has a byte multiply-add, which
// sums R, G and B in two steps, and a byte shuffle, which spreads a level over R, G and
// B in one. The results are those of the loops above, byte for byte.
#define WIDE __attribute__((target("avx2")))

bool processorHasWideLoops() {
  __builtin_cpu_init();  // may run before the constructors that would have done it
  return __builtin_cpu_supports("avx2");
}

WIDE __m256i loadWide(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
WIDE void storeWide(unsigned char* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// As eachPixel, eight pixels at a time.
template <class Op>
WIDE void eachPixelWide(unsigned char* rgba, size_t n, Op op) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    unsigned char* p = rgba + i * kBytes;
    const __m256i a = op(loadWide(p)), b = op(loadWide(p + 32)), c = op(loadWide(p + 64)), d = op(loadWide(p + 96));
    storeWide(p, a);
    storeWide(p + 32, b);
    storeWide(p + 64, c);
    storeWide(p + 96, d);
  }
  for (; i + 8 <= n; i += 8) storeWide(rgba + i * kBytes, op(loadWide(rgba + i * kBytes)));
  if (i == n) return;
  unsigned char tail[sizeof(__m256i)] = {};
  const size_t bytes = (n - i) * kBytes;
  std::memcpy(tail, rgba + i * kBytes, bytes);
  storeWide(tail, op(loadWide(tail)));
  std::memcpy(rgba + i * kBytes, tail, bytes);
}

WIDE __m256i alphaOf(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(static_cast<int>(kAlpha))); }

// R + G + B of each pixel: the bytes weighted 1, 1, 1, 0 and added in pairs (R + G, B),
// then the pairs added.
WIDE __m256i sumRGBWide(__m256i v) {
  return _mm256_madd_epi16(_mm256_maddubs_epi16(v, _mm256_set1_epi32(0x00010101)), _mm256_set1_epi16(1));
}

// Byte 0 of each pixel copied into its bytes whose byte in `pattern` is 0, the bytes
// whose byte there is 0x80 cleared.
WIDE __m256i spreadLow(__m256i v, uint32_t pattern) {
  // Pixel k's bytes start at 4 k in its 128-bit half, where the shuffle picks.
  const __m256i firstByte =
      _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808, 0x0C0C0C0C);
  return _mm256_shuffle_epi8(v, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pattern)), firstByte));
}

struct GrayWide {
  WIDE __m256i operator()(__m256i v) const {
    // sum / 3 as in grayOfSum, the sum in the low half of each lane, the high half 0.
    const __m256i level = _mm256_mulhi_epu16(sumRGBWide(v), _mm256_set1_epi32(21846));
    return _mm256_or_si256(alphaOf(v), spreadLow(level, 0x80000000u));
  }
};

struct YellowWide {
  WIDE __m256i operator()(__m256i v) const {
    const __m256i mean = _mm256_srli_epi16(_mm256_maddubs_epi16(v, _mm256_set1_epi32(0x0101)), 1);
    return _mm256_or_si256(alphaOf(v), spreadLow(mean, 0x80800000u));
  }
};

// All ones in R, G and B where the sum is above the bound.
WIDE __m256i aboveWide(__m256i sum, int bound) {
  return _mm256_srli_epi32(_mm256_cmpgt_epi32(sum, _mm256_set1_epi32(bound)), 8);
}

struct TwoLevelsWide {
  WIDE __m256i operator()(__m256i v) const { return _mm256_or_si256(alphaOf(v), aboveWide(sumRGBWide(v), 386)); }
};

// mirrorColumns' groups of eight; gives the count of columns done.
WIDE int mirrorColumnsWide(unsigned char* row, int dst0, int srcLast, int count) {
  const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(kColour));
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i src = _mm256_permutevar8x32_epi32(loadWide(row + (srcLast - k - 7) * kBytes), backwards);
    unsigned char* dst = row + (dst0 + k) * kBytes;
    storeWide(dst, _mm256_blendv_epi8(loadWide(dst), src, colour));
  }
  return k;
}

struct ThreeLevelsWide {
  WIDE __m256i operator()(__m256i v) const {
    const __m256i sum = sumRGBWide(v);
    const __m256i half = _mm256_and_si256(aboveWide(sum, 257), _mm256_set1_epi32(0x808080));
    return _mm256_or_si256(_mm256_or_si256(alphaOf(v), aboveWide(sum, 512)), half);
  }
};
#endif

// The fastest form this build and this processor have.
PixelLoops fastestLoops() {
#if defined(WIDE_PIXEL_LOOPS)
  if (processorHasWideLoops()) return kWidePixelLoops;
#endif
#if defined(__SSE2__)
  return kBaselinePixelLoops;
#else
  return kGenericPixelLoops;
#endif
}

PixelLoops loopsInUse = fastestLoops();

#if defined(WIDE_PIXEL_LOOPS)
// Whether the loops run eight pixels at a time.
bool wideLoops() { return loopsInUse == kWidePixelLoops; }
#endif

// Runs Loop with the sums of the form in use: the choice is made once per frame and
// effect, the loops themselves have no branch for it.
template <template <class> class Loop>
void withSums(unsigned char* rgba, size_t n) {
  if (loopsInUse == kGenericPixelLoops)
    Loop<GenericSums>::run(rgba, n);
  else
    Loop<BaselineSums>::run(rgba, n);
}

template <class Sums>
struct GrayLoop {
  static void run(unsigned char* rgba, size_t n) {
    eachPixel(rgba, n, [](Pixels4 v) { return (v & kAlpha) | Sums::grayOfSum(Sums::sumRGB(v)); });
  }
};

template <class Sums>
struct TwoLevelLoop {
  static void run(unsigned char* rgba, size_t n) {
    eachPixel(rgba, n, [](Pixels4 v) { return (v & kAlpha) | above(Sums::sumRGB(v), 386); });
  }
};

// The mean (sum / 3) is above 170 exactly when the sum is above 512, above 85 exactly
// when the sum is above 257; 128 in R, G and B is a subset of 255's bits.
template <class Sums>
struct ThreeLevelLoop {
  static void run(unsigned char* rgba, size_t n) {
    eachPixel(rgba, n, [](Pixels4 v) {
      const Pixels4 sum = Sums::sumRGB(v);
      return (v & kAlpha) | above(sum, 512) | (above(sum, 257) & 0x808080u);
    });
  }
};

// Gray, yellow and the two thresholds on every one of the n pixels at rgba.
void grayPixels(unsigned char* rgba, size_t n) {
#if defined(WIDE_PIXEL_LOOPS)
  if (wideLoops()) return eachPixelWide(rgba, n, GrayWide{});
#endif
  withSums<GrayLoop>(rgba, n);
}

void yellowPixels(unsigned char* rgba, size_t n) {
#if defined(WIDE_PIXEL_LOOPS)
  if (wideLoops()) return eachPixelWide(rgba, n, YellowWide{});
#endif
  eachPixel(rgba, n, [](Pixels4 v) {
    const Pixels4 m = (red(v) + green(v)) >> 1;
    return (v & kAlpha) | m | (m << 8);
  });
}

void twoLevelPixels(unsigned char* rgba, size_t n) {
#if defined(WIDE_PIXEL_LOOPS)
  if (wideLoops()) return eachPixelWide(rgba, n, TwoLevelsWide{});
#endif
  withSums<TwoLevelLoop>(rgba, n);
}

void threeLevelPixels(unsigned char* rgba, size_t n) {
#if defined(WIDE_PIXEL_LOOPS)
  if (wideLoops()) return eachPixelWide(rgba, n, ThreeLevelsWide{});
#endif
  withSums<ThreeLevelLoop>(rgba, n);
}

// The n pixels at src copied to dst (not overlapping) with alpha 255.
void withAlphaSet(unsigned char* dst, const unsigned char* src, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) store4(dst + i * kBytes, load4(src + i * kBytes) | kAlpha);
  for (; i < n; i++) {
    std::memcpy(dst + i * kBytes, src + i * kBytes, 3);
    dst[i * kBytes + 3] = 0xFF;
  }
}

void ensureSize(std::vector<unsigned char>& scratch, size_t bytes) {
  if (scratch.size() < bytes) scratch.resize(bytes);
}

// The four pixels in the other order (clang, which builds the fuzz targets, names the
// shuffle otherwise).
Pixels4 reversed(Pixels4 pixels) {
#if defined(__clang__)
  return __builtin_shufflevector(pixels, pixels, 3, 2, 1, 0);
#else
  return __builtin_shuffle(pixels, Pixels4{3, 2, 1, 0});
#endif
}

// Pixel dst0 + k of the row takes R, G and B of pixel srcLast - k, for k < count; the
// two ranges do not overlap. Alpha stays.
void mirrorColumns(unsigned char* row, int dst0, int srcLast, int count) {
  int k = 0;
#if defined(WIDE_PIXEL_LOOPS)
  if (wideLoops()) k = mirrorColumnsWide(row, dst0, srcLast, count);
#endif
  for (; k + 4 <= count; k += 4) {
    const Pixels4 src = reversed(load4(row + (srcLast - k - 3) * kBytes));
    unsigned char* dst = row + (dst0 + k) * kBytes;
    store4(dst, (load4(dst) & kAlpha) | (src & kColour));
  }
  for (; k < count; k++) std::memcpy(row + (dst0 + k) * kBytes, row + (srcLast - k) * kBytes, 3);
}

// The size bytes at p rotated right by `by` (less than size): the last `by` bytes come
// first. spare holds the smaller of the two parts, at most size / 2 bytes.
void rotateRight(unsigned char* p, size_t size, size_t by, unsigned char* spare) {
  if (by == 0) return;
  const size_t kept = size - by;
  if (by <= kept) {
    std::memcpy(spare, p + kept, by);
    std::memmove(p + by, p, kept);
    std::memcpy(p, spare, by);
  } else {
    std::memcpy(spare, p, kept);
    std::memmove(p, p + kept, by);
    std::memcpy(p + by, spare, kept);
  }
}

// r(n): the next draw of rand() reduced modulo n.
int draw(int n) { return std::rand() % n; }

void bandShift(unsigned char* rgba, int width, int height, std::vector<unsigned char>& scratch) {
  const size_t rowBytes = static_cast<size_t>(width) * kBytes;
  ensureSize(scratch, rowBytes);
  int shift = 8 * draw(5);
  const int bandsEnd = height / 8 * 8;
  for (int top = 0; top < bandsEnd; top += 8) {
    shift = std::clamp(draw(100) > 50 ? shift + 8 : shift - 8, 0, 40);
    const size_t kept = static_cast<size_t>(width - shift) * kBytes;
    const size_t wrapped = static_cast<size_t>(shift) * kBytes;
    for (int y = top; y < top + 8; y++) {
      // The rotated row with its alpha set is built in scratch (the row stays in the
      // first-level cache), then copied back: two passes over the row.
      unsigned char* row = rgba + y * rowBytes;
      withAlphaSet(scratch.data() + wrapped, row, width - shift);
      withAlphaSet(scratch.data(), row + kept, shift);
      std::memcpy(row, scratch.data(), rowBytes);
    }
  }
}

void blockSmear(unsigned char* rgba, int width, int height, std::vector<unsigned char>& scratch) {
  const size_t n = pixelCount(width, height);
  ensureSize(scratch, n * kBytes);
  std::memcpy(scratch.data(), rgba, n * kBytes);
  for (int block = 0; block < 200; block++) {
    const int bx = 8 * draw(width / 8);
    const int by = 8 * draw(height / 8);
    const int k = draw(20);
    size_t p = static_cast<size_t>(by) * width + bx;
    const size_t run = 8 * static_cast<size_t>(k + 2);
    for (int row = 0; row < 8; row++) {
      if (p + run >= n) break;
      for (int j = 0; j <= k + 1; j++) std::memcpy(rgba + (p + 8 * j) * kBytes, scratch.data() + p * kBytes, 8 * kBytes);
      p += width;
    }
  }
}

void grayBands(unsigned char* rgba, int width, int height) {
  const size_t n = pixelCount(width, height);
  const size_t columns = 8 * static_cast<size_t>(width / 8);
  for (int band = 0; band < 20; band++) {
    const int by = 8 * draw(height / 8);
    for (int y = by; y < by + 8; y++) {
      if (static_cast<size_t>(y) * width + columns >= n) break;
      eachPixel(rgba + static_cast<size_t>(y) * width * kBytes, columns, [](Pixels4 v) { return gray(v, red(v)); });
    }
  }
}

}  // namespace

PixelLoops usePixelLoops(PixelLoops form) {
  // The forms go from the slowest to the fastest.
  loopsInUse = std::min(form, fastestLoops());
  return loopsInUse;
}

void invertFrame(unsigned char* rgba, int width, int height) {
  eachPixel(rgba, pixelCount(width, height), [](Pixels4 v) { return v ^ kColour; });
}

void colorizeFrame(unsigned char* rgba, int width, int height, int preset) {
  const size_t n = pixelCount(width, height);
  switch (preset) {
    case COLORIZE_GRAY: grayPixels(rgba, n); break;
    case COLORIZE_RED: eachPixel(rgba, n, [](Pixels4 v) { return v & 0xFF0000FFu; }); break;
    case COLORIZE_GREEN: eachPixel(rgba, n, [](Pixels4 v) { return v & 0xFF00FF00u; }); break;
    case COLORIZE_YELLOW: yellowPixels(rgba, n); break;
    default: break;
  }
}

void thresholdFrame(unsigned char* rgba, int width, int height, int preset) {
  const size_t n = pixelCount(width, height);
  switch (preset) {
    case THRESHOLD_TWO_LEVELS: twoLevelPixels(rgba, n); break;
    case THRESHOLD_THREE_LEVELS: threeLevelPixels(rgba, n); break;
    default: break;
  }
}

void mirrorFrame(unsigned char* rgba, int width, int height, int preset) {
  if (pixelCount(width, height) == 0) return;
  const size_t rowBytes = static_cast<size_t>(width) * kBytes;
  const int halfWidth = width / 2, halfHeight = height / 2;
  switch (preset) {
    case MIRROR_BOTTOM_UP:
      for (int i = 0; i < halfHeight; i++) std::memcpy(rgba + i * rowBytes, rgba + (height - 1 - i) * rowBytes, rowBytes);
      break;
    case MIRROR_TOP_DOWN:
      // The middle row of an odd height would be copied onto itself: left alone.
      for (int j = height - halfHeight; j < height; j++)
        std::memcpy(rgba + j * rowBytes, rgba + (height - 1 - j) * rowBytes, rowBytes);
      break;
    case MIRROR_LEFT_RIGHT:
      for (int y = 0; y < height; y++) mirrorColumns(rgba + y * rowBytes, halfWidth, halfWidth - 1, halfWidth);
      break;
    case MIRROR_RIGHT_LEFT:
      for (int y = 0; y < height; y++) mirrorColumns(rgba + y * rowBytes, 0, width - 1, halfWidth);
      break;
    default: break;
  }
}

void glitchFrame(unsigned char* rgba, int width, int height, int preset, std::vector<unsigned char>& scratch) {
  // The presets rotate by up to 40 pixels and pick among width / 8 and height / 8
  // places: smaller frames are left as they are.
  if (width < 40 || height < 8) return;
  switch (preset) {
    case GLITCH_BAND_SHIFT: bandShift(rgba, width, height, scratch); break;
    case GLITCH_BLOCK_SMEAR: blockSmear(rgba, width, height, scratch); break;
    case GLITCH_GRAY_BANDS: grayBands(rgba, width, height); break;
    default: break;
  }
}

void scrollFrame(unsigned char* rgba, int width, int height, int preset, int& offset,
                 std::vector<unsigned char>& scratch) {
  const size_t n = pixelCount(width, height);
  if (n == 0) return;
  int o = offset;
  switch (preset) {
    case SCROLL_UP:
      if (--o < 0) o = height - 1;
      if (o >= height) o = 0;
      break;
    case SCROLL_DOWN:
      if (++o >= height) o = 0;
      break;
    case SCROLL_RIGHT:
      if (++o >= width) o = 0;
      break;
    case SCROLL_LEFT:
      if (--o < 0) o = width - 1;
      if (o >= width) o = 0;
      break;
    default: return;
  }
  offset = o;

  // Rows (or each row's pixels) rotated in place, through a copy of the smaller part.
  const size_t rowBytes = static_cast<size_t>(width) * kBytes;
  if (preset == SCROLL_UP || preset == SCROLL_DOWN) {
    ensureSize(scratch, height / 2 * rowBytes);
    rotateRight(rgba, n * kBytes, o * rowBytes, scratch.data());
    return;
  }
  ensureSize(scratch, width / 2 * kBytes);
  for (int y = 0; y < height; y++) rotateRight(rgba + y * rowBytes, rowBytes, o * kBytes, scratch.data());
}
