#pragma once
// The decoding half of the video kit: demultiplexes one clip file and decodes its video
// stream frame after frame, with FFmpeg. One owner at a time (the player guards it with
// a lock); it starts no threads of its own.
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

  // Opens the file's best video stream. The decoder runs single-threaded (thread_count 1):
  // a mix keeps up to fifty clips open, and fifty thread pools would cost far more memory
  // than they save time on clips this size. Every other stream (audio, data) is discarded
  // by the demuxer, so it is never even read into packets. False when the file cannot be
  // opened or holds no video stream that FFmpeg can decode.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return format_ != nullptr; }

  // Decodes the next frame of the stream into out (which is unreferenced first). False at
  // the end of the stream, or where the data cannot be decoded any further; packets that
  // fail to decode on their own are skipped.
  bool decodeNext(AVFrame* out);

  // Back to the first frame without reopening, so a loop shows no pause: a container
  // with timestamps (mp4) seeks to the stream's start time; a raw elementary stream
  // (.h264), which has neither timestamps nor an index, seeks to byte 0. Reopens the file
  // as a last resort.
  bool rewind();

  // Frames per second the clip is meant to play at: the stream's frame rate as FFmpeg
  // reads it (for a raw .h264, the stream's own timing information, or FFmpeg's 25
  // otherwise), kept within 1..240 so that a damaged header cannot make playback spin.
  double frameRate() const { return frameRate_; }

  // The frame count the container gives: the stream's own count (mp4 keeps one in its
  // sample table) or, for a container that only gives a duration (the stream's, else the
  // file's, as Matroska does), that duration times the frame rate, rounded. 0 when it
  // gives neither, as a raw .h264 does (a duration FFmpeg merely estimates from the bit
  // rate is not taken as given).
  int totalFrames() const { return totalFrames_; }

private:
  bool openFile();
  bool seekToStart();

  std::string path_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  bool draining_ = false;
  bool seekByBytes_ = false;
  long long startTime_ = 0;
  double frameRate_ = 25.0;
  int totalFrames_ = 0;
};
