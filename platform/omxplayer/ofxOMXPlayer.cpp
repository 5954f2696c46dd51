#include "ofxOMXPlayer.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include "ofAppRunner.h"
#include "ofUtils.h"
#include "ofxOMXClipDecoder.h"
#include "ofxOMXPixelBuffer.h"
#include "ofxOMXRgbaConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

using Clock = std::chrono::steady_clock;

struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// libswscale's vector code may store a few bytes past the last pixel for some formats;
// the staging buffer, which it writes, carries this much spare room.
constexpr size_t kConverterSlack = 64;
// Larger frames than this are refused (the program counts pixels in an int).
constexpr int kMaxSide = 8192;

}  // namespace

// Two locks, always taken in this order when both are needed:
// - decoderMutex guards the decoder: the decode thread holds it while it decodes one
//   frame, a restart while it rewinds and decodes the first frame again;
// - stateMutex guards what is on show (the staging frame, the converter) and the
//   playback state; updatePixels holds it only for its copy.
// The decode thread decodes the next frame ahead, sleeps until that frame is due, then
// converts it to RGBA into the staging buffer, once per frame.
struct ofxOMXPlayer::Impl {
  explicit Impl(const ofxOMXPlayerSettings& s) : settings(s) {}
  ~Impl() { stop(); }

  bool open(const std::string& path);
  void start() { thread = std::thread([this] { run(); }); }
  void stop();
  void run();
  bool decodeAhead(AVFrame* next, bool& loops);
  void restart();
  void setPaused(bool pause);
  bool isPaused() const;
  void copyFrame();
  void releaseUnreadPixels();

  const ofxOMXPlayerSettings settings;
  int width = 0;
  int height = 0;
  int totalFrames = 0;  // taken at opening: a reopening decoder must not change it under a reader
  size_t frameBytes = 0;
  Clock::duration period{};
  // The program's copy, and whether updatePixels wrote it since the last update step
  // (main thread only).
  ofxOMXPixelBuffer pixels;
  bool pixelsRefreshed = false;
  bool pixelsCommitted = false;

  std::mutex decoderMutex;
  ofxOMXClipDecoder decoder;
  FramePtr firstFrame;  // what setup and restarts decode the first frame into

  mutable std::mutex stateMutex;
  std::condition_variable wake;
  ofxOMXRgbaConverter converter;
  ofxOMXPixelBuffer staging;  // the frame on show, RGBA
  bool paused = false;
  bool stopping = false;
  bool ended = false;      // the stream gave no further frame (looping off, or broken)
  uint64_t epoch = 0;      // counts restarts; written holding both locks, read holding either
  Clock::time_point due;   // when the frame decoded ahead goes on show
  std::atomic<int> frameIndex{0};
  std::atomic<bool> restartPending{false};
  std::thread thread;
};

bool ofxOMXPlayer::Impl::open(const std::string& path) {
  firstFrame.reset(av_frame_alloc());
  if (!firstFrame || !decoder.open(path) || !decoder.decodeNext(firstFrame.get())) return false;
  width = firstFrame->width;
  height = firstFrame->height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  totalFrames = decoder.totalFrames();
  frameBytes = static_cast<size_t>(width) * height * 4;
  if (!staging.allocate(frameBytes + kConverterSlack) || !pixels.allocate(frameBytes)) return false;
  if (!converter.convert(firstFrame.get(), staging.data(), width, height)) return false;
  av_frame_unref(firstFrame.get());
  period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / decoder.frameRate()));
  due = Clock::now() + period;
  return true;
}

void ofxOMXPlayer::Impl::stop() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    stopping = true;
  }
  wake.notify_all();
  thread.join();
}

// Decodes the frame after the one on show; at the end of the stream, with looping on,
// rewinds and decodes the first frame instead (loops is then set). Holds decoderMutex.
bool ofxOMXPlayer::Impl::decodeAhead(AVFrame* next, bool& loops) {
  loops = false;
  if (decoder.decodeNext(next)) return true;
  if (!settings.loopingEnabled) return false;
  loops = true;
  return decoder.rewind() && decoder.decodeNext(next);
}

void ofxOMXPlayer::Impl::run() {
  FramePtr next(av_frame_alloc());
  if (!next) return;
  bool haveNext = false;
  bool nextLoops = false;
  uint64_t nextEpoch = 0;
  std::unique_lock<std::mutex> state(stateMutex);
  for (;;) {
    wake.wait(state, [&] { return stopping || (!paused && !ended); });
    if (stopping) return;

    if (!haveNext || nextEpoch != epoch) {
      state.unlock();
      bool decoded, loops;
      uint64_t decodedEpoch;
      {
        std::lock_guard<std::mutex> decoding(decoderMutex);
        decodedEpoch = epoch;
        decoded = decodeAhead(next.get(), loops);
      }
      state.lock();
      haveNext = false;
      if (decodedEpoch != epoch) continue;  // a restart came in between: decode again from its frame
      if (!decoded) {
        ended = true;  // hold the last frame until a restart
        continue;
      }
      haveNext = true;
      nextEpoch = decodedEpoch;
      nextLoops = loops;
      continue;  // look at the state again before waiting for the frame's time
    }

    if (wake.wait_until(state, due, [&] { return stopping || paused || epoch != nextEpoch; })) continue;
    if (converter.convert(next.get(), staging.data(), width, height))
      frameIndex = nextLoops ? 0 : frameIndex.load() + 1;
    haveNext = false;
    // Late frames are shown as soon as they are decoded, without a burst to catch up.
    due = std::max(due + period, Clock::now());
  }
}

void ofxOMXPlayer::Impl::restart() {
  std::lock_guard<std::mutex> decoding(decoderMutex);
  const bool decoded = decoder.rewind() && decoder.decodeNext(firstFrame.get());
  std::lock_guard<std::mutex> lock(stateMutex);
  ++epoch;
  if (decoded && converter.convert(firstFrame.get(), staging.data(), width, height)) {
    frameIndex = 0;
    ended = false;
  } else {
    ended = true;
  }
  av_frame_unref(firstFrame.get());
  paused = false;
  due = Clock::now() + period;
  wake.notify_all();
}

void ofxOMXPlayer::Impl::setPaused(bool pause) {
  std::lock_guard<std::mutex> lock(stateMutex);
  if (paused && !pause) due = Clock::now() + period;
  paused = pause;
  wake.notify_all();
}

bool ofxOMXPlayer::Impl::isPaused() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return paused;
}

void ofxOMXPlayer::Impl::copyFrame() {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    std::memcpy(pixels.data(), staging.data(), frameBytes);
  }
  pixelsRefreshed = true;
  pixelsCommitted = true;
}

// A mix keeps every clip open but reads only the one or two on its layers: the buffer of
// a clip nobody read during the last frame goes back to the system until the next
// updatePixels fills it again. The frame itself stays in the staging buffer.
void ofxOMXPlayer::Impl::releaseUnreadPixels() {
  if (pixelsCommitted && !pixelsRefreshed) {
    pixels.release();
    pixelsCommitted = false;
  }
  pixelsRefreshed = false;
}

ofxOMXPlayer::ofxOMXPlayer() = default;

ofxOMXPlayer::~ofxOMXPlayer() { close(); }

bool ofxOMXPlayer::setup(ofxOMXPlayerSettings settings) {
  close();
  auto impl = std::make_unique<Impl>(settings);
  if (!impl->open(ofToDataPath(settings.videoPath))) return false;
  try {
    impl->start();
  } catch (const std::system_error&) {
    return false;  // the system would not give the clip a thread
  }
  impl_ = std::move(impl);
  ofAddUpdateHook(this, [this] { update(); });
  return true;
}

int ofxOMXPlayer::getWidth() const { return impl_ ? impl_->width : 0; }
int ofxOMXPlayer::getHeight() const { return impl_ ? impl_->height : 0; }

void ofxOMXPlayer::setPaused(bool paused) {
  if (impl_) impl_->setPaused(paused);
}

bool ofxOMXPlayer::isPaused() const { return impl_ ? impl_->isPaused() : true; }

int ofxOMXPlayer::getCurrentFrame() const { return impl_ ? impl_->frameIndex.load() : 0; }
int ofxOMXPlayer::getTotalNumFrames() const { return impl_ ? impl_->totalFrames : 0; }

void ofxOMXPlayer::restartMovie() {
  if (impl_) impl_->restartPending = true;
}

void ofxOMXPlayer::update() {
  if (!impl_) return;
  if (impl_->restartPending.exchange(false)) impl_->restart();
  impl_->releaseUnreadPixels();
}

void ofxOMXPlayer::updatePixels() {
  if (impl_) impl_->copyFrame();
}

unsigned char* ofxOMXPlayer::getPixels() { return impl_ ? impl_->pixels.data() : nullptr; }

void ofxOMXPlayer::close() {
  if (!impl_) return;
  ofRemoveUpdateHook(this);
  impl_.reset();
}
