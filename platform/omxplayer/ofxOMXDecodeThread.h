#pragma once
// The decode thread's side of a player: what the player's two threads share, and the
// thread's work, one step at a time, as a state machine (ofxOMXPlayer::State) whose
// state only this side changes, from what the main thread posts.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>
#include "ofxOMXClipClock.h"
#include "ofxOMXClipDecoder.h"
#include "ofxOMXPixelBuffer.h"
#include "ofxOMXPlayer.h"
#include "ofxOMXPlayerSettings.h"
#include "ofxOMXRgbaConverter.h"

struct AVFrame;

// One converted frame. Its pixels are written only by whoever took the slot from the
// spare ones, and are read-only once handed over; its details are written before.
struct ofxOMXFrameSlot {
  ofxOMXPixelBuffer rgba;
  int64_t dueUs = 0;   // clip time at which it goes on show
  int64_t loopUs = 0;  // clip time at which its loop began
  int index = 0;       // within its loop
  uint64_t run = 0;    // the restart it belongs to
  int loopFrames = 0;  // on the first frame shown of a later loop: the frames of a loop
};

// Everything here is guarded by mutex, which either thread holds only to read or change
// these fields (and to swap slots), never while it decodes, converts or copies pixels.
struct ofxOMXPlayerShared {
  using time_point = ofxOMXPlayerClock::time_point;

  std::mutex mutex;
  std::condition_variable wake;
  uint64_t posted = 0;  // changes whenever the decode thread has something new to look at
  void post() {
    ++posted;
    wake.notify_one();
  }

  // Posted by the main thread.
  bool playing = true;
  bool closing = false;
  std::atomic<bool> closingNow{false};  // the same, read between two packets of a decode
  bool frameWanted = false;   // read with nothing on show: the first frame at once
  bool restartAsked = false;  // a restart is pending: its first frame readied meanwhile
  uint64_t run = 0;           // restarts performed
  bool runShowsFirst = false; // the latest restart put the first frame on show itself
  time_point openedAt{};
  time_point pausedAt{};
  ofxOMXClipClock clock;

  // Handed between the threads.
  std::vector<ofxOMXFrameSlot> slots;
  std::deque<int> ready;    // converted frames not on show yet, in the order they are due
  std::vector<int> spare;   // slots that neither thread is using
  int onShow = -1;          // the main thread's own slot; -1 before any
  int restartSlot = -1;     // the first frame converted for the pending restart
  const AVFrame* first = nullptr;  // the first frame, decoded; never changed once set
  // The decode thread's state, changed holding mutex; read by anyone.
  std::atomic<ofxOMXPlayer::State> state{ofxOMXPlayer::State::kNotLoaded};
  std::atomic<int> decoded{0};
  std::atomic<int> converted{0};
  // The main thread's copy of the frame, which the decode thread commits before a restart.
  ofxOMXPixelBuffer pixels;
  std::atomic<bool> pixelsReleased{true};
};

class ofxOMXDecodeThread {
public:
  using time_point = ofxOMXPlayerClock::time_point;
  ofxOMXDecodeThread(ofxOMXPlayerShared& shared, ofxOMXClipDecoder& decoder, const ofxOMXPlayerSettings& settings,
                     const ofxOMXPlayerClock& clock, std::function<void()> decodeHook);
  ~ofxOMXDecodeThread();
  ofxOMXDecodeThread(const ofxOMXDecodeThread&) = delete;
  ofxOMXDecodeThread& operator=(const ofxOMXDecodeThread&) = delete;

  // How many slots the shared part needs: those decoded ahead, the one on show and the
  // one being converted.
  static int slotsNeeded();
  // Set once the container is open, before the thread starts.
  void configure(int width, int height, int rotation, double frameRate);

  // What the thread does after a step: go on at once, sleep until a time (or until
  // something is posted), sleep until something is posted, or end.
  enum class Next { kNow, kAt, kPosted, kStop };
  struct Step {
    Next next;
    time_point at{};
  };
  // One unit of work: a frame decoded (and converted or skipped), a state changed, or a
  // decision to sleep.
  Step step();
  // The thread's body: steps, sleeping in between as they say, until closed.
  void run();

private:
  struct Posted;
  Step decodeFirst(const Posted& p);
  Step prime(const Posted& p);
  Step play(const Posted& p);
  Step rest(const Posted& p);
  void beginRun(uint64_t run, bool firstOnShow);
  bool readyRestart();
  bool showFirst();
  bool closeDecoder(bool retiring);
  bool decodeFirstFrame();
  bool reopen();
  ofxOMXClipDecoder::Result decodeOne();
  int64_t dueOf(int index);
  int64_t loopDuration() const;
  bool keepFirst();
  int takeSpare();
  void giveBack(int slot);
  void publish(int slot, int64_t due, int index);
  void setState(ofxOMXPlayer::State state);
  Step fail();
  void wakeUp();

  ofxOMXPlayerShared& s_;
  ofxOMXClipDecoder& decoder_;
  const ofxOMXPlayerSettings settings_;
  const ofxOMXPlayerClock& clock_;
  const std::function<void()> decodeHook_;
  ofxOMXRgbaConverter converter_;
  int width_ = 0, height_ = 0;
  int64_t periodUs_ = 40000;  // the clip's nominal frame period
  AVFrame* frame_ = nullptr;  // the decoder's latest frame
  AVFrame* first_ = nullptr;  // the first frame, copied out of the decoder's pool

  // Where decoding stands in the current run (the frames since the latest restart).
  uint64_t run_ = 0;
  int decodedIndex_ = 0;   // index in its loop of the frame the decoder gives out next
  int wanted_ = 0;         // the first index of the loop not handed over yet
  int64_t loopUs_ = 0;     // clip time at which the decoder's loop begins
  bool needRewind_ = false;
  double ptsZero_ = -1;    // the loop's first frame's timestamp, in seconds
  int64_t lastRel_ = 0, lastInterval_ = 0, lastDuration_ = 0;  // within the loop, microseconds
  int pendingLoopFrames_ = 0;  // a loop's frame count, for the next frame handed over
  int skippedInARow_ = 0;
};
