#include "ofxOMXPlayer.h"
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include "ofAppRunner.h"
#include "ofUtils.h"
#include "ofxOMXDecodeThread.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// libswscale's vector code may store a few bytes past the last pixel for some formats;
// the buffers it writes carry this much spare room.
constexpr size_t kConverterSlack = 64;
// Larger frames than this are refused (the program counts pixels in an int).
constexpr int kMaxSide = 8192;

class SteadyClock : public ofxOMXPlayerClock {
public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const ofxOMXPlayerClock& ofxOMXPlayerClock::steady() {
  static const SteadyClock clock;
  return clock;
}

// The main thread's side: the clip's clock and what goes on show, the pixels the program
// reads, and the commands it posts to the decode thread (ofxOMXDecodeThread).
struct ofxOMXPlayer::Impl {
  Impl(const ofxOMXPlayerSettings& settings, const ofxOMXPlayerClock& c, std::function<void()> hook)
      : clock(c), work(shared, decoder, settings, c, std::move(hook)) {}
  ~Impl() { stop(); }

  bool open(const std::string& file);
  void stop();
  void beginPlaying();
  bool showsCurrentRun() const;
  void advance();
  bool decodeFirstHere(unsigned char* rgba);
  int spareSlot();
  void restart();
  void setPaused(bool pause);
  void copyFrame();
  void releaseUnreadPixels();

  const ofxOMXPlayerClock& clock;
  ofxOMXPlayerShared shared;
  ofxOMXClipDecoder decoder;  // the main thread's only until the decode thread starts
  std::string path;
  ofxOMXDecodeThread work;
  std::thread thread;

  int width = 0;  // as shown
  int height = 0;
  size_t frameBytes = 0;
  int totalFrames = 0;    // the container's count, taken at opening
  int learnedFrames = 0;  // a clip without one: its frames, once it has looped
  bool paused = false;
  bool playPosted = false;  // the decode thread was told the clip plays, or it was paused
  bool restartPending = false;
  bool pausedAfterRestart = false;
  // Whether updatePixels wrote the program's copy since the last update step.
  bool pixelsRefreshed = false;
  // For a restart that finds the first frame not converted ahead: done here, from the
  // decoded frame the decode thread kept (which it never changes).
  ofxOMXRgbaConverter converter;
};

// The calling thread's share of opening: the container's header, the decoder opened once
// to know it can be (and closed again), and address space for the buffers (committed
// only when written).
bool ofxOMXPlayer::Impl::open(const std::string& file) {
  path = file;
  if (!decoder.openContainer(path)) return false;
  const bool quarter = decoder.rotation() == 90 || decoder.rotation() == 270;
  width = quarter ? decoder.height() : decoder.width();
  height = quarter ? decoder.width() : decoder.height();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (!decoder.openCodec()) return false;
  decoder.closeCodec();
  converter.setRotation(decoder.rotation());
  work.configure(width, height, decoder.rotation(), decoder.frameRate());
  totalFrames = decoder.totalFrames();
  frameBytes = static_cast<size_t>(width) * height * 4;
  // In huge pages, all of them: their first write after a release is then cheap, which
  // matters for the program's copy and for the first frame of a restart, converted (on
  // either thread) into a slot that was given back or never written.
  if (!shared.pixels.allocate(frameBytes, true)) return false;
  shared.slots = std::vector<ofxOMXFrameSlot>(ofxOMXDecodeThread::slotsNeeded());
  for (size_t i = 0; i < shared.slots.size(); i++) {
    if (!shared.slots[i].rgba.allocate(frameBytes + kConverterSlack, true)) return false;
    shared.spare.push_back(static_cast<int>(i));
  }
  const auto now = clock.now();
  shared.openedAt = now;
  shared.pausedAt = now;
  shared.playing = false;           // until beginPlaying
  shared.clock.play(now, false);  // playing, waiting for the first frame
  return true;
}

void ofxOMXPlayer::Impl::stop() {
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.closing = true;
    shared.closingNow = true;
    shared.post();
  }
  if (thread.joinable()) thread.join();
}

// A clip opened plays from the main thread's first step after setup on, so that one
// paused right after setup (as the program opens its clips) never starts decoding: its
// first decode is left to priming or to the restart that brings it on.
void ofxOMXPlayer::Impl::beginPlaying() {
  if (playPosted) return;
  playPosted = true;
  if (paused) return;
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.playing = true;
  shared.post();
}

// Holds the lock.
bool ofxOMXPlayer::Impl::showsCurrentRun() const {
  return shared.onShow >= 0 && shared.slots[shared.onShow].run == shared.run;
}

// The frame due by now goes on show: the last of those handed over whose time has come
// (those before it are skipped), while the clip's clock, if it waited for a picture,
// goes from the moment one is there.
void ofxOMXPlayer::Impl::advance() {
  beginPlaying();
  const auto now = clock.now();
  std::lock_guard<std::mutex> lock(shared.mutex);
  bool freed = false;
  while (!shared.ready.empty() && shared.slots[shared.ready.front()].run != shared.run) {
    shared.spare.push_back(shared.ready.front());
    shared.ready.pop_front();
    freed = true;
  }
  if (shared.clock.waiting() && !shared.ready.empty()) shared.clock.go(now);
  const int64_t clipNow = shared.clock.at(now);
  while (!shared.ready.empty()) {
    const int next = shared.ready.front();
    if (shared.slots[next].dueUs > clipNow && showsCurrentRun()) break;
    shared.ready.pop_front();
    if (shared.onShow >= 0) shared.spare.push_back(shared.onShow);
    shared.onShow = next;
    freed = true;
    if (shared.slots[next].loopFrames > 0 && totalFrames == 0) learnedFrames = shared.slots[next].loopFrames;
  }
  if (freed) shared.post();  // room for the decode thread to go on ahead
}

// A clip restarted before its thread has its first frame (the mix restarts its first clip
// in the frame that opens it, too soon for the thread): the first frame decoded here by a
// decoder of this call's own, the decode thread's being its alone.
bool ofxOMXPlayer::Impl::decodeFirstHere(unsigned char* rgba) {
  ofxOMXClipDecoder own;
  own.silence();  // the decode thread's decoder reports this clip's errors
  AVFrame* frame = av_frame_alloc();
  const bool decoded = frame && own.open(path) && own.decodeNext(frame) && converter.convert(frame, rgba, width, height);
  av_frame_free(&frame);
  return decoded;
}

int ofxOMXPlayer::Impl::spareSlot() {
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (shared.spare.empty()) return -1;
  const int slot = shared.spare.back();
  shared.spare.pop_back();
  return slot;
}

// The first frame on show at once: converted ahead by the decode thread, else converted
// here from the decoded one it kept, else decoded here. Black, with the clock waiting for
// the first frame, only where it cannot be decoded.
void ofxOMXPlayer::Impl::restart() {
  const bool play = !pausedAfterRestart;
  int slot = -1;
  const AVFrame* first = nullptr;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.restartAsked = false;
    if (shared.restartSlot >= 0) {
      slot = shared.restartSlot;
      shared.restartSlot = -1;
    } else if (shared.first) {
      first = shared.first;
      if (shared.onShow >= 0) {
        slot = shared.onShow;  // the main thread's own: the decode thread never touches it
        shared.onShow = -1;
      } else if (!shared.spare.empty()) {
        slot = shared.spare.back();
        shared.spare.pop_back();
      }
    }
  }
  bool shows = slot >= 0;
  if (first && slot >= 0) {
    shows = converter.convert(first, shared.slots[slot].rgba.data(), width, height);
  } else if (slot < 0) {
    slot = spareSlot();
    shows = slot >= 0 && decodeFirstHere(shared.slots[slot].rgba.data());
  }
  const auto now = clock.now();
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (shared.onShow >= 0) shared.spare.push_back(shared.onShow);
  shared.onShow = -1;
  shared.run++;
  if (shows) {
    ofxOMXFrameSlot& f = shared.slots[slot];
    f.dueUs = f.loopUs = 0;
    f.index = f.loopFrames = 0;
    f.run = shared.run;
    shared.onShow = slot;
  } else if (slot >= 0) {
    shared.spare.push_back(slot);
  }
  shared.runShowsFirst = shows;
  shared.frameWanted = !shows;
  shared.playing = play;
  playPosted = true;
  if (!play) shared.pausedAt = now;
  shared.clock.restart(now, play, shows);
  shared.post();
  paused = !play;
}

void ofxOMXPlayer::Impl::setPaused(bool pause) {
  if (restartPending) pausedAfterRestart = pause;
  if (!playPosted && !pause) beginPlaying();
  playPosted = true;
  if (pause == paused) return;
  paused = pause;
  const auto now = clock.now();
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.playing = !pause;
  if (pause) {
    shared.clock.pause(now);
    shared.pausedAt = now;
  } else {
    // A clip whose decoder must first come back (or decode its first frame) has no
    // picture to go on from yet: its clock waits for one.
    const State state = shared.state;
    const bool decoding = state == State::kPlaying || state == State::kPaused || state == State::kEnded;
    shared.clock.play(now, decoding && showsCurrentRun());
  }
  shared.post();
}

void ofxOMXPlayer::Impl::copyFrame() {
  advance();
  // The slot on show is the main thread's alone: copied without the lock.
  const int shown = shared.onShow;
  if (shown >= 0) {
    std::memcpy(shared.pixels.data(), shared.slots[shown].rgba.data(), frameBytes);
  } else {
    {
      // A paused clip that is read gets its first frame decoded.
      std::lock_guard<std::mutex> lock(shared.mutex);
      if (!shared.frameWanted) {
        shared.frameWanted = true;
        shared.post();
      }
    }
    // Before the first frame is decoded: opaque black.
    const uint32_t black = 0xff000000u;  // bytes 0, 0, 0, 255 on a little-endian machine
    const size_t count = frameBytes / 4;
    for (size_t i = 0; i < count; i++) std::memcpy(shared.pixels.data() + i * 4, &black, 4);
  }
  pixelsRefreshed = true;
  shared.pixelsReleased = false;
}

// A mix keeps every clip open but reads only the one or two on its layers: the buffer of
// a clip nobody read during the last frame goes back to the system until the next
// updatePixels fills it again. A clip asked to restart has its buffer committed again by
// its thread in time.
void ofxOMXPlayer::Impl::releaseUnreadPixels() {
  if (!shared.pixelsReleased && !pixelsRefreshed) {
    shared.pixels.release();
    shared.pixelsReleased = true;
  }
  pixelsRefreshed = false;
}

ofxOMXPlayer::ofxOMXPlayer() : clock_(ofxOMXPlayerClock::steady()), stepped_(false) {}

ofxOMXPlayer::ofxOMXPlayer(const ofxOMXPlayerClock& clock) : clock_(clock), stepped_(true) {}

ofxOMXPlayer::~ofxOMXPlayer() { close(); }

bool ofxOMXPlayer::setup(ofxOMXPlayerSettings settings) {
  close();
  auto impl = std::make_unique<Impl>(settings, clock_, decodeHook_);
  if (!impl->open(ofToDataPath(settings.videoPath))) return false;
  if (!stepped_) {
    try {
      Impl* started = impl.get();
      impl->thread = std::thread([started] { started->work.run(); });
    } catch (const std::system_error&) {
      return false;  // the system would not give the clip a thread
    }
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

bool ofxOMXPlayer::isPaused() const { return impl_ ? impl_->paused : true; }

int ofxOMXPlayer::getCurrentFrame() const {
  if (!impl_) return 0;
  impl_->advance();
  const int shown = impl_->shared.onShow;
  return shown >= 0 ? impl_->shared.slots[shown].index : 0;
}

int ofxOMXPlayer::getTotalNumFrames() const {
  if (!impl_) return 0;
  return impl_->totalFrames > 0 ? impl_->totalFrames : impl_->learnedFrames;
}

void ofxOMXPlayer::restartMovie() {
  if (!impl_) return;
  impl_->restartPending = true;
  impl_->pausedAfterRestart = false;
  std::lock_guard<std::mutex> lock(impl_->shared.mutex);
  impl_->shared.restartAsked = true;
  impl_->shared.post();
}

void ofxOMXPlayer::update() {
  if (!impl_) return;
  impl_->beginPlaying();
  if (impl_->restartPending) {
    impl_->restartPending = false;
    impl_->restart();
  }
  impl_->releaseUnreadPixels();
}

void ofxOMXPlayer::updatePixels() {
  if (impl_) impl_->copyFrame();
}

unsigned char* ofxOMXPlayer::getPixels() { return impl_ ? impl_->shared.pixels.data() : nullptr; }

void ofxOMXPlayer::close() {
  if (!impl_) return;
  ofRemoveUpdateHook(this);
  impl_.reset();
}

void ofxOMXPlayer::runDecodeWork() {
  if (!impl_ || !stepped_) return;
  // Bounded: with the clock standing still the work always comes to a wait.
  for (int i = 0; i < 100000; i++)
    if (impl_->work.step().next != ofxOMXDecodeThread::Next::kNow) return;
}

ofxOMXPlayer::State ofxOMXPlayer::decodeState() const { return impl_ ? impl_->shared.state.load() : State::kNotLoaded; }
int ofxOMXPlayer::framesDecoded() const { return impl_ ? impl_->shared.decoded.load() : 0; }
int ofxOMXPlayer::framesConverted() const { return impl_ ? impl_->shared.converted.load() : 0; }
void ofxOMXPlayer::setDecodeHook(std::function<void()> hook) { decodeHook_ = std::move(hook); }
