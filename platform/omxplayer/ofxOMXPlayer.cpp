#include "ofxOMXPlayer.h"
#include <malloc.h>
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
// the buffers it writes carry this much spare room.
constexpr size_t kConverterSlack = 64;
// Decoding ahead for the next loop stops this long before the first frame is due, so
// that converting it still comes in time.
constexpr std::chrono::milliseconds kPrerollMargin{3};
// Priming looks between packets this often whether the clip is being closed.
constexpr std::chrono::milliseconds kPrimingSlice{2};
// A clip primes only once it has stayed paused and unread this long: the clips a mix
// plays at once (asked for in the frame that opens them) go straight to their decoding.
constexpr std::chrono::milliseconds kPrimingDelay{100};
// A clip that was played gives its decoder back once it has stayed paused this long: a
// clip switched off a layer and back at once keeps it.
constexpr std::chrono::milliseconds kRetireDelay{250};
// Larger frames than this are refused (the program counts pixels in an int).
constexpr int kMaxSide = 8192;

// One clip primes at a time, process-wide: a mix opens up to fifty clips at once, and
// fifty first decodes side by side would hold up the clips it plays. Never destroyed, so
// that a player closed during the program's exit still finds it.
class PrimingGate {
public:
  static PrimingGate& get() {
    static PrimingGate* const gate = new PrimingGate;
    return *gate;
  }
  // Waits for the gate, and first for kPrimingDelay; false, without it, once skip is set
  // through skipPriming.
  bool enter(const std::atomic<bool>& skip) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (free_.wait_for(lock, kPrimingDelay, [&] { return bool(skip); })) return false;
    free_.wait(lock, [&] { return !busy_ || skip; });
    if (skip) return false;
    busy_ = true;
    return true;
  }
  void leave() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
    }
    free_.notify_all();
  }
  void skipPriming(std::atomic<bool>& skip) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (skip) return;
      skip = true;
    }
    free_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable free_;
  bool busy_ = false;
};

Clock::duration toDuration(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// Two locks, always taken in this order when both are needed:
// - workMutex guards the decoding side: the decoder, the converter, the kept first frame
//   and the spare RGBA buffer, which conversions write. The decode thread holds it while
//   it decodes or converts one frame, a restart while it puts the first frame on show.
// - stateMutex guards what is on show (which RGBA buffer) and the playback state;
//   updatePixels holds it only for its copy, and a finished conversion only to swap the
//   spare buffer in.
// The decode thread decodes the next frame ahead, sleeps until that frame is due, then
// converts it to RGBA into the spare buffer and swaps it in, once per frame. Each frame
// stays on show for its own duration (the gap to the next frame's timestamp). The first
// frame is kept decoded: at the end of the clip it is the next frame at once while the
// decoder seeks back, so the loop shows no seam, and a restart needs no decoding.
// A clip opened paused has its thread prime it: the first frame decoded into memory of
// its own, then the decoder closed again, so that a restart of a clip never played shows
// that frame at once and the thread reopens the decoder to go on from the second.
struct ofxOMXPlayer::Impl {
  explicit Impl(const ofxOMXPlayerSettings& s) : settings(s) {}
  ~Impl() { stop(); }

  bool open(const std::string& path);
  void start() { thread = std::thread([this] { run(); }); }
  void stop();
  void run();
  void prime();
  bool keepFirstFrame();
  bool retire();
  bool catchUp(AVFrame* scratch);
  bool begin();
  bool beginLocked();
  bool decodeAhead(AVFrame* next, bool& loops);
  double intervalTo(const AVFrame* next, bool loops) const;
  void showSpare(const AVFrame* frame, bool first);
  void housekeeping(bool sleeping);
  void restart();
  void setPaused(bool pause);
  bool isPaused() const;
  void wantBuffersReady();
  void copyFrame();
  void releaseUnreadPixels();

  const ofxOMXPlayerSettings settings;
  int width = 0;   // as shown
  int height = 0;
  int totalFrames = 0;  // taken at opening: a reopening decoder must not change it under a reader
  size_t frameBytes = 0;
  double nominalPeriod = 0.04;  // seconds, for frames whose timestamps say nothing
  // The program's copy, and whether updatePixels wrote it since the last update step
  // (main thread only); whether its pages went back to the system (any thread).
  ofxOMXPixelBuffer pixels;
  bool pixelsRefreshed = false;
  std::atomic<bool> pixelsReleased{true};

  std::mutex workMutex;
  ofxOMXClipDecoder decoder;
  ofxOMXRgbaConverter converter;
  FramePtr loopStart;        // the clip's first frame, decoded
  bool haveLoopStart = false;
  bool skipFirst = false;    // the decoder went back to the start that loopStart already shows
  double shownSeconds = -1;  // timestamp and own duration of the frame on show
  double shownDuration = 0;
  double lastInterval = 0;
  bool begun = false;        // the decoder is open and the first frame was decoded
  std::atomic<bool> noPriming{false};  // the clip is wanted or closing: begin does it all
  std::atomic<bool> closing{false};
  // loopStart holds the first frame and the decoder is closed (primed, or retired after
  // playing): a restart shows that frame at once and the thread then reopens the decoder.
  std::atomic<bool> primed{false};
  bool decoderMoved = false;  // priming or retiring read the container: begin rewinds it first
  int catchUpFrames = 0;      // frames a retired clip, played on, decodes again and drops
  std::atomic<bool> spareReleased{false};
  std::atomic<bool> spareHoldsFirst{false};  // the spare holds loopStart converted, for a restart

  mutable std::mutex stateMutex;
  std::condition_variable wake;
  ofxOMXPixelBuffer rgba[2];
  int onShow = 0;          // rgba[onShow] is on show; written holding both locks
  bool hasFrame = false;   // the first frame was decoded
  bool paused = false;
  bool stopping = false;
  bool ended = false;      // the stream gave no further frame (looping off, or broken)
  bool readyWanted = false;
  uint64_t epoch = 0;      // counts restarts; written holding both locks, read holding either
  Clock::time_point shownAt;  // when the frame on show went (or was meant to go) on show
  Clock::time_point due;      // when the frame decoded ahead goes on show
  std::atomic<int> frameIndex{0};
  std::atomic<bool> restartPending{false};
  std::thread thread;
};

// The calling thread's share of opening: the container's header, and address space for
// the buffers (committed only when written).
bool ofxOMXPlayer::Impl::open(const std::string& path) {
  if (!decoder.openContainer(path)) return false;
  const bool quarter = decoder.rotation() == 90 || decoder.rotation() == 270;
  width = quarter ? decoder.height() : decoder.width();
  height = quarter ? decoder.width() : decoder.height();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  converter.setRotation(decoder.rotation());
  totalFrames = decoder.totalFrames();
  nominalPeriod = 1.0 / decoder.frameRate();
  frameBytes = static_cast<size_t>(width) * height * 4;
  // The program's copy is the buffer the main thread writes: huge pages keep its first
  // write after a release cheap. The decode thread's two take the faults on its side.
  if (!pixels.allocate(frameBytes, true) || !rgba[0].allocate(frameBytes + kConverterSlack) ||
      !rgba[1].allocate(frameBytes + kConverterSlack))
    return false;
  loopStart.reset(av_frame_alloc());
  return loopStart != nullptr;
}

void ofxOMXPlayer::Impl::stop() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    stopping = true;
  }
  closing = true;
  PrimingGate::get().skipPriming(noPriming);
  wake.notify_all();
  thread.join();
}

// How long the frame on show stays before next: the gap between their timestamps; at
// the loop, the last frame's own duration; the clip's rate where neither says.
double ofxOMXPlayer::Impl::intervalTo(const AVFrame* next, bool loops) const {
  if (loops) {
    if (shownDuration > 0) return shownDuration;
    return lastInterval > 0 ? lastInterval : nominalPeriod;
  }
  const double nextSeconds = decoder.secondsOf(next);
  if (shownSeconds >= 0 && nextSeconds > shownSeconds && nextSeconds - shownSeconds <= 10.0)
    return nextSeconds - shownSeconds;
  return nominalPeriod;
}

// Converts frame into the spare buffer and swaps it in. Holds workMutex.
void ofxOMXPlayer::Impl::showSpare(const AVFrame* frame, bool first) {
  const int spare = 1 - onShow;
  const bool converted = (first && spareHoldsFirst) || converter.convert(frame, rgba[spare].data(), width, height);
  spareHoldsFirst = false;
  spareReleased = false;
  shownSeconds = decoder.secondsOf(frame);
  shownDuration = decoder.durationOf(frame);
  std::lock_guard<std::mutex> lock(stateMutex);
  if (!converted) return;
  onShow = spare;
  hasFrame = true;
  frameIndex = first ? 0 : frameIndex.load() + 1;
}

// While the clip waits paused and unread, in turn with the other clips: its first frame
// kept, the decoder closed again.
void ofxOMXPlayer::Impl::prime() {
  PrimingGate& gate = PrimingGate::get();
  if (!gate.enter(noPriming)) return;
  {
    std::lock_guard<std::mutex> working(workMutex);
    if (!begun && !haveLoopStart) {  // neither played nor restarted meanwhile
      decoderMoved = true;
      haveLoopStart = decoder.openCodec() && keepFirstFrame();
      primed = haveLoopStart;
      decoder.closeCodec();  // where it failed, begin tries again from the start
    }
  }
  // The decoder's frames went back to this thread's heap, which keeps them unless told.
  malloc_trim(0);
  gate.leave();
}

// A played clip left paused gives its decoder's memory back (a 720p decoder holds several
// frames of its own), as a clip primed and never played holds none: a mix keeps fifty
// clips open and a performer plays many of them in turn. The kept first frame and the
// frame on show stay, so a restart shows the first at once, as for a primed clip, and the
// decoder opens again when the clip plays. False where there was nothing to give back.
bool ofxOMXPlayer::Impl::retire() {
  {
    std::lock_guard<std::mutex> working(workMutex);
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      if (!paused || ended || restartPending || !begun || !haveLoopStart) return false;
      catchUpFrames = frameIndex + 1;  // played on, it goes on from the frame after this one
    }
    decoder.closeCodec();
    begun = false;
    decoderMoved = true;
    primed = true;
  }
  malloc_trim(0);
  return true;
}

// A retired clip played on where it stopped: the decoder, open again, decodes the clip
// from its start up to the frame on show and drops those frames, a slice at a time, so
// that a restart meanwhile never waits long for the work lock (a restart ends the catching
// up). True while frames remain.
bool ofxOMXPlayer::Impl::catchUp(AVFrame* scratch) {
  std::lock_guard<std::mutex> working(workMutex);
  if (catchUpFrames == 0) return false;
  if (!begun) {
    if (!beginLocked()) {
      catchUpFrames = 0;  // the decode that follows finds the decoder closed and ends the clip
      return false;
    }
    skipFirst = false;  // the first frame is among those dropped here
  }
  const Clock::time_point deadline = Clock::now() + kPrimingSlice;
  while (catchUpFrames > 0) {
    const ofxOMXClipDecoder::Result decoded = decoder.decodeBefore(scratch, deadline);
    if (decoded == ofxOMXClipDecoder::kLater) return true;
    catchUpFrames = decoded == ofxOMXClipDecoder::kEnd ? 0 : catchUpFrames - 1;
  }
  av_frame_unref(scratch);
  return false;
}

// Holds workMutex. The decoded frame is copied out of the decoder's pool, which goes with
// the decoder. Gives up between two packets once the clip is closing.
bool ofxOMXPlayer::Impl::keepFirstFrame() {
  FramePtr first(av_frame_alloc());
  if (!first) return false;
  ofxOMXClipDecoder::Result decoded;
  do {
    if (closing) return false;
    decoded = decoder.decodeBefore(first.get(), Clock::now() + kPrimingSlice);
  } while (decoded == ofxOMXClipDecoder::kLater);
  if (decoded != ofxOMXClipDecoder::kFrame) return false;
  av_frame_unref(loopStart.get());
  loopStart->format = first->format;
  loopStart->width = first->width;
  loopStart->height = first->height;
  return av_frame_get_buffer(loopStart.get(), 0) == 0 && av_frame_copy(loopStart.get(), first.get()) >= 0 &&
         av_frame_copy_props(loopStart.get(), first.get()) >= 0;
}

// The decode thread's start: the decoder, then the first frame on show.
bool ofxOMXPlayer::Impl::begin() {
  std::lock_guard<std::mutex> working(workMutex);
  return beginLocked();
}

// Holds workMutex. Done once, by the decode thread or by a restart that came first.
bool ofxOMXPlayer::Impl::beginLocked() {
  if (begun) return true;
  if (!decoder.openCodec()) return false;
  if (decoderMoved && !decoder.rewind()) return false;
  skipFirst = haveLoopStart;  // primed: the decoder starts again at the frame kept
  if (!haveLoopStart && !decoder.decodeNext(loopStart.get())) return false;
  haveLoopStart = true;
  begun = true;
  primed = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (hasFrame) return true;  // a restart put the primed frame on show already
  }
  showSpare(loopStart.get(), true);
  std::lock_guard<std::mutex> lock(stateMutex);
  shownAt = Clock::now();
  return true;
}

// Decodes the frame after the one on show; at the end of the stream, with looping on,
// the kept first frame comes next while the decoder goes back to the start (loops is
// then set). Holds workMutex.
bool ofxOMXPlayer::Impl::decodeAhead(AVFrame* next, bool& loops) {
  loops = false;
  if (skipFirst) {
    skipFirst = false;
    if (!decoder.decodeNext(next)) return false;  // the first frame again, already on show
  }
  if (decoder.decodeNext(next)) return true;
  if (!settings.loopingEnabled) return false;
  loops = true;
  if (!decoder.rewind()) return false;
  if (!haveLoopStart) return decoder.decodeNext(next);
  skipFirst = true;
  av_frame_unref(next);
  return av_frame_ref(next, loopStart.get()) == 0;
}

// Work that waits for no frame: the pixel buffers readied for a clip about to play, and
// the spare buffer given back while the clip sleeps paused. Holds neither lock.
void ofxOMXPlayer::Impl::housekeeping(bool sleeping) {
  bool ready;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    ready = readyWanted;
    readyWanted = false;
  }
  if (ready) {
    // Committing changes no byte, so it needs no lock: a restart on the main thread may
    // convert into the spare buffer meanwhile.
    // Only the buffers the main thread writes: the program's copy, and for a restart the
    // spare, into which the first frame goes. This thread's own writes take their faults here.
    if (pixelsReleased) pixels.commit();
    if (restartPending) {
      // The restart to come only swaps the first frame in.
      std::lock_guard<std::mutex> working(workMutex);
      rgba[1 - onShow].commit();
      spareReleased = false;
      if (haveLoopStart && !spareHoldsFirst)
        spareHoldsFirst = converter.convert(loopStart.get(), rgba[1 - onShow].data(), width, height);
    }
    return;
  }
  if (sleeping && !spareReleased && !spareHoldsFirst && !restartPending) {
    std::lock_guard<std::mutex> working(workMutex);
    rgba[1 - onShow].release();
    spareReleased = true;
    spareHoldsFirst = false;
  }
}

void ofxOMXPlayer::Impl::run() {
  prime();
  for (;;) {
    // A clip opened paused and never read (most clips of a mix) decodes nothing more and
    // commits no buffer until it is played, restarted or read. A primed clip about to be
    // restarted needs only its kept frame converted ahead, played or not: the decoder
    // opens once the restart has put that frame on show.
    std::unique_lock<std::mutex> state(stateMutex);
    const auto awaitsRestart = [&] { return primed && restartPending; };
    wake.wait(state, [&] { return stopping || readyWanted || (!paused && !awaitsRestart()); });
    if (stopping) return;
    if (!readyWanted || !awaitsRestart()) break;
    state.unlock();
    housekeeping(false);
  }
  if (!begin()) {
    std::lock_guard<std::mutex> lock(stateMutex);
    ended = true;  // nothing to show: the pixels stay black
    return;
  }
  FramePtr next(av_frame_alloc());
  if (!next) return;
  bool haveNext = false;
  bool nextLoops = false;
  Clock::duration nextInterval{};
  uint64_t nextEpoch = 0;
  std::unique_lock<std::mutex> state(stateMutex);
  for (;;) {
    const bool sleeping = paused || ended;
    if (readyWanted || (sleeping && !spareReleased && !spareHoldsFirst && !restartPending)) {
      state.unlock();
      housekeeping(sleeping);
      state.lock();
      continue;
    }
    // A retired clip about to be restarted opens its decoder only once the restart has
    // put the kept first frame on show, as a primed one does.
    const auto wanted = [&] { return stopping || readyWanted || (!paused && !ended && !(primed && restartPending)); };
    if (!paused || ended || primed) {
      wake.wait(state, wanted);
    } else if (!wake.wait_for(state, kRetireDelay, wanted)) {
      state.unlock();
      const bool retired = retire();
      state.lock();
      if (retired) haveNext = false;  // decoded by the decoder gone: decoded again when played
      continue;
    }
    if (stopping) return;
    if (readyWanted) continue;

    if (!haveNext || nextEpoch != epoch) {
      state.unlock();
      if (catchUp(next.get())) {
        state.lock();
        continue;
      }
      bool decoded, loops;
      uint64_t decodedEpoch;
      double interval = 0;
      {
        std::lock_guard<std::mutex> working(workMutex);
        decodedEpoch = epoch;
        decoded = (begun || beginLocked()) && decodeAhead(next.get(), loops);
        if (decoded) interval = intervalTo(next.get(), loops);
        if (decoded && !loops) lastInterval = interval;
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
      nextInterval = toDuration(interval);
      // A frame decoded late is shown as soon as it is there.
      due = std::max(shownAt + nextInterval, Clock::now());
      if (loops) {
        // The first frame is there at once: the time until it is due goes into decoding
        // the start of the next loop again (a cut clip's hidden frames among it), so
        // that frame 1 is not late either.
        const Clock::time_point deadline = due - kPrerollMargin;
        state.unlock();
        {
          std::lock_guard<std::mutex> working(workMutex);
          if (skipFirst && epoch == decodedEpoch) {
            FramePtr again(av_frame_alloc());
            if (again && decoder.decodeBefore(again.get(), deadline) == ofxOMXClipDecoder::kFrame)
              skipFirst = false;
          }
        }
        state.lock();
      }
      continue;  // look at the state again before waiting for the frame's time
    }

    if (wake.wait_until(state, due, [&] { return stopping || paused || readyWanted || epoch != nextEpoch; }))
      continue;
    state.unlock();
    {
      std::lock_guard<std::mutex> working(workMutex);
      if (epoch == nextEpoch) showSpare(next.get(), nextLoops);
    }
    state.lock();
    // A frame shown late keeps its whole time all the same: no frame flashes by to catch up.
    if (epoch == nextEpoch) shownAt = std::max(due, Clock::now());
    haveNext = false;
    av_frame_unref(next.get());
  }
}

void ofxOMXPlayer::Impl::restart() {
  std::lock_guard<std::mutex> working(workMutex);
  catchUpFrames = 0;
  bool decoded;
  if (!begun && haveLoopStart) {
    // Primed: the kept frame goes on show at once, and the thread opens the decoder.
    decoded = true;
    showSpare(loopStart.get(), true);
  } else {
    // A clip whose thread has not decoded its first frame yet: done here, so that the
    // restart returns with the first frame on show all the same.
    decoded = beginLocked() && decoder.rewind();
  }
  if (decoded && begun && haveLoopStart) {
    skipFirst = true;
    showSpare(loopStart.get(), true);
  } else if (decoded && begun) {
    skipFirst = false;
    FramePtr first(av_frame_alloc());
    decoded = first && decoder.decodeNext(first.get()) && av_frame_ref(loopStart.get(), first.get()) == 0;
    if (decoded) {
      haveLoopStart = true;
      showSpare(loopStart.get(), true);
    }
  }
  std::lock_guard<std::mutex> lock(stateMutex);
  ++epoch;
  ended = !decoded;
  paused = false;
  shownAt = Clock::now();
  wake.notify_all();
}

void ofxOMXPlayer::Impl::setPaused(bool pause) {
  std::lock_guard<std::mutex> lock(stateMutex);
  if (paused && !pause) {
    // The frame on show stays its whole time again, counted from now.
    const Clock::duration left = std::max(due - shownAt, Clock::duration::zero());
    shownAt = Clock::now();
    due = shownAt + left;
    readyWanted = true;
  }
  paused = pause;
  if (!pause) PrimingGate::get().skipPriming(noPriming);
  wake.notify_all();
}

bool ofxOMXPlayer::Impl::isPaused() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return paused;
}

void ofxOMXPlayer::Impl::wantBuffersReady() {
  std::lock_guard<std::mutex> lock(stateMutex);
  readyWanted = true;
  PrimingGate::get().skipPriming(noPriming);
  wake.notify_all();
}

void ofxOMXPlayer::Impl::copyFrame() {
  bool copied = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (hasFrame) {
      std::memcpy(pixels.data(), rgba[onShow].data(), frameBytes);
      copied = true;
    }
  }
  if (!copied) {
    wantBuffersReady();  // a paused clip that is read gets its first frame decoded
    // Before the first frame is decoded: opaque black.
    const uint32_t black = 0xff000000u;  // bytes 0, 0, 0, 255 on a little-endian machine
    const size_t count = frameBytes / 4;
    for (size_t i = 0; i < count; i++) std::memcpy(pixels.data() + i * 4, &black, 4);
  }
  pixelsRefreshed = true;
  pixelsReleased = false;
}

// A mix keeps every clip open but reads only the one or two on its layers: the buffer of
// a clip nobody read during the last frame goes back to the system until the next
// updatePixels fills it again. The frame itself stays in the staging buffer, and a clip
// asked to play or restart has its buffer committed again by its thread in time.
void ofxOMXPlayer::Impl::releaseUnreadPixels() {
  if (!pixelsReleased && !pixelsRefreshed) {
    pixels.release();
    pixelsReleased = true;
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
  if (!impl_) return;
  impl_->restartPending = true;
  impl_->wantBuffersReady();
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
