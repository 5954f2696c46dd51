#pragma once
// The decoding half of the video kit: demultiplexes one clip file and decodes its video
// stream frame after frame, with FFmpeg. One owner at a time (the player's decode thread,
// once the player has set it up); it starts no threads of its own.
//
// Every libav call's result is checked. Once the container is open, the first failure
// prints one line to standard output naming the clip and libav's text for the error;
// later ones print nothing, so a damaged clip looping in a mix does not flood the output.
// Files whose container cannot be opened are refused silently (the program tells the
// performer in its own words).
#include <chrono>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

class ofxOMXClipDecoder {
public:
  ofxOMXClipDecoder() = default;
  ~ofxOMXClipDecoder();
  ofxOMXClipDecoder(const ofxOMXClipDecoder&) = delete;
  ofxOMXClipDecoder& operator=(const ofxOMXClipDecoder&) = delete;

  // Opens the file's best video stream and reads what the container tells about it (size,
  // turn, frame count, rate) without decoding anything where the container says enough,
  // as an mp4 does; a raw .h264 is probed. Only regular files are opened: a FIFO or a
  // device would block the caller. Every other stream (audio, data) is discarded by the
  // demuxer, so it is never even read into packets. False when the file cannot be
  // opened or holds no video stream that FFmpeg can decode.
  bool openContainer(const std::string& path);
  // Makes the decoder ready; the costly half of opening, meant for the player's thread.
  // The decoder runs single-threaded (thread_count 1): a mix keeps up to fifty clips
  // open, and fifty thread pools would cost far more memory than they save time. A
  // decoder that cannot be opened is freed again: false, and the decoder stays closed.
  bool openCodec();
  // Both halves at once.
  bool open(const std::string& path) { return openContainer(path) && openCodec(); }
  void close();
  // Gives the decoder's memory back and keeps the container open; openCodec makes it
  // ready again, after which rewind starts from the first frame.
  void closeCodec();
  bool isOpen() const { return format_ != nullptr; }
  bool isCodecOpen() const { return codec_ != nullptr; }

  // Decodes the next frame of the stream into out (which is unreferenced first). False at
  // the end of the stream, or where the data cannot be decoded any further; packets that
  // fail to decode on their own are skipped (the first such failure is reported), and so
  // are frames the container hides (an edit list's) and the frames before the first
  // keyframe, which have nothing to be decoded from.
  bool decodeNext(AVFrame* out);
  // The same, but giving up between two packets once the deadline has passed: then it
  // returns kLater and a later call goes on where this one stopped.
  enum Result { kFrame, kLater, kEnd };
  Result decodeBefore(AVFrame* out, std::chrono::steady_clock::time_point deadline);

  // Back to the first frame without reopening, so a loop shows no pause: a container
  // with timestamps (mp4) seeks to the stream's start time; a raw elementary stream
  // (.h264), which has neither timestamps nor an index, seeks to byte 0. Reopens the file
  // as a last resort. False, doing nothing, while the decoder is closed.
  bool rewind();

  // Prints what failed and libav's text for code, on one line naming the clip, unless a
  // line was printed for this clip already.
  void report(const char* what, int code);
  // Prints nothing at all: for a second decoder of a clip whose first one reports.
  void silence() { silenced_ = true; }

  // The stored picture's size, as the container gives it (0 before openContainer).
  int width() const { return width_; }
  int height() const { return height_; }
  // The clockwise turn the clip is to be shown with: 0, 90, 180 or 270, from the display
  // matrix or the older "rotate" tag; other angles and mirrored matrices count as 0.
  int rotation() const { return rotation_; }

  // Frames per second the clip is meant to play at: the stream's frame rate as FFmpeg
  // reads it (for a raw .h264, the stream's own timing information, or FFmpeg's 25
  // otherwise), kept within 1..240 so that a damaged header cannot make playback spin.
  double frameRate() const { return frameRate_; }
  // Whether the frames carry presentation times: a raw .h264 has none, and its frames
  // are shown at frameRate().
  bool hasTimestamps() const { return hasTimestamps_; }
  // A frame's presentation time in seconds; negative when it has none.
  double secondsOf(const AVFrame* frame) const;
  // How long a frame is meant to stay on screen by its own duration, in seconds; 0 when
  // it does not say.
  double durationOf(const AVFrame* frame) const;

  // The number of frames the clip shows: for a container with an index (mp4), its
  // entries less those an edit list hides and those before the first keyframe; else the
  // stream's own count or, for a container that only gives a duration (the stream's,
  // else the file's, as Matroska does), that duration times the frame rate, rounded. 0
  // when it gives none, as a raw .h264 does (a duration FFmpeg merely estimates from the
  // bit rate is not taken as given).
  int totalFrames() const { return totalFrames_; }

private:
  bool openFile();
  bool seekToStart();
  void readRotation();
  void countFrames();

  std::string path_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  bool draining_ = false;
  bool seekByBytes_ = false;
  bool hasTimestamps_ = true;
  bool keyframeSeen_ = false;
  bool reported_ = false;
  bool silenced_ = false;
  long long startTime_ = 0;
  int startFlags_ = 0;
  double timeBase_ = 0;
  double frameRate_ = 25.0;
  int width_ = 0;
  int height_ = 0;
  int rotation_ = 0;
  int totalFrames_ = 0;
};
