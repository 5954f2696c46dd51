#pragma once
// A block of pixel memory mapped straight from the system rather than the heap: it reads
// as zero (black) from the start, its pages are committed only once written, and they
// can be given back without moving or freeing the block. Frame buffers are large and
// there may be fifty players open, most of them paused and never read.
#include <cstddef>

class ofxOMXPixelBuffer {
public:
  ofxOMXPixelBuffer() = default;
  ~ofxOMXPixelBuffer();
  ofxOMXPixelBuffer(const ofxOMXPixelBuffer&) = delete;
  ofxOMXPixelBuffer& operator=(const ofxOMXPixelBuffer&) = delete;

  // A zeroed block of at least bytes bytes; false when the system refuses it. In huge
  // pages where the system has them when asked: a 720p frame is then two page faults
  // instead of nine hundred, which matters where each fault is costly (in a virtual
  // machine a first touch can cost tens of microseconds a page), at the price of the
  // block's last huge page committed whole.
  bool allocate(size_t bytes, bool hugePages = false);
  unsigned char* data() const { return data_; }
  // Gives the pages back to the system: the block stays valid and reads as zero until
  // written again.
  void release();
  // Commits every page ahead of use without changing what the block holds, so that the
  // next writer pays no page faults. Safe while another thread reads or writes the block.
  void commit();

private:
  unsigned char* data_ = nullptr;
  size_t mapped_ = 0;
};
