#include "ofxOMXPixelBuffer.h"
#include <sys/mman.h>
#include <unistd.h>

ofxOMXPixelBuffer::~ofxOMXPixelBuffer() {
  if (data_) munmap(data_, mapped_);
}

bool ofxOMXPixelBuffer::allocate(size_t bytes) {
  if (data_) munmap(data_, mapped_);
  data_ = nullptr;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mapped_ = (bytes + page - 1) / page * page;
  void* block = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  data_ = static_cast<unsigned char*>(block);
  return true;
}

void ofxOMXPixelBuffer::release() {
  if (data_) madvise(data_, mapped_, MADV_DONTNEED);
}

void ofxOMXPixelBuffer::commit() {
  // Older kernels lack the advice; their first writer takes the faults, as before.
  if (data_) madvise(data_, mapped_, MADV_POPULATE_WRITE);
}
