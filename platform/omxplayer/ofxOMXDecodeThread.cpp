#include "ofxOMXDecodeThread.h"
#include <malloc.h>
#include <cmath>
#include "ofxOMXPrimingGate.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

using State = ofxOMXPlayer::State;

// Frames decoded and converted ahead of the clock. Three at 25 fps are 120 ms of slack:
// enough for what makes one frame slow to come (a cut clip's hidden frames or a long
// GOP decoded again after the loop point, a B-frame group, the decoder reopened after a
// clip gave it back, a busy core for a moment), while a 720p clip playing holds no more
// than five RGBA frames (these, the one on show and the one being converted).
constexpr size_t kAhead = 3;
// A decoder slower than the clip would skip every frame and show none: at most this many
// frames are skipped in a row, so the picture still moves a few times a second.
constexpr int kMostSkippedInARow = 5;
// Decoding looks between packets this often whether the clip is being closed.
constexpr std::chrono::milliseconds kSlice{2};
// A gap longer than this between two timestamps is damage, not timing.
constexpr int64_t kLongestGapUs = 10'000'000;

}  // namespace

struct ofxOMXDecodeThread::Posted {
  bool closing, playing, frameWanted, restartAsked;
  uint64_t run;
  bool runShowsFirst;
  time_point openedAt, pausedAt;
  ofxOMXClipClock clock;
};

ofxOMXDecodeThread::ofxOMXDecodeThread(ofxOMXPlayerShared& shared, ofxOMXClipDecoder& decoder,
                                       const ofxOMXPlayerSettings& settings, const ofxOMXPlayerClock& clock,
                                       std::function<void()> decodeHook)
    : s_(shared), decoder_(decoder), settings_(settings), clock_(clock), decodeHook_(std::move(decodeHook)) {
  frame_ = av_frame_alloc();
}

ofxOMXDecodeThread::~ofxOMXDecodeThread() {
  ofxOMXPrimingGate::get().forget(this);
  av_frame_free(&frame_);
  av_frame_free(&first_);
}

int ofxOMXDecodeThread::slotsNeeded() { return static_cast<int>(kAhead) + 2; }

void ofxOMXDecodeThread::configure(int width, int height, int rotation, double frameRate) {
  width_ = width;
  height_ = height;
  converter_.setRotation(rotation);
  periodUs_ = std::llround(1e6 / frameRate);
}

void ofxOMXDecodeThread::setState(State state) {
  std::lock_guard<std::mutex> lock(s_.mutex);
  s_.state = state;
}

void ofxOMXDecodeThread::wakeUp() {
  std::lock_guard<std::mutex> lock(s_.mutex);
  s_.post();
}

int ofxOMXDecodeThread::takeSpare() {
  std::lock_guard<std::mutex> lock(s_.mutex);
  if (s_.spare.empty()) return -1;
  const int slot = s_.spare.back();
  s_.spare.pop_back();
  return slot;
}

void ofxOMXDecodeThread::giveBack(int slot) {
  std::lock_guard<std::mutex> lock(s_.mutex);
  s_.spare.push_back(slot);
}

// Hands a converted frame over, unless a restart made it stale meanwhile.
void ofxOMXDecodeThread::publish(int slot, int64_t due, int index) {
  std::lock_guard<std::mutex> lock(s_.mutex);
  if (s_.run != run_ || s_.closing) {
    s_.spare.push_back(slot);
    return;
  }
  ofxOMXFrameSlot& f = s_.slots[slot];
  f.dueUs = due;
  f.loopUs = loopUs_;
  f.index = index;
  f.run = run_;
  f.loopFrames = pendingLoopFrames_;
  pendingLoopFrames_ = 0;
  s_.ready.push_back(slot);
}

ofxOMXDecodeThread::Step ofxOMXDecodeThread::fail() {
  decoder_.closeCodec();
  std::lock_guard<std::mutex> lock(s_.mutex);
  for (int slot : s_.ready) s_.spare.push_back(slot);
  s_.ready.clear();
  s_.state = State::kFailed;
  return {Next::kPosted};
}

ofxOMXClipDecoder::Result ofxOMXDecodeThread::decodeOne() {
  for (;;) {
    const ofxOMXClipDecoder::Result r = decoder_.decodeBefore(frame_, std::chrono::steady_clock::now() + kSlice);
    if (r != ofxOMXClipDecoder::kLater) {
      if (r == ofxOMXClipDecoder::kFrame) {
        s_.decoded++;
        if (decodeHook_) decodeHook_();
      }
      return r;
    }
    if (s_.closingNow) return ofxOMXClipDecoder::kLater;
  }
}

// The decoded frame's clip time: the loop's start plus the frame's timestamp against the
// loop's first one; where timestamps say nothing sensible (none, out of order, a gap
// too long), one nominal period after the frame before.
int64_t ofxOMXDecodeThread::dueOf(int index) {
  const double seconds = decoder_.secondsOf(frame_);
  int64_t rel = lastRel_ + periodUs_;
  if (index == 0) {
    rel = 0;
    ptsZero_ = seconds;
  } else if (seconds >= 0 && ptsZero_ >= 0) {
    const int64_t stamped = std::llround((seconds - ptsZero_) * 1e6);
    if (stamped > lastRel_ && stamped - lastRel_ <= kLongestGapUs) rel = stamped;
  }
  if (index > 0) lastInterval_ = rel - lastRel_;
  lastRel_ = rel;
  lastDuration_ = std::llround(decoder_.durationOf(frame_) * 1e6);
  return loopUs_ + rel;
}

// The last frame stays its own duration, else as long as the gap before it, else a
// nominal period.
int64_t ofxOMXDecodeThread::loopDuration() const {
  if (lastDuration_ > 0) return lastRel_ + lastDuration_;
  return lastRel_ + (lastInterval_ > 0 ? lastInterval_ : periodUs_);
}

// Copied out of the decoder's pool, which goes with the decoder.
bool ofxOMXDecodeThread::keepFirst() {
  AVFrame* copy = av_frame_alloc();
  if (!copy) return false;
  copy->format = frame_->format;
  copy->width = frame_->width;
  copy->height = frame_->height;
  if (av_frame_get_buffer(copy, 0) < 0 || av_frame_copy(copy, frame_) < 0 || av_frame_copy_props(copy, frame_) < 0) {
    av_frame_free(&copy);
    return false;
  }
  first_ = copy;
  std::lock_guard<std::mutex> lock(s_.mutex);
  s_.first = first_;
  return true;
}

// Gives the decoder back, keeping the first frame and the frame on show; played on, the
// decoder comes back and works its way to the frame after the one on show. Retiring, it
// is done only while the clip is still paused.
bool ofxOMXDecodeThread::closeDecoder(bool retiring) {
  std::vector<int> unused;
  {
    std::lock_guard<std::mutex> lock(s_.mutex);
    if (retiring && s_.playing) return false;
    for (int slot : s_.ready) s_.spare.push_back(slot);
    s_.ready.clear();
    if (!s_.restartAsked && s_.restartSlot >= 0) {
      s_.spare.push_back(s_.restartSlot);
      s_.restartSlot = -1;
    }
    const int shown = s_.onShow;
    if (shown >= 0 && s_.slots[shown].run == run_) {
      wanted_ = s_.slots[shown].index + 1;
      loopUs_ = s_.slots[shown].loopUs;
    } else {
      wanted_ = 0;
      loopUs_ = 0;
    }
    // Out of the spare list while their pages go back, so that nobody writes them meanwhile.
    unused.swap(s_.spare);
    s_.state = retiring ? State::kRetired : State::kPrimed;
  }
  decoder_.closeCodec();
  needRewind_ = true;
  decodedIndex_ = 0;
  pendingLoopFrames_ = 0;
  for (int slot : unused) s_.slots[slot].rgba.release();
  {
    std::lock_guard<std::mutex> lock(s_.mutex);
    s_.spare.insert(s_.spare.end(), unused.begin(), unused.end());
  }
  // The decoder's frames went back to this thread's heap, which keeps them unless told.
  malloc_trim(0);
  return true;
}

bool ofxOMXDecodeThread::reopen() {
  if (!decoder_.isCodecOpen() && !decoder_.openCodec()) return false;
  if (needRewind_) {
    if (!decoder_.rewind()) return false;
    needRewind_ = false;
    decodedIndex_ = 0;
  }
  return true;
}

// A restart was performed: what was decoded ahead is stale, and the decoder goes back to
// the start (skipping the first frame where the restart put it on show already).
void ofxOMXDecodeThread::beginRun(uint64_t run, bool firstOnShow) {
  run_ = run;
  {
    std::lock_guard<std::mutex> lock(s_.mutex);
    for (int slot : s_.ready) s_.spare.push_back(slot);
    s_.ready.clear();
    if (s_.state == State::kEnded) s_.state = State::kPaused;
  }
  wanted_ = firstOnShow ? 1 : 0;
  loopUs_ = 0;
  pendingLoopFrames_ = 0;
  skippedInARow_ = 0;
  needRewind_ = true;
}

// The first frame converted ahead for the pending restart, with the main thread's copy
// committed, so that the update that performs it only swaps the frame in.
bool ofxOMXDecodeThread::readyRestart() {
  int slot;
  {
    std::lock_guard<std::mutex> lock(s_.mutex);
    if (s_.restartSlot >= 0 || s_.spare.empty()) return false;
    slot = s_.spare.back();
    s_.spare.pop_back();
  }
  if (s_.pixelsReleased) s_.pixels.commit();
  const bool converted = converter_.convert(first_, s_.slots[slot].rgba.data(), width_, height_);
  if (converted) s_.converted++;
  std::lock_guard<std::mutex> lock(s_.mutex);
  if (converted && s_.restartAsked && !s_.closing)
    s_.restartSlot = slot;
  else
    s_.spare.push_back(slot);
  return true;
}

// The kept first frame handed over, for a clip read with nothing on show. False when
// there is nothing to do.
bool ofxOMXDecodeThread::showFirst() {
  {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const bool shown = s_.onShow >= 0 && s_.slots[s_.onShow].run == run_;
    if (shown || !s_.ready.empty() || wanted_ != 0) return false;
  }
  const int slot = takeSpare();
  if (slot < 0) return false;
  if (!converter_.convert(first_, s_.slots[slot].rgba.data(), width_, height_)) {
    giveBack(slot);
    return false;
  }
  s_.converted++;
  wanted_ = 1;
  publish(slot, 0, 0);
  return true;
}

ofxOMXDecodeThread::Step ofxOMXDecodeThread::step() {
  Posted p;
  {
    std::lock_guard<std::mutex> lock(s_.mutex);
    p = {s_.closing, s_.playing, s_.frameWanted, s_.restartAsked, s_.run, s_.runShowsFirst,
         s_.openedAt, s_.pausedAt, s_.clock};
    s_.frameWanted = false;
  }
  if (p.closing) return {Next::kStop};
  if (s_.state == State::kFailed) return {Next::kPosted};
  if (p.run != run_) beginRun(p.run, p.runShowsFirst);
  if (p.restartAsked) {
    // Until the restart is performed, decoding on would be thrown away. A clip never
    // decoded has its first frame decoded now, so that the update performing the restart
    // (a frame later, for a clip switch) finds it converted.
    if (!first_) return decodeFirst(p);
    if (readyRestart()) return {Next::kNow};
    return {Next::kPosted};
  }
  if (!first_ && (p.playing || p.frameWanted)) return decodeFirst(p);
  if (p.frameWanted && first_ && showFirst()) return {Next::kNow};
  return p.playing ? play(p) : rest(p);
}

// The decoder opened and its first frame decoded and kept. False where it cannot be, or
// once the clip is closing.
bool ofxOMXDecodeThread::decodeFirstFrame() {
  if (!reopen() || decodeOne() != ofxOMXClipDecoder::kFrame || !keepFirst()) return false;
  decodedIndex_ = 1;
  dueOf(0);
  return true;
}

// The clip's first decode, for a clip played, read or restarted before it primed.
ofxOMXDecodeThread::Step ofxOMXDecodeThread::decodeFirst(const Posted& p) {
  ofxOMXPrimingGate::get().forget(this);
  if (!decodeFirstFrame()) return s_.closingNow ? Step{Next::kStop} : fail();
  if (wanted_ == 0 && !p.restartAsked && (p.playing || p.frameWanted)) {
    const int slot = takeSpare();
    if (slot >= 0 && converter_.convert(frame_, s_.slots[slot].rgba.data(), width_, height_)) {
      s_.converted++;
      wanted_ = 1;
      publish(slot, loopUs_, 0);
    } else if (slot >= 0) {
      giveBack(slot);
    }
  }
  if (p.playing && !p.restartAsked)
    setState(State::kPlaying);
  else
    closeDecoder(false);  // read while paused, or for a restart: it holds the frame as a primed clip does
  return {Next::kNow};
}

// Opened paused and left unread: the first frame kept, the decoder closed again, in turn
// with the other clips.
ofxOMXDecodeThread::Step ofxOMXDecodeThread::prime(const Posted& p) {
  const time_point primeAt = p.openedAt + std::chrono::milliseconds(ofxOMXPlayer::kPrimeDelayMs);
  if (clock_.now() < primeAt) return {Next::kAt, primeAt};
  ofxOMXPrimingGate& gate = ofxOMXPrimingGate::get();
  if (!gate.enter(this, [this] { wakeUp(); })) return {Next::kPosted};
  struct Leave {
    ofxOMXPrimingGate& gate;
    ~Leave() { gate.leave(); }
  } leave{gate};
  if (!decodeFirstFrame()) return s_.closingNow ? Step{Next::kStop} : fail();
  closeDecoder(false);
  return {Next::kNow};
}

ofxOMXDecodeThread::Step ofxOMXDecodeThread::rest(const Posted& p) {
  const State state = s_.state;
  if (state == State::kNotLoaded) return prime(p);
  if (!decoder_.isCodecOpen()) return {Next::kPosted};
  if (state == State::kPlaying) setState(State::kPaused);
  const time_point retireAt = p.pausedAt + std::chrono::milliseconds(ofxOMXPlayer::kRetireDelayMs);
  if (clock_.now() < retireAt) return {Next::kAt, retireAt};
  closeDecoder(true);
  return {Next::kNow};
}

ofxOMXDecodeThread::Step ofxOMXDecodeThread::play(const Posted& p) {
  if (s_.state == State::kEnded) return {Next::kPosted};
  if (!reopen()) return fail();
  if (s_.state != State::kPlaying) setState(State::kPlaying);

  const int64_t now = p.clock.at(clock_.now());
  int slot = -1;
  Step wait{Next::kPosted};
  {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // A frame whose successor is due already can never go on show: its slot is reused.
    while (p.clock.running() && s_.ready.size() >= 2 && s_.slots[s_.ready[1]].dueUs <= now) {
      s_.spare.push_back(s_.ready.front());
      s_.ready.pop_front();
    }
    if (s_.ready.size() < kAhead && !s_.spare.empty()) {
      slot = s_.spare.back();
      s_.spare.pop_back();
    } else if (p.clock.running() && s_.ready.size() >= 2) {
      wait = {Next::kAt, p.clock.when(s_.slots[s_.ready[1]].dueUs)};
    }
  }
  if (slot < 0) return wait;

  const ofxOMXClipDecoder::Result r = decodeOne();
  if (r != ofxOMXClipDecoder::kFrame) {
    giveBack(slot);
    if (r == ofxOMXClipDecoder::kLater) return {Next::kStop};
    if (decodedIndex_ == 0) return fail();  // a loop without a frame would spin
    if (!settings_.loopingEnabled) {
      setState(State::kEnded);
      return {Next::kPosted};
    }
    loopUs_ += loopDuration();
    pendingLoopFrames_ = decodedIndex_;
    decodedIndex_ = 0;
    wanted_ = 0;
    if (!decoder_.rewind()) return fail();
    return {Next::kNow};
  }
  const int index = decodedIndex_++;
  const int64_t due = dueOf(index);
  // Frames before the one wanted: a restart's first frame, already on show, or those a
  // decoder given back and reopened works its way through.
  if (index < wanted_) {
    giveBack(slot);
    return {Next::kNow};
  }
  wanted_ = index + 1;
  const int64_t late = p.clock.at(clock_.now());
  if (p.clock.running() && due + periodUs_ <= late && skippedInARow_ < kMostSkippedInARow) {
    skippedInARow_++;  // the frame after it is due already: never shown, so never converted
    giveBack(slot);
    return {Next::kNow};
  }
  skippedInARow_ = 0;
  if (!converter_.convert(frame_, s_.slots[slot].rgba.data(), width_, height_)) {
    giveBack(slot);
    return fail();
  }
  s_.converted++;
  publish(slot, due, index);
  return {Next::kNow};
}

void ofxOMXDecodeThread::run() {
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(s_.mutex);
      seen = s_.posted;
    }
    const Step next = step();
    if (next.next == Next::kStop) break;
    if (next.next == Next::kNow) continue;
    std::unique_lock<std::mutex> lock(s_.mutex);
    const auto posted = [&] { return s_.posted != seen; };
    if (next.next == Next::kAt)
      s_.wake.wait_until(lock, next.at, posted);
    else
      s_.wake.wait(lock, posted);
  }
  setState(State::kClosing);
}
