#pragma once
// The video kit: plays one clip file (H.264 in .mp4, raw .h264, or anything else FFmpeg
// decodes) on a decode thread of its own, at the clip's frame rate, looping, silent, and
// hands out each frame as 8-bit RGBA pixels.
//
// Threads: every operation below is meant for the main thread, except setPaused,
// isPaused, getCurrentFrame and restartMovie, which may also be called from another one
// (the mix's MIDI handler pauses, restarts and plays clips). Each open player runs one
// decode thread with a single-threaded decoder; a paused player's thread sleeps on a
// condition variable and takes no CPU.
#include <memory>
#include <string>
#include "ofxOMXPlayerSettings.h"

class ofxOMXPlayer {
public:
  // A player with no clip: size 0 x 0, no thread, no buffers.
  ofxOMXPlayer();
  ~ofxOMXPlayer();  // as close()
  ofxOMXPlayer(const ofxOMXPlayer&) = delete;
  ofxOMXPlayer& operator=(const ofxOMXPlayer&) = delete;

  // Opens settings.videoPath (relative to the data folder unless absolute), closing any
  // clip open before, and starts the decode thread, playing. Only what the size and the
  // frame count need is done here (the container's header is read); the decoder, the
  // frame buffers and the first decode are left to the decode thread, so that a mix
  // opens fifty clips at once without a stall. Until that first frame is decoded the
  // pixels read opaque black. False for a file that is missing, not a regular file (a
  // FIFO would block), unreadable, not a video or too large; the player is then as
  // freshly constructed (size 0 x 0) and safe to use or destroy.
  bool setup(ofxOMXPlayerSettings settings);

  // The video size as shown (a clip stored lying on its side and meant to be turned by a
  // quarter turn reports its upright size) after a successful setup; 0 before and after
  // a failed one.
  int getWidth() const;
  int getHeight() const;

  // A paused clip holds its current frame. Playing again, the frame on show stays for
  // its whole duration once more, then the clip goes on where it stopped. No effect with
  // no clip. A clip paused for more than a quarter of a second gives its decoder's memory
  // back: played on, it decodes its way again from its start to the frame it holds (the
  // frame on show stays meanwhile), while restarted it shows its first frame at once.
  void setPaused(bool paused);
  // True with no clip open.
  bool isPaused() const;

  // Index of the frame on show: 0 for the first frame, one more for each frame shown
  // since, back to 0 when the clip loops or restarts. 0 with no clip.
  int getCurrentFrame() const;
  // The number of frames the clip shows, as its container tells (an mp4's index less
  // the frames an edit list hides and those before the first keyframe); 0 when it gives
  // none, as a raw .h264 stream does. 0 with no clip.
  int getTotalNumFrames() const;

  // A request, performed at the player's next update: the clip goes back to its first
  // frame and plays. Dropped by close(). The decode thread readies the pixel buffers in
  // the meantime, so the update that performs it and the next updatePixels stay cheap.
  void restartMovie();
  // The player's per-frame step. The main loop runs it through the update hook that setup
  // registers, right after the app's own update; code that runs without the loop (tests,
  // tools) may call it itself. Main thread. It performs a pending restart, returning with
  // the first frame on show so that the next updatePixels reads it (the first frame is
  // kept decoded, so this converts it and decodes nothing), and gives the pages of the
  // pixel buffer back to the system when updatePixels was not called since the previous
  // step (the buffer then reads as zero until the next updatePixels).
  void update();

  // Copies the frame on show into the player's own pixel buffer, on every call, playing
  // or paused, so that whatever the program changed in the buffer since is overwritten.
  // The frame was converted to RGBA once, on the decode thread and outside the lock this
  // copy takes: this is a plain copy, never kept waiting by a conversion.
  void updatePixels();
  // The player's own buffer: width x height x 4 bytes, RGBA, rows of width x 4, top row
  // first. Writable. Valid from a successful setup until close (zero before the first
  // updatePixels); null with no clip.
  unsigned char* getPixels();

  // Stops and joins the decode thread, drops a pending restart and releases the
  // decoder and the buffers. The player is then as freshly constructed.
  void close();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
