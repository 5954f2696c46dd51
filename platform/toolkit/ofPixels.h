/*
 * Owns width × height × channels bytes in a vector, with the dimensions kept beside it.
 */
#pragma once
// A block of 8-bit pixels, rows top first, no padding.
#include <cstddef>
#include <vector>

class ofPixels {
public:
  void allocate(int width, int height, int channels) {
    w_ = width; h_ = height; c_ = channels;
    // Zero-filled; 640 × 480 × 4 gives 1228800 bytes. A zero dimension leaves isAllocated false.
    data_.assign(static_cast<size_t>(width) * height * channels, 0);
  }
  // shrink_to_fit gives back the memory, not just the size.
  void clear() { data_.clear(); data_.shrink_to_fit(); w_ = h_ = c_ = 0; }
  unsigned char* getData() { return data_.data(); }
  const unsigned char* getData() const { return data_.data(); }
  int getWidth() const { return w_; }
  int getHeight() const { return h_; }
  int getNumChannels() const { return c_; }
  size_t size() const { return data_.size(); }
  bool isAllocated() const { return !data_.empty(); }

private:
  std::vector<unsigned char> data_;
  int w_ = 0, h_ = 0, c_ = 0;
};
