/*
 * Decodes XWD files written by xwd into a vector of 0xRRGGBB pixels. The 25-word big-endian header
 * is read and validated, and the pixel data is found past the header and the colormap records.
 * Each pixel's bytes are assembled in the file's byte order and split through the channel masks,
 * scaled to 8 bits. take() runs xwd as a child process and then decodes the file it wrote.
 */
#include "screenshot.h"
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "process.h"

namespace {

// Field indices of the XWD header: 25 big-endian 32-bit words, then the window name.
enum XwdField {
  kHeaderSize = 0,
  kFileVersion = 1,
  kPixmapFormat = 2,
  kPixmapWidth = 4,
  kPixmapHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColormapEntries = 19,  // "ncolors": the XWDColor records that follow the header
  kFieldCount = 25,
};
constexpr uint32_t kXwdVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kMsbFirst = 1;
constexpr size_t kColorRecordSize = 12;

// The caller must ensure that at + 4 does not exceed the size. fromXwd checks the header length
// before any call.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; i++) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// A channel mask turned into the shift and width that extract it as 8 bits.
struct Channel {
  int shift = 0;
  int bits = 0;
  // Finds the lowest run of set bits. For example, mask 0xF800 gives shift 11 and bits 5.
  explicit Channel(uint32_t mask) {
    if (!mask) throw std::runtime_error("XWD: empty channel mask");
    while (!(mask & 1)) {
      mask >>= 1;
      shift++;
    }
    while (mask & 1) {
      mask >>= 1;
      bits++;
    }
  }
  uint32_t extract(uint32_t pixel) const {
    // For 32 bits, 0 - 1 wraps to 0xFFFFFFFF, which avoids the undefined shift by 32.
    uint32_t v = (pixel >> shift) & ((bits >= 32 ? 0 : (1u << bits)) - 1);
    // Wider channels keep their top 8 bits, so a 10-bit value of 1023 becomes 1023 >> 2 = 255.
    if (bits > 8) return v >> (bits - 8);
    // Narrower channels are scaled to the full range: a 5-bit 31 gives 255, and 16 gives 16 * 255
    // / 31 = 131.
    if (bits < 8) return v * 255 / ((1u << bits) - 1);
    return v;
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

Screenshot Screenshot::take(const std::string& display, const std::string& file) {
  ProcessOptions options;
  options.argv = {"xwd", "-root", "-silent", "-display", display, "-out", file};
  ChildProcess xwd(options);
  // waitExit also waits for the output to be read, so err() is complete in the message below.
  const auto status = xwd.waitExit(std::chrono::seconds(20));
  if (!status || !status->exitedWith(0))
    throw std::runtime_error("xwd failed (" + (status ? status->describe() : "timed out") +
                             "): " + xwd.err());
  return fromXwd(readFile(file));
}

Screenshot Screenshot::fromXwd(const std::string& bytes) {
  if (bytes.size() < kFieldCount * 4) throw std::runtime_error("XWD: short header");
  uint32_t h[kFieldCount];
  for (size_t i = 0; i < kFieldCount; i++) h[i] = bigEndian32(bytes, i * 4);
  if (h[kFileVersion] != kXwdVersion) throw std::runtime_error("XWD: unknown version");
  if (h[kPixmapFormat] != kZPixmap) throw std::runtime_error("XWD: not a ZPixmap");
  const uint32_t bpp = h[kBitsPerPixel];
  // Only whole-byte pixels of 8, 16, 24 or 32 bits pass.
  if (bpp % 8 || bpp < 8 || bpp > 32) throw std::runtime_error("XWD: unsupported pixel size");
  const uint64_t width = h[kPixmapWidth], height = h[kPixmapHeight];
  const uint64_t line = h[kBytesPerLine];
  const size_t pixelBytes = bpp / 8;
  // Each dimension is capped at 65536, and a line must hold at least one full row of pixels.
  if (!width || !height || width > 1 << 16 || height > 1 << 16 || line < width * pixelBytes)
    throw std::runtime_error("XWD: bad image size");
  // Data starts after the header and 12 bytes per colormap entry; for example, a 100-byte header
  // with 256 entries gives 3172. The 64-bit arithmetic cannot wrap here.
  const uint64_t data =
      uint64_t(h[kHeaderSize]) + uint64_t(h[kColormapEntries]) * kColorRecordSize;
  // A header size below the 100 bytes of fields would make the data overlap them.
  if (h[kHeaderSize] < kFieldCount * 4 || data + line * height > bytes.size())
    throw std::runtime_error("XWD: truncated image");
  const Channel red(h[kRedMask]), green(h[kGreenMask]), blue(h[kBlueMask]);
  const bool msbFirst = h[kByteOrder] == kMsbFirst;

  Screenshot shot;
  shot.width_ = static_cast<int>(width);
  shot.height_ = static_cast<int>(height);
  shot.pixels_.resize(width * height);
  for (uint64_t y = 0; y < height; y++) {
    for (uint64_t x = 0; x < width; x++) {
      const size_t at = data + y * line + x * pixelBytes;
      uint32_t pixel = 0;
      for (size_t i = 0; i < pixelBytes; i++) {
        const uint32_t byte = static_cast<uint8_t>(bytes[at + i]);
        // With three bytes, MSB-first order shifts byte 0 by 16, while LSB-first order leaves it
        // at 0.
        pixel |= msbFirst ? byte << (8 * (pixelBytes - 1 - i)) : byte << (8 * i);
      }
      shot.pixels_[y * width + x] =
          red.extract(pixel) << 16 | green.extract(pixel) << 8 | blue.extract(pixel);
    }
  }
  return shot;
}

uint32_t Screenshot::rgb(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") outside the screenshot");
  // Computes the row offset in size_t, so y * width cannot overflow int.
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

std::string hexColor(uint32_t rgb) {
  char text[16];
  // Pads to six hex digits, so 0xFF prints as "0x0000FF".
  std::snprintf(text, sizeof text, "0x%06X", rgb);
  return text;
}
