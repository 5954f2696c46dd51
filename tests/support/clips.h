#pragma once
// Clips made for a test with the ffmpeg command-line tool (H.264 through libx264), in a
// temporary folder removed with the object. The container follows the name's extension:
// .mp4, or .h264 for a raw Annex B stream. Each maker returns the clip's full path and
// throws std::runtime_error when ffmpeg fails.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "temp_dir.h"

struct ClipColour {
  int r, g, b;
};

// Numbered clips: frame k (0..7) is two flat colours, one over the upper half and one over
// the lower half, so that a frame read back tells which frame it is and which way up.
ClipColour numberedUpperColour(int k);
ClipColour numberedLowerColour(int k);

// Whether rgba (width x height x 4, top row first) shows frame k of a numbered clip, with
// alpha 255, judged at the corners and away from the seam between the halves (where
// chroma subsampling blurs the colours), within a tolerance for the lossy coding.
::testing::AssertionResult showsNumberedFrame(const unsigned char* rgba, int width, int height, int k);
// The frame of a numbered clip that rgba shows, judged by its top left pixel.
int numberedFrameShown(const unsigned char* rgba);
// Whether every pixel of rgba (width x height x 4) is (0, 0, 0, 255).
bool isOpaqueBlack(const unsigned char* rgba, int width, int height);
// Counted clips: every frame carries its own number (0 to 4095) as a bar code of thirteen
// stripes across the top quarter of the picture, over a moving test pattern: a white
// stripe at the left, then bit i (the lowest first) as stripe i + 1, white for 1 and black
// for 0. Wide flat stripes read back right through lossy coding, at any size from
// 104 x 32 up.
constexpr int kCountedFrames = 4096;
// The number a counted frame shows (rgba: width x height x 4, top row first), or -1 where
// the picture holds no such code (a black picture, a stripe neither black nor white).
int countedFrameShown(const unsigned char* rgba, int width, int height);

// Encoder arguments for the kinds of clip the tests and benchmarks make (the container
// follows the file's extension).
namespace Coding {
// H.264 as libx264 makes it by default.
std::vector<std::string> h264();
// H.264 with a keyframe every `gop` frames and none between.
std::vector<std::string> h264Gop(int gop);
// H.264 with three B-frames between the other frames throughout.
std::vector<std::string> h264BFrames();
// HEVC (libx265) tagged as players expect it in an mp4.
std::vector<std::string> hevc();
// VP9 (libvpx), at its fastest settings.
std::vector<std::string> vp9();
}  // namespace Coding

// The largest difference of one channel between two RGBA pictures of bytes bytes, and
// where it is (the byte offset).
struct PictureDifference {
  int largest = 0;
  size_t at = 0;
};
PictureDifference pictureDifference(const std::vector<unsigned char>& a, const unsigned char* b, size_t bytes);

class TestClips {
public:
  TestClips() = default;

  // A numbered clip of frames frames (at most 8) at fps frames per second.
  std::string numbered(const std::string& name, int width, int height, int frames, int fps) const;
  // A clip of one flat colour all through.
  std::string solid(const std::string& name, int width, int height, int frames, int fps, ClipColour colour) const;
  // A moving test pattern (testsrc2). moovFirst puts an mp4's index before its data, the
  // way clips prepared for streaming are laid out; otherwise it comes last.
  std::string pattern(const std::string& name, int width, int height, int frames, int fps,
                      bool moovFirst = false) const;
  // A counted clip of frames frames (at most kCountedFrames) at fps frames per second.
  std::string counted(const std::string& name, int width, int height, int frames, int fps,
                      const std::vector<std::string>& coding = Coding::h264()) const;
  // A clip cut from another without re-encoding, `from` seconds in, as
  // `ffmpeg -ss seconds -i clip -c copy cut.mp4` does: the packets from the keyframe before
  // that point are kept and the container's edit list hides the frames before it.
  std::string cutWithoutReencoding(const std::string& clip, const std::string& name, double seconds) const;
  // An HEVC mp4 whose decoder configuration (its hvcC box) is damaged: the container
  // reads, size and all, but no HEVC decoder opens with it.
  std::string damagedHevc(const std::string& name, int width, int height) const;
  // Start codes and random bytes (no picture in them) in a file named as a raw H.264
  // stream, which FFmpeg probes as a VC-1 stream of width x height whose decoder then
  // refuses to open.
  std::string startCodeNoise(const std::string& name, int width, int height) const;
  // An mp4 holding one second of sound and no video.
  std::string soundOnly(const std::string& name) const;
  // The first half of the bytes of the file at from.
  std::string firstHalfOf(const std::string& from, const std::string& name) const;
  // A clip made by ffmpeg from these arguments, followed by the clip's path.
  std::string make(const std::string& name, const std::vector<std::string>& arguments) const;
  // The first frames of a clip as ffmpeg itself decodes and shows them (turned upright
  // as the clip asks) in 8-bit RGBA, converted with the bilinear scaler: frames x the
  // picture's bytes, one after the other.
  std::vector<unsigned char> ffmpegRgba(const std::string& clip, int frames) const;
  // What ffprobe says of the clip's video stream: an entry of -show_entries stream=...
  // (nb_read_frames counts the frames decoded).
  std::string probe(const std::string& clip, const std::string& entry) const;
  // A file holding text (empty text: a zero-byte file).
  std::string text(const std::string& name, const std::string& content) const;

  const std::string& folder() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_.file(name); }

private:
  TempDir dir_;
};
