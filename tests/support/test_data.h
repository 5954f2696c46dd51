#pragma once
// A temporary data folder for a test: ui/ links to the repository's interface files,
// everything else (userdata/, videos/) starts empty. The toolkit resolves data paths
// there while the object lives.
#include <string>
#include "temp_dir.h"

class TestDataFolder {
public:
  TestDataFolder();
  ~TestDataFolder();
  const std::string& path() const { return dir_.path(); }
  const TempDir& dir() const { return dir_; }

private:
  TempDir dir_;
  std::string previousRoot_;
};

// Writes an uncompressed 24-bit BMP of a single colour (0xRRGGBB), for images a test needs.
void writeSolidBmp(const std::string& path, int width, int height, unsigned color);

// The UTF-8 text in UTF-16, little- or big-endian, after its byte-order mark, as a text
// editor saves "Unicode".
std::string utf16WithByteOrderMark(const std::string& utf8, bool bigEndian);
