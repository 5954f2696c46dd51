#include "ofxMidiSysex.h"

namespace {

constexpr unsigned char kSysexStart = 0xF0, kSysexEnd = 0xF7, kFirstRealTime = 0xF8;

bool isStatus(unsigned char byte) { return byte >= 0x80; }

}  // namespace

void ofxMidiSysex::split(const std::vector<unsigned char>& bytes, std::vector<std::vector<unsigned char>>& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!open_) {
      if (bytes[i] != kSysexStart) {
        // A message of another kind runs to the next sysex start, as the system framed it.
        std::size_t end = i + 1;
        while (end < bytes.size() && bytes[end] != kSysexStart) ++end;
        out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
        continue;
      }
      open_ = true;
      tooLong_ = false;
      sysex_.clear();
    }
    const unsigned char byte = bytes[i];
    if (byte >= kFirstRealTime) {
      out.push_back({byte});
      ++i;
      continue;
    }
    if (isStatus(byte) && byte != kSysexEnd && !(byte == kSysexStart && sysex_.empty())) {
      open_ = false;  // ended without 0xF7: dropped, and this byte starts the next message
      continue;
    }
    if (!tooLong_) {
      if (sysex_.size() < kMaxSysexBytes) {
        sysex_.push_back(byte);
      } else {
        tooLong_ = true;
        sysex_.clear();
        sysex_.shrink_to_fit();
      }
    }
    ++i;
    if (byte == kSysexEnd) {
      open_ = false;
      if (!tooLong_) out.push_back(sysex_);
    }
  }
}
