/*
 * Points the openFrameworks data root at a fresh temporary folder for the object's lifetime and
 * restores the previous root on destruction. It also writes test input files: a solid-colour
 * 24-bit BMP, and UTF-16 text with a byte-order mark.
 */
#include "test_data.h"
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>
#include "ofUtf8.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

// The previous root is captured in the initializer, before the constructor body changes it.
TestDataFolder::TestDataFolder() : previousRoot_(ofGetDataPathRoot()) {
  fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", fs::path(dir_.path()) / "ui");
  ofSetDataPathRoot(dir_.path());
}

TestDataFolder::~TestDataFolder() { ofSetDataPathRoot(previousRoot_); }

void writeSolidBmp(const std::string& path, int width, int height, unsigned color) {
  // Rows are padded to a multiple of 4 bytes. Width 5 needs 15 bytes, padded to 16.
  const int rowBytes = (width * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * height;
  // 54 bytes hold the 14-byte file header and the 40-byte info header. The zero fill covers the
  // unset header fields and the row padding.
  std::vector<uint8_t> file(54 + dataSize, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height stores rows bottom-up; with a single colour the order makes no difference.
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;   // planes
  file[28] = 24;  // bits per pixel
  put32(34, dataSize);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t* p = &file[54 + static_cast<size_t>(y) * rowBytes + x * 3];
      // BMP pixels are stored blue, green, red.
      p[0] = color & 0xFF;
      p[1] = (color >> 8) & 0xFF;
      p[2] = (color >> 16) & 0xFF;
    }
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

std::string utf16WithByteOrderMark(const std::string& utf8, bool bigEndian) {
  std::string out;
  auto unit = [&](uint32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  unit(0xFEFF);
  for (size_t at = 0; at < utf8.size();) {
    const uint32_t c = ofUTF8Next(utf8, at);
    if (c < 0x10000) {
      unit(c);
    } else {
      // Characters above U+FFFF become a surrogate pair. For U+1F600, c - 0x10000 = 0xF600 gives
      // D83D, then DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}
