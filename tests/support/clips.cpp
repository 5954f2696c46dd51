#include "clips.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>
#include "process.h"

namespace {

constexpr int kStep = 32;  // colour step between numbered frames: far above the coding error
constexpr int kTolerance = 10;

// Runs ffmpeg with these arguments (after its quiet, non-interactive options) and waits
// for it; what it printed is part of the error when it fails.
void runFfmpeg(const std::vector<std::string>& arguments, const std::string& program = "ffmpeg") {
  ProcessOptions options;
  options.argv = {program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  ChildProcess ffmpeg(options);
  const std::optional<ExitStatus> status = ffmpeg.waitExit(std::chrono::minutes(2));
  if (!status || !status->exitedWith(0))
    throw std::runtime_error("ffmpeg failed making " + options.argv.back() + ": " + ffmpeg.err());
}

std::vector<std::string> videoEncoding(const std::string& output, int frames, bool moovFirst) {
  std::vector<std::string> a = {"-frames:v", std::to_string(frames), "-an", "-c:v", "libx264", "-pix_fmt", "yuv420p"};
  if (moovFirst) a.insert(a.end(), {"-movflags", "+faststart"});
  a.push_back(output);
  return a;
}

std::string size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

bool near(const unsigned char* p, ClipColour c) {
  return std::abs(p[0] - c.r) <= kTolerance && std::abs(p[1] - c.g) <= kTolerance &&
         std::abs(p[2] - c.b) <= kTolerance && p[3] == 255;
}

}  // namespace

ClipColour numberedUpperColour(int k) { return {k * kStep, 255 - k * kStep, 64}; }
ClipColour numberedLowerColour(int k) { return {255 - k * kStep, k * kStep, 192}; }

::testing::AssertionResult showsNumberedFrame(const unsigned char* rgba, int width, int height, int k) {
  if (!rgba) return ::testing::AssertionFailure() << "no pixels";
  struct Probe {
    int x, y;
    bool upper;
  };
  const Probe probes[] = {{0, 0, true},          {width - 1, 0, true},          {width / 2, height / 4, true},
                          {0, height - 1, false}, {width - 1, height - 1, false}, {width / 2, height * 3 / 4, false}};
  for (const Probe& probe : probes) {
    const unsigned char* p = rgba + (static_cast<size_t>(probe.y) * width + probe.x) * 4;
    const ClipColour want = probe.upper ? numberedUpperColour(k) : numberedLowerColour(k);
    if (!near(p, want))
      return ::testing::AssertionFailure()
             << "pixel (" << probe.x << ", " << probe.y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
             << "," << int(p[3]) << ", frame " << k << " has " << want.r << "," << want.g << "," << want.b << ",255";
  }
  return ::testing::AssertionSuccess();
}

int numberedFrameShown(const unsigned char* rgba) { return (rgba[0] + kStep / 2) / kStep; }

bool isOpaqueBlack(const unsigned char* rgba, int width, int height) {
  const size_t n = static_cast<size_t>(width) * height * 4;
  for (size_t i = 0; i < n; i += 4)
    if (rgba[i] || rgba[i + 1] || rgba[i + 2] || rgba[i + 3] != 255) return false;
  return true;
}

PictureDifference pictureDifference(const std::vector<unsigned char>& a, const unsigned char* b, size_t bytes) {
  PictureDifference d;
  for (size_t i = 0; i < bytes && i < a.size(); i++) {
    const int difference = std::abs(a[i] - b[i]);
    if (difference > d.largest) d = {difference, i};
  }
  return d;
}

std::string TestClips::make(const std::string& name, const std::vector<std::string>& arguments) const {
  std::vector<std::string> a = arguments;
  a.push_back(path(name));
  runFfmpeg(a);
  return path(name);
}

std::vector<unsigned char> TestClips::ffmpegRgba(const std::string& clip, int frames) const {
  const std::string raw = clip + ".rgba";
  // The reference is the FFmpeg of the machine the player runs on: its colour
  // conversions differ from one processor's code to another's.
  const char* reference = std::getenv("CORVANEL_REFERENCE_FFMPEG");
  runFfmpeg({"-i", clip, "-frames:v", std::to_string(frames), "-sws_flags", "bilinear", "-pix_fmt", "rgba", "-f",
             "rawvideo", raw},
            reference && *reference ? reference : "ffmpeg");
  std::ifstream in(raw, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TestClips::probe(const std::string& clip, const std::string& entry) const {
  ProcessOptions options;
  options.argv = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                  "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", clip};
  ChildProcess ffprobe(options);
  const std::optional<ExitStatus> status = ffprobe.waitExit(std::chrono::minutes(2));
  if (!status || !status->exitedWith(0)) throw std::runtime_error("ffprobe failed on " + clip + ": " + ffprobe.err());
  std::string out = ffprobe.out();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string TestClips::numbered(const std::string& name, int width, int height, int frames, int fps) const {
  if (frames > 8) throw std::invalid_argument("a numbered clip has at most 8 frames");
  const std::string upper = "lt(Y,H/2)";
  const std::string step = std::to_string(kStep);
  const std::string graph = "nullsrc=s=" + size(width, height) + ":r=" + std::to_string(fps) +
                            ",format=rgb24,geq=r='if(" + upper + ",N*" + step + ",255-N*" + step + ")'" +
                            ":g='if(" + upper + ",255-N*" + step + ",N*" + step + ")'" + ":b='if(" + upper +
                            ",64,192)'";
  std::vector<std::string> a = {"-f", "lavfi", "-i", graph};
  const std::vector<std::string> encoding = videoEncoding(path(name), frames, false);
  a.insert(a.end(), encoding.begin(), encoding.end());
  runFfmpeg(a);
  return path(name);
}

std::string TestClips::solid(const std::string& name, int width, int height, int frames, int fps,
                             ClipColour colour) const {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", colour.r & 0xFF, colour.g & 0xFF, colour.b & 0xFF);
  std::vector<std::string> a = {"-f", "lavfi", "-i",
                                std::string("color=c=0x") + hex + ":s=" + size(width, height) + ":r=" + std::to_string(fps)};
  const std::vector<std::string> encoding = videoEncoding(path(name), frames, false);
  a.insert(a.end(), encoding.begin(), encoding.end());
  runFfmpeg(a);
  return path(name);
}

std::string TestClips::pattern(const std::string& name, int width, int height, int frames, int fps,
                               bool moovFirst) const {
  std::vector<std::string> a = {"-f", "lavfi", "-i",
                                "testsrc2=s=" + size(width, height) + ":r=" + std::to_string(fps)};
  const std::vector<std::string> encoding = videoEncoding(path(name), frames, moovFirst);
  a.insert(a.end(), encoding.begin(), encoding.end());
  runFfmpeg(a);
  return path(name);
}

std::string TestClips::soundOnly(const std::string& name) const {
  runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-vn", "-c:a", "aac", path(name)});
  return path(name);
}

std::string TestClips::firstHalfOf(const std::string& from, const std::string& name) const {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) throw std::runtime_error("nothing to cut in " + from);
  std::ofstream(path(name), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  return path(name);
}

std::string TestClips::text(const std::string& name, const std::string& content) const {
  dir_.write(name, content);
  return path(name);
}
