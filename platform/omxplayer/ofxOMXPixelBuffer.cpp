#include "ofxOMXPixelBuffer.h"
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>

ofxOMXPixelBuffer::~ofxOMXPixelBuffer() {
  if (data_) munmap(data_, mapped_);
}

namespace {
constexpr size_t kHugePage = 2u << 20;
}  // namespace

bool ofxOMXPixelBuffer::allocate(size_t bytes, bool hugePages) {
  if (data_) munmap(data_, mapped_);
  data_ = nullptr;
  // Whole huge pages: a tail of small pages would take as many faults as it has pages.
  const size_t unit = hugePages ? kHugePage : static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mapped_ = (bytes + unit - 1) / unit * unit;
  // Mapped with room to spare so that the block can start on a huge page's boundary.
  const size_t reserved = mapped_ + kHugePage;
  void* block = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(block, aligned - start);
  const uintptr_t end = aligned + mapped_;
  if (start + reserved > end) munmap(reinterpret_cast<void*>(end), start + reserved - end);
  data_ = reinterpret_cast<unsigned char*>(aligned);
  if (hugePages) madvise(data_, mapped_, MADV_HUGEPAGE);  // a hint: without it the block works the same
  return true;
}

void ofxOMXPixelBuffer::release() {
  if (data_) madvise(data_, mapped_, MADV_DONTNEED);
}

void ofxOMXPixelBuffer::commit() {
  // Older kernels lack the advice; their first writer takes the faults, as before.
  if (data_) madvise(data_, mapped_, MADV_POPULATE_WRITE);
}
