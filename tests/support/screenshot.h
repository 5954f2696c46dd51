#pragma once
// A screenshot of an X display: the root window taken with xwd and decoded from
// the XWD file (ZPixmap, true colour, any byte order and channel masks).
#include <cstdint>
#include <string>
#include <vector>

class Screenshot {
public:
  // Runs `xwd -root -silent` on `display`, writing the XWD file to `file`, and
  // decodes it. Throws std::runtime_error when xwd fails or the file is not readable.
  static Screenshot take(const std::string& display, const std::string& file);
  // Decodes the bytes of an XWD file; throws std::runtime_error for a malformed
  // file or one that is not a true-colour ZPixmap.
  static Screenshot fromXwd(const std::string& bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at (x, y) as 0xRRGGBB; throws std::out_of_range outside the image.
  uint32_t rgb(int x, int y) const;

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

// "0xRRGGBB", for failure messages.
std::string hexColor(uint32_t rgb);
