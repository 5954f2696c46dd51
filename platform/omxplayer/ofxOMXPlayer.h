#pragma once
// The video kit: plays one clip file (H.264 in .mp4, raw .h264, or anything else FFmpeg
// decodes) on a decode thread of its own, looping, silent, and hands out each frame as
// 8-bit RGBA pixels.
//
// Time: each clip keeps one clock. A frame is due at the moment the clip's run started
// plus the frame's timestamp (a clip without timestamps, as a raw .h264, at its frame
// rate), and each loop adds the clip's duration. The picture on show at any moment is
// the last frame due by then: a frame that was not ready in time is skipped, never shown
// late at the cost of the ones after it, so clip time keeps to wall time on a busy
// machine too, and a clip of 50 or 60 frames a second shown by a program at 25 or 30
// shows at each of its frames the clip's frame due then. The clock waits, rather than
// running ahead of a picture, while the clip has nothing to show yet: from the opening
// until its first frame is decoded, and while a clip played on after it gave its decoder
// back decodes its way to where it stopped.
//
// Threads: every operation below is for the main thread. None of them waits for the
// decode thread: they post what they want and read what the decode thread has published
// (through a lock held only to hand frames over, never while decoding or converting).
// The decode thread alone owns the decoder once setup returns. A paused player's thread
// sleeps and takes no CPU once it has settled.
#include <functional>
#include <memory>
#include <string>
#include "ofxOMXPlayerClock.h"
#include "ofxOMXPlayerSettings.h"

class ofxOMXPlayer {
public:
  // A player with no clip: size 0 x 0, no thread, no buffers. Frames follow the steady
  // clock.
  ofxOMXPlayer();
  ~ofxOMXPlayer();  // as close()
  ofxOMXPlayer(const ofxOMXPlayer&) = delete;
  ofxOMXPlayer& operator=(const ofxOMXPlayer&) = delete;

  // Opens settings.videoPath (relative to the data folder unless absolute), closing any
  // clip open before, and starts the decode thread, playing: decoding starts with the
  // player's next update, updatePixels or getCurrentFrame, so that a clip paused right
  // after its setup, as the program leaves the clips it opens, decodes nothing until it
  // primes (see setPaused). Only what the size, the frame count and the check of the
  // decoder need is done here (the container's header is read and the decoder opened
  // once and closed again); decoding is left to the decode thread, so that a mix opens
  // fifty clips at once without a stall. Until the
  // first frame is decoded the pixels read opaque black. False for a file that is
  // missing, not a regular file (a FIFO would block), unreadable, not a video, too large
  // or whose decoder cannot be opened (that last prints one line naming the clip); the
  // player is then as freshly constructed (size 0 x 0) and safe to use or destroy.
  bool setup(ofxOMXPlayerSettings settings);

  // The video size as shown (a clip stored lying on its side and meant to be turned by a
  // quarter turn reports its upright size) after a successful setup; 0 before and after
  // a failed one.
  int getWidth() const;
  int getHeight() const;

  // Pausing stops the clip's clock and holds the frame on show; playing again starts the
  // clock where it stopped (the frame on show stays for what was left of its time). No
  // effect with no clip. A clip paused for kRetireDelay after it was played gives its
  // decoder's memory back: played on, it decodes its way again from its start to the
  // frame it holds (the frame on show stays and the clock waits meanwhile), while
  // restarted it shows its first frame at once. A clip opened and left paused and unread
  // for kPrimeDelay has its first frame decoded and kept, the decoder closed again.
  void setPaused(bool paused);
  // True with no clip open.
  bool isPaused() const;

  // Index of the frame on show at this moment of the clip's clock: 0 for the first frame,
  // counting the frames of the clip (those skipped too), back to 0 when the clip loops or
  // restarts. 0 with no clip.
  int getCurrentFrame() const;
  // The number of frames the clip shows, as its container tells (an mp4's index less
  // the frames an edit list hides and those before the first keyframe); for a clip whose
  // container gives none (a raw .h264 stream), 0 until it has played through once, then
  // the number of its frames. 0 with no clip.
  int getTotalNumFrames() const;

  // A request, performed at the player's next update: the clip goes back to its first
  // frame and plays, unless setPaused(true) came after the request (then it goes back
  // and stays paused). Dropped by close(). The decode thread readies the first frame's
  // pixels meanwhile, so that the update that performs it stays cheap.
  void restartMovie();
  // The player's per-frame step. The main loop runs it through the update hook that setup
  // registers, right after the app's own update; code that runs without the loop (tests,
  // tools) may call it itself. It performs a pending restart, returning with the first
  // frame on show so that the next updatePixels reads it (converted ahead by the decode
  // thread, or here from the first frame it kept decoded, or for a clip never decoded,
  // decoded here by a decoder of the call's own), and gives the pages of the pixel buffer
  // back to the system when updatePixels was not called since the previous step (the
  // buffer then reads as zero until the next updatePixels).
  void update();

  // Copies the frame on show into the player's own pixel buffer, on every call, playing
  // or paused, so that whatever the program changed in the buffer since is overwritten.
  // The frame was converted to RGBA ahead, on the decode thread: this is a plain copy,
  // never kept waiting by a conversion.
  void updatePixels();
  // The player's own buffer: width x height x 4 bytes, RGBA, rows of width x 4, top row
  // first. Writable. Valid from a successful setup until close (zero before the first
  // updatePixels); null with no clip.
  unsigned char* getPixels();

  // Stops and joins the decode thread, drops a pending restart and releases the
  // decoder and the buffers. The player is then as freshly constructed.
  void close();

  // What the decode thread is doing: its state, changed only by the decode thread as it
  // carries out what the main thread posted.
  enum class State {
    kNotLoaded,  // no clip, or nothing decoded yet; the decoder closed
    kPrimed,     // opened paused and never played: its first frame kept, the decoder closed
    kPlaying,    // decoding ahead of the clock
    kPaused,     // holding its frame, the decoder kept open for a while
    kRetired,    // played, then paused long enough to give its decoder back
    kEnded,      // at the end of a clip that does not loop, holding its last frame
    kFailed,     // the clip cannot be decoded: it shows nothing
    kClosing,
  };
  // A clip paused this long after it played gives its decoder back.
  static constexpr int kRetireDelayMs = 250;
  // A clip opened paused and unread this long primes: the clips a mix plays at once
  // (asked for in the frame that opens them) go straight to their decoding.
  static constexpr int kPrimeDelayMs = 100;

  // --- For tests of the schedule: time and the decode thread's work driven by hand. ---
  // A player whose frames follow clock (which must outlive it) and that starts no decode
  // thread: the decode thread's work happens only in runDecodeWork, on the caller's
  // thread, so that a test decides when it happens and what time it is meanwhile.
  explicit ofxOMXPlayer(const ofxOMXPlayerClock& clock);
  // Does all the work the decode thread would do at the clock's present time, until it
  // would sleep (until a later time or until it is asked for something). Only for a
  // player made with the constructor above; does nothing otherwise.
  void runDecodeWork();
  State decodeState() const;
  // Frames the decoder gave out, and those converted to RGBA, since setup.
  int framesDecoded() const;
  int framesConverted() const;
  // Called on the decode side after each frame the decoder gives out (where a test moves
  // its clock, as a slow decoder would). Set before setup.
  void setDecodeHook(std::function<void()> hook);

private:
  struct Impl;
  const ofxOMXPlayerClock& clock_;
  const bool stepped_;
  std::function<void()> decodeHook_;
  std::unique_ptr<Impl> impl_;
};
