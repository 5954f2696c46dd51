/*
 * Makes test clips by running the ffmpeg command-line tool as a child process with filter graphs
 * built as strings, and reads pictures back to tell which frame a decoder shows. Numbered clips
 * colour each frame from its index N in steps of kStep, and showsNumberedFrame and
 * numberedFrameShown invert that colouring; counted clips overlay a stripe code that
 * countedFrameShown reads. Each TestClips maker writes into the object's temporary folder through
 * path(name) and returns that path, and the ffmpeg-made ones put it last so runFfmpeg can name it
 * when ffmpeg fails. Other clips are written byte by byte, damaged, or cut from others.
 */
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

// Numbered frame k has red k * 32 in its upper half, so frame 7 reaches 224; a reading off by less
// than 16 still rounds to the right frame.
constexpr int kStep = 32;  // colour step between numbered frames: far above the coding error
// The most one channel may differ from the expected colour in near(), well under half of kStep.
constexpr int kTolerance = 10;
constexpr int kCodeBits = 12;  // 2^12 = kCountedFrames
constexpr int kCodeStripes = kCodeBits + 1;  // the white one first

// Runs ffmpeg with these arguments (after its quiet, non-interactive options) and waits
// for it; what it printed is part of the error when it fails.
void runFfmpeg(const std::vector<std::string>& arguments, const std::string& program = "ffmpeg") {
  ProcessOptions options;
  // -y overwrites an output left from an earlier run, and -nostdin keeps ffmpeg from waiting on
  // the terminal.
  options.argv = {program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  ChildProcess ffmpeg(options);
  const std::optional<ExitStatus> status = ffmpeg.waitExit(std::chrono::minutes(2));
  // No status within two minutes fails like a non-zero exit; argv.back() is the output path each
  // caller puts last.
  if (!status || !status->exitedWith(0))
    throw std::runtime_error("ffmpeg failed making " + options.argv.back() + ": " + ffmpeg.err());
}

std::vector<std::string> videoEncoding(const std::string& output, int frames, bool moovFirst) {
  // -frames:v bounds the otherwise endless lavfi sources, and -an leaves sound out.
  std::vector<std::string> a = {"-frames:v", std::to_string(frames), "-an", "-c:v", "libx264", "-pix_fmt", "yuv420p"};
  // +faststart rewrites the mp4 so that its moov index comes before the media data.
  if (moovFirst) a.insert(a.end(), {"-movflags", "+faststart"});
  a.push_back(output);
  return a;
}

std::string size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

bool near(const unsigned char* p, ClipColour c) {
  // Alpha must be exactly 255, besides each colour channel lying within kTolerance.
  return std::abs(p[0] - c.r) <= kTolerance && std::abs(p[1] - c.g) <= kTolerance &&
         std::abs(p[2] - c.b) <= kTolerance && p[3] == 255;
}

}  // namespace

int countedFrameShown(const unsigned char* rgba, int width, int height) {
  if (!rgba) return -1;
  // The offset of the row one eighth of the way down, the middle of the code band that fills the
  // top quarter.
  const size_t row = static_cast<size_t>(height / 8) * width;
  int frame = 0;
  for (int stripe = 0; stripe < kCodeStripes; stripe++) {
    // The sample sits at the centre of stripe s: at width 104 each stripe is 8 pixels wide, so
    // stripe 0 is read at x 4 and stripe 1 at x 12.
    const unsigned char* p = rgba + (row + static_cast<size_t>((2 * stripe + 1) * width / (2 * kCodeStripes))) * 4;
    const bool white = p[0] > 170 && p[1] > 170 && p[2] > 170;
    // A channel above 85 on a stripe that is not white in all three channels is neither black nor
    // white, so no code is there.
    if (!white && (p[0] > 85 || p[1] > 85 || p[2] > 85)) return -1;
    // Without the white leading stripe the picture holds no code, which is how a black picture
    // gives -1.
    if (stripe == 0 && !white) return -1;
    // Stripe s carries bit s - 1: frame 5 (binary 101) has stripes 1 and 3 white and the others
    // black.
    if (stripe > 0 && white) frame |= 1 << (stripe - 1);
  }
  return frame;
}

namespace Coding {
std::vector<std::string> h264() { return {"-c:v", "libx264", "-pix_fmt", "yuv420p"}; }
// -keyint_min equal to -g and a scene-cut threshold of 0 keep the encoder from adding or moving
// keyframes, so one falls exactly every gop frames.
std::vector<std::string> h264Gop(int gop) {
  return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", std::to_string(gop), "-keyint_min", std::to_string(gop),
          "-sc_threshold", "0"};
}
std::vector<std::string> h264BFrames() {
  // b-adapt=0 keeps the three B-frames fixed rather than chosen per scene.
  return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params", "bframes=3:b-adapt=0:b-pyramid=normal"};
}
std::vector<std::string> hevc() {
  return {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params", "log-level=error", "-tag:v", "hvc1"};
}
std::vector<std::string> vp9() {
  return {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-deadline", "realtime", "-cpu-used", "8"};
}
}  // namespace Coding

// Frame 2 gives (64, 191, 64) above and (191, 64, 192) below; the halves differ in every channel,
// so a picture turned upside down fails the check.
ClipColour numberedUpperColour(int k) { return {k * kStep, 255 - k * kStep, 64}; }
ClipColour numberedLowerColour(int k) { return {255 - k * kStep, k * kStep, 192}; }

::testing::AssertionResult showsNumberedFrame(const unsigned char* rgba, int width, int height, int k) {
  if (!rgba) return ::testing::AssertionFailure() << "no pixels";
  struct Probe {
    int x, y;
    bool upper;
  };
  // Three probes per half: its two outer corners and a point a quarter of the height from its
  // edge, clear of the seam at half height.
  const Probe probes[] = {{0, 0, true},          {width - 1, 0, true},          {width / 2, height / 4, true},
                          {0, height - 1, false}, {width - 1, height - 1, false}, {width / 2, height * 3 / 4, false}};
  for (const Probe& probe : probes) {
    // Rows are indexed top first, four bytes a pixel.
    const unsigned char* p = rgba + (static_cast<size_t>(probe.y) * width + probe.x) * 4;
    const ClipColour want = probe.upper ? numberedUpperColour(k) : numberedLowerColour(k);
    // The first probe off its colour ends the check, and the message gives both the pixel read and
    // the colour wanted.
    if (!near(p, want))
      return ::testing::AssertionFailure()
             << "pixel (" << probe.x << ", " << probe.y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
             << "," << int(p[3]) << ", frame " << k << " has " << want.r << "," << want.g << "," << want.b << ",255";
  }
  return ::testing::AssertionSuccess();
}

// Only the red channel of the top left pixel is used, rounded to the nearest step: a red of 99
// gives (99 + 16) / 32 = 3.
int numberedFrameShown(const unsigned char* rgba) { return (rgba[0] + kStep / 2) / kStep; }

bool isOpaqueBlack(const unsigned char* rgba, int width, int height) {
  // The byte count of the whole picture; each pixel's four bytes are checked in turn.
  const size_t n = static_cast<size_t>(width) * height * 4;
  for (size_t i = 0; i < n; i += 4)
    if (rgba[i] || rgba[i + 1] || rgba[i + 2] || rgba[i + 3] != 255) return false;
  return true;
}

PictureDifference pictureDifference(const std::vector<unsigned char>& a, const unsigned char* b, size_t bytes) {
  PictureDifference d;
  // Only as many bytes as both a holds and bytes allows are compared; b must hold at least that
  // many.
  for (size_t i = 0; i < bytes && i < a.size(); i++) {
    const int difference = std::abs(a[i] - b[i]);
    // Strictly greater keeps the first offset among equal largest differences; identical pictures
    // give 0 at offset 0.
    if (difference > d.largest) d = {difference, i};
  }
  return d;
}

std::string TestClips::make(const std::string& name, const std::vector<std::string>& arguments) const {
  std::vector<std::string> a = arguments;
  // The output path goes last, after the caller's arguments.
  a.push_back(path(name));
  runFfmpeg(a);
  return path(name);
}

std::vector<unsigned char> TestClips::ffmpegRgba(const std::string& clip, int frames) const {
  // The raw frames land next to the clip, with .rgba appended to its name, and are read back
  // whole.
  const std::string raw = clip + ".rgba";
  // The reference is the FFmpeg of the machine the player runs on: its colour
  // conversions differ from one processor's code to another's.
  const char* reference = std::getenv("CORVANEL_REFERENCE_FFMPEG");
  runFfmpeg({"-i", clip, "-frames:v", std::to_string(frames), "-sws_flags", "bilinear", "-pix_fmt", "rgba", "-f",
             "rawvideo", raw},
            reference && *reference ? reference : "ffmpeg");
  std::ifstream in(raw, std::ios::binary);
  // Every byte ffmpeg wrote: up to frames pictures of width x height x 4 bytes each, one after the
  // other.
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TestClips::probe(const std::string& clip, const std::string& entry) const {
  ProcessOptions options;
  // -count_frames decodes the whole stream so that entries such as nb_read_frames have a value;
  // the output format prints bare values, one a line.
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
  // Frame 8 would need a red of 8 * 32 = 256 in the upper half, past a byte's range.
  if (frames > 8) throw std::invalid_argument("a numbered clip has at most 8 frames");
  // geq's condition for the upper half of the picture; N in the expressions below is the frame
  // index.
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
  // Each channel is masked to one byte so that the text is six hex digits plus the terminator, the
  // 8 bytes of hex.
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

std::string TestClips::counted(const std::string& name, int width, int height, int frames, int fps,
                               const std::vector<std::string>& coding) const {
  // kCountedFrames is 2 to the power kCodeBits, the most numbers the twelve bit stripes hold.
  if (frames > kCountedFrames) throw std::invalid_argument("a counted clip has at most 4096 frames");
  const std::string rate = ":r=" + std::to_string(fps);
  // Stripe s of the code band: white for the first, else bit s - 1 of the frame number.
  const std::string stripe = "floor(X*" + std::to_string(kCodeStripes) + "/W)";
  // The band is a quarter of the height; luma 235 and 16 are white and black in limited-range
  // video, and chroma 128 keeps it grey. For stripe 0 the bit term is mod(2N, 2), always 0, so
  // only eq(stripe, 0) makes it white.
  const std::string code = "nullsrc=s=" + size(width, height / 4) + rate + ",geq=lum='if(eq(" + stripe +
                           ",0)+mod(floor(N/pow(2," + stripe + "-1)),2),235,16)':cb=128:cr=128";
  // The code band is overlaid at the top left of the moving pattern, and -frames:v bounds both
  // endless sources.
  std::vector<std::string> a = {"-f", "lavfi", "-i", "testsrc2=s=" + size(width, height) + rate, "-f", "lavfi", "-i",
                                code, "-filter_complex", "[0:v][1:v]overlay=0:0:shortest=1", "-frames:v",
                                std::to_string(frames), "-an"};
  // The coding arguments sit between the input options and the output path, so they apply to the
  // output.
  a.insert(a.end(), coding.begin(), coding.end());
  a.push_back(path(name));
  runFfmpeg(a);
  return path(name);
}

std::string TestClips::cutWithoutReencoding(const std::string& clip, const std::string& name, double seconds) const {
  char from[32];
  // Seconds as text with three decimals: 1.5 becomes 1.500.
  std::snprintf(from, sizeof from, "%.3f", seconds);
  // -ss before -i seeks in the input, and -c copy keeps the packets as they were coded.
  runFfmpeg({"-ss", from, "-i", clip, "-c", "copy", path(name)});
  return path(name);
}

std::string TestClips::damagedHevc(const std::string& name, int width, int height) const {
  // Ten frames of a counted HEVC clip at 25 fps are made under a separate name, then copied with
  // the damage.
  const std::string whole = counted(name + ".whole.mp4", width, height, 10, 25, Coding::hevc());
  std::ifstream in(whole, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The box: its type, 22 bytes of profile, sizes and NAL length size, the count of
  // arrays, then each array's type (1 byte) and count (2 bytes) and each NAL unit's
  // length (2 bytes). The first unit's length made far longer than the box.
  const size_t box = bytes.find("hvcC");
  // Past the type (4) and the 22 bytes, one byte counts the arrays and the first array's type and
  // count take 3 more, landing on the first unit's two-byte length.
  const size_t firstLength = box + 4 + 22 + 1 + 3;
  // A clip with no hvcC, or too short to hold the length, throws instead of being written.
  if (box == std::string::npos || firstLength + 2 > bytes.size())
    throw std::runtime_error("no decoder configuration in " + whole);
  // Both bytes at 0xff make the length 65535.
  bytes[firstLength] = bytes[firstLength + 1] = '\xff';
  std::ofstream(path(name), std::ios::binary) << bytes;
  return path(name);
}

std::string TestClips::startCodeNoise(const std::string& name, int width, int height) const {
  // Random bytes, never zero so that no start code hides among them: a fixed sequence,
  // the same file on every run.
  unsigned state = 12345;
  const auto noise = [&state](std::string& bytes) {
    for (int i = 0; i < 64; i++) {
      state = state * 1103515245u + 12345u;
      // The modulo gives 0 to 254, so each byte is 1 to 255.
      bytes += static_cast<char>(1 + (state >> 16) % 255);
    }
  };
  // A VC-1 advanced-profile sequence header: profile 3, level 3, 4:2:0, the coded size,
  // then flags whose "progressive segmented frame" bit no decoder supports; an entry
  // point of zeros; then frame start codes; noise after each.
  const unsigned long long w = width / 2 - 1, h = height / 2 - 1;
  const unsigned long long bits = (0b11ull << 46) | (0b011ull << 43) | (0b01ull << 41) | (w << 20) | (h << 8) |
                                  (0b0000'1'1'00ull);
  std::string bytes("\0\0\1\x0f", 4);
  // The six low bytes of bits, highest first, follow the header's four-byte start code.
  for (int shift = 40; shift >= 0; shift -= 8) bytes += static_cast<char>(bits >> shift & 0xff);
  noise(bytes);
  // The entry point's start code and its four zero bytes.
  bytes += std::string("\0\0\1\x0e\0\0\0\0", 8);
  noise(bytes);
  // 300 frame start codes, each followed by its own 64 noise bytes from the continuing sequence.
  for (int frame = 0; frame < 300; frame++) {
    bytes += std::string("\0\0\1\x0d", 4);
    noise(bytes);
  }
  std::ofstream(path(name), std::ios::binary) << bytes;
  return path(name);
}

std::string TestClips::soundOnly(const std::string& name) const {
  // -vn keeps video out, so the mp4 holds only the one-second 440 Hz tone.
  runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-vn", "-c:a", "aac", path(name)});
  return path(name);
}

std::string TestClips::firstHalfOf(const std::string& from, const std::string& name) const {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or empty source (the stream reads nothing) throws rather than writing an empty file.
  if (bytes.empty()) throw std::runtime_error("nothing to cut in " + from);
  // Integer halving: a 1001-byte file keeps its first 500 bytes.
  std::ofstream(path(name), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  return path(name);
}

std::string TestClips::text(const std::string& name, const std::string& content) const {
  // Written directly through the folder, without ffmpeg.
  dir_.write(name, content);
  return path(name);
}
