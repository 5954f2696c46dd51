// The video kit's costs, each as a ratio to a baseline measured in the same run:
// decoding against the ffmpeg command line, updatePixels against a plain memcpy, and the
// memory, CPU and latency of players as a mix holds them.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <algorithm>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "clips.h"
#include "ofLog.h"
#include "ofxOMXClipDecoder.h"
#include "ofxOMXPlayer.h"
#include "ofxOMXRgbaConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// The bench's clips, made once with the ffmpeg command line (libx264 at its default
// settings, as a performer's clips would be, unless said otherwise) by the tests' clip
// makers, and removed at exit.
class BenchClips {
public:
  BenchClips() {
    ofSetLogLevel(OF_LOG_SILENT);
    make("long720.mp4", 250);
    make("short720.mp4", 75);
    make("limited720.mp4", 100);
    make("full720.mp4", 100, {"-pix_fmt", "yuvj420p"});
    make("gop720.mp4", 100, {"-g", "50"});
    // Cut without re-encoding: an edit list hides the 32 frames before the cut.
    made_.cutWithoutReencoding(path("gop720.mp4"), "cut720.mp4", 1.3);
    make("loop720.mp4", 25);
    make("loop720.h264", 25);
    made_.counted("gop250-720.mp4", 1280, 720, 100, 25, Coding::h264Gop(250));
    made_.counted("bframes720.mp4", 1280, 720, 50, 25, Coding::h264BFrames());
    made_.counted("hevc720.mp4", 1280, 720, 50, 25, Coding::hevc());
    made_.counted("vp9-720.webm", 1280, 720, 50, 25, Coding::vp9());
  }
  std::string path(const std::string& name) const { return made_.path(name); }

private:
  void make(const std::string& name, int frames, std::vector<std::string> encoding = {"-pix_fmt", "yuv420p"}) {
    std::vector<std::string> a = {"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25", "-frames:v", std::to_string(frames),
                                  "-an", "-c:v", "libx264"};
    a.insert(a.end(), encoding.begin(), encoding.end());
    made_.make(name, a);
  }
  TestClips made_;
};

const BenchClips& clips() {
  static BenchClips made;
  return made;
}

constexpr size_t kFrameBytes = 1280 * 720 * 4;  // 3,686,400

// --- decode throughput ------------------------------------------------------------------

// The decode thread's work for every frame of the clip: decode, then convert to RGBA.
int kitDecodeAll(const std::string& path, unsigned char* rgba) {
  ofxOMXClipDecoder decoder;
  ofxOMXRgbaConverter converter;
  AVFrame* frame = av_frame_alloc();
  int frames = 0;
  if (decoder.open(path)) {
    while (decoder.decodeNext(frame)) {
      converter.convert(frame, rgba, 1280, 720);
      frames++;
    }
  }
  av_frame_free(&frame);
  return frames;
}

// The command line decoding the same clip to RGBA with one thread for decoding and
// filtering; the null muxer takes the RGBA frames without copying them. Its CPU time.
double cliDecode(const std::string& path, int frames) {
  return runCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-threads", "1", "-filter_threads", "1",
              "-filter_complex_threads", "1", "-i", path, "-frames:v", std::to_string(frames), "-vf", "format=rgba",
              "-f", "null", "-"});
}

// Both sides are timed in CPU time, which the other work on a shared machine disturbs far
// less than wall time, and the command line's start-up (a run decoding one frame) is taken
// out of its time.
void BM_DecodeThroughputVsFfmpegCli(benchmark::State& state) {
  const std::string path = clips().path("long720.mp4");
  std::unique_ptr<unsigned char[]> rgba(new unsigned char[kFrameBytes + 64]);
  double kit = 0, cli = 0, cliStart = 0;
  int frames = 0;
  for (auto _ : state) {
    const double start = threadCpuSeconds();
    frames = kitDecodeAll(path, rgba.get());
    kit += threadCpuSeconds() - start;
    cli += cliDecode(path, frames);
    cliStart += cliDecode(path, 1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = frames;
  state.counters["kit_fps"] = frames * n / kit;
  state.counters["cli_fps"] = frames * n / (cli - cliStart);
  state.counters["ratio"] = (cli - cliStart) / kit;
}
BENCHMARK(BM_DecodeThroughputVsFfmpegCli)->Iterations(5)->Unit(benchmark::kMillisecond);

// --- full range against limited range ---------------------------------------------------

// The same picture written as a camera writes it (yuvj420p, full range) and as most
// encoders do (yuv420p, limited range): decoding and converting each costs the same once
// the full-range one keeps its conversion context. Alternated, in CPU time; ratio =
// limited / full (1 when equal, below 1 when full range is slower).
void BM_FullRangeVsLimitedRange720p(benchmark::State& state) {
  std::unique_ptr<unsigned char[]> rgba(new unsigned char[kFrameBytes + 64]);
  double full = 0, limited = 0;
  for (auto _ : state) {
    double start = threadCpuSeconds();
    kitDecodeAll(clips().path("limited720.mp4"), rgba.get());
    limited += threadCpuSeconds() - start;
    start = threadCpuSeconds();
    kitDecodeAll(clips().path("full720.mp4"), rgba.get());
    full += threadCpuSeconds() - start;
  }
  state.counters["ratio_limited_to_full"] = limited / full;
}
BENCHMARK(BM_FullRangeVsLimitedRange720p)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

// --- the loop point -----------------------------------------------------------------------

// Plays a 720p clip of 25 frames a second through several loops, noting when each frame
// came on show (polled every 0.2 ms): at each loop (the counter going back), the interval
// from the last frame before it to the first after it, and from that one to the next,
// each at its worst, as a ratio to the frame period; and the longer of the two at each
// loop, as its spread over the loops.
void loopPoint(benchmark::State& state, const std::string& name, int loops = 3) {
  const double period = 1.0 / 25;
  double worstLast = 0, worstFirst = 0;
  std::vector<double> longest;
  for (auto _ : state) {
    ofxOMXPlayer player;
    ofxOMXPlayerSettings settings;
    settings.videoPath = clips().path(name);
    if (!player.setup(settings)) {
      state.SkipWithError("cannot open the clip");
      return;
    }
    int last = 0;
    auto changed = Clock::now();
    double lastToFirst = -1;  // at the loop just seen, until the next change
    // The loops asked for, and a second more (a raw stream tells no count: its 25 frames).
    const int frames = player.getTotalNumFrames() > 0 ? player.getTotalNumFrames() : 25;
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(3500, frames * 40 * loops + 1000));
    while (Clock::now() < end) {
      const int frame = player.getCurrentFrame();
      if (frame != last) {
        const double interval = secondsSince(changed);
        changed = Clock::now();
        if (lastToFirst >= 0) {
          worstFirst = std::max(worstFirst, interval);
          longest.push_back(std::max(lastToFirst, interval) / period);
          lastToFirst = -1;
        }
        if (frame < last) {
          lastToFirst = interval;
          worstLast = std::max(worstLast, interval);
        }
        last = frame;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  state.counters["last_frame_held_in_periods"] = worstLast / period;
  state.counters["first_frame_held_in_periods"] = worstFirst / period;
  reportSpread(state, "longest_at_loop_in_periods", longest);
}
void BM_LoopPoint720p(benchmark::State& state) { loopPoint(state, "loop720.mp4"); }
void BM_LoopPoint720pRawH264(benchmark::State& state) { loopPoint(state, "loop720.h264"); }
// ffmpeg -ss 1.3 -i gop720.mp4 -c copy cut720.mp4, from a clip with a keyframe every 50.
void BM_LoopPoint720pCutWithEditList(benchmark::State& state) { loopPoint(state, "cut720.mp4"); }
// 100 frames after a single keyframe (a keyframe every 250 frames).
void BM_LoopPoint720pGop250(benchmark::State& state) { loopPoint(state, "gop250-720.mp4"); }
void BM_LoopPoint720pBFrames(benchmark::State& state) { loopPoint(state, "bframes720.mp4", 5); }
void BM_LoopPoint720pHevc(benchmark::State& state) { loopPoint(state, "hevc720.mp4", 5); }
void BM_LoopPoint720pVp9(benchmark::State& state) { loopPoint(state, "vp9-720.webm", 5); }
BENCHMARK(BM_LoopPoint720p)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPoint720pRawH264)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPoint720pCutWithEditList)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPoint720pGop250)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPoint720pBFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPoint720pHevc)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPoint720pVp9)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- updatePixels against memcpy ---------------------------------------------------------

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// Each call timed on its own, alternating with a memcpy of the frame, so that the p99
// shows whether updatePixels ever waits for the decode thread's conversion.
void updatePixelsVsMemcpy(benchmark::State& state, bool playing) {
  ofxOMXPlayer player;
  ofxOMXPlayerSettings settings;
  settings.videoPath = clips().path("short720.mp4");
  if (!player.setup(settings)) {
    state.SkipWithError("cannot open the clip");
    return;
  }
  player.setPaused(!playing);
  while (player.getCurrentFrame() == 0 && playing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::vector<unsigned char> from(kFrameBytes, 1), to(kFrameBytes, 2);
  player.updatePixels();  // the buffer's pages are committed from here on, as in use
  std::vector<double> update, copy;
  for (auto _ : state) {
    auto start = Clock::now();
    player.updatePixels();
    benchmark::DoNotOptimize(player.getPixels());
    benchmark::ClobberMemory();
    update.push_back(secondsSince(start));
    start = Clock::now();
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    copy.push_back(secondsSince(start));
    // A mix frame's pace, so that the decode thread converts between the reads.
    if (playing) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double median = percentile(copy, 0.5);
  state.counters["updatePixels_p50_us"] = percentile(update, 0.5) * 1e6;
  state.counters["updatePixels_p99_us"] = percentile(update, 0.99) * 1e6;
  state.counters["memcpy_p50_us"] = median * 1e6;
  state.counters["p99_ratio_to_memcpy_median"] = percentile(update, 0.99) / median;
  state.counters["p50_ratio_to_memcpy_median"] = percentile(update, 0.5) / median;
}

void BM_UpdatePixels720pPausedVsMemcpy(benchmark::State& state) { updatePixelsVsMemcpy(state, false); }
void BM_UpdatePixels720pPlayingVsMemcpy(benchmark::State& state) { updatePixelsVsMemcpy(state, true); }
BENCHMARK(BM_UpdatePixels720pPausedVsMemcpy)->Iterations(500)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatePixels720pPlayingVsMemcpy)->Iterations(2000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// --- fifty paused players: memory and CPU ------------------------------------------------

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool showsAFrame(ofxOMXPlayer& player) {
  player.updatePixels();
  const unsigned char* p = player.getPixels();
  for (size_t i = 0; i < kFrameBytes; i += 4096)
    if (p[i] | p[i + 1] | p[i + 2]) return true;
  return false;
}

// Fifty clips opened in one frame as a mix opens them, against the anchor of one clip
// opened alone just before (the same clip, libraries warm): the stall of the calling
// thread, then the time until every clip has its first frame decoded.
void BM_FiftyPaused720pPlayers(benchmark::State& state) {
  ofxOMXPlayerSettings settings;
  settings.videoPath = clips().path("short720.mp4");
  {
    ofxOMXPlayer warm;  // libraries and their tables loaded before the baseline
    warm.setup(settings);
    while (!showsAFrame(warm)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<unsigned char> from(kFrameBytes, 1), to(kFrameBytes, 2);
  for (auto _ : state) {
    auto start = Clock::now();
    double oneOpen;
    {
      ofxOMXPlayer one;
      one.setup(settings);
      one.setPaused(true);
      oneOpen = secondsSince(start);
    }
    const double before = residentMegabytes();
    const auto openStart = Clock::now();
    std::vector<std::unique_ptr<ofxOMXPlayer>> players;
    for (int i = 0; i < 50; i++) {
      players.push_back(std::make_unique<ofxOMXPlayer>());
      players.back()->setup(settings);
      players.back()->setPaused(true);  // as c_movie::loadMovie leaves them
    }
    const double openSeconds = secondsSince(openStart);
    // The mix plays the clips of its two layers and reads them: the first mixed frame.
    for (int layer = 0; layer < 2; layer++) players[layer]->setPaused(false);
    for (int layer = 0; layer < 2; layer++)
      while (!showsAFrame(*players[layer])) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double firstFramesSeconds = secondsSince(openStart);
    for (int layer = 0; layer < 2; layer++) players[layer]->setPaused(true);
    // Ten more clips that were on a layer once, played and read, then paused again.
    for (int i = 2; i < 12; i++) {
      players[i]->setPaused(false);
      while (players[i]->getCurrentFrame() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      players[i]->setPaused(true);
      players[i]->updatePixels();
    }
    // The loop's steps of two frames in which none is read give their buffers back, as
    // in a mix where they wait off the layers.
    for (int step = 0; step < 2; step++)
      for (auto& player : players) player->update();

    // A paused player's thread sleeps: the decode threads' CPU time over a second of
    // waiting, once the last of them have settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpuBefore = otherThreadsCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuPerSecond = otherThreadsCpuSeconds() - cpuBefore;
    const double paused = residentMegabytes();
    // The played ones against the never-played ones: close the latter and look again.
    for (int i = 12; i < 50; i++) players[i]->close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double playedOnly = residentMegabytes();

    // A clip brought back onto a layer: restarted and played in one frame (the clip
    // switch), then the next frame reads it after the loop's step ran; its first
    // updatePixels against a memcpy of the frame.
    ofxOMXPlayer& back = *players[5];
    back.restartMovie();
    back.setPaused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // the rest of the frame
    start = Clock::now();
    back.update();
    const double restartSeconds = secondsSince(start);
    start = Clock::now();
    back.updatePixels();
    const double comeBack = secondsSince(start);
    std::vector<double> copies;
    for (int i = 0; i < 9; i++) {
      start = Clock::now();
      std::memcpy(to.data(), from.data(), kFrameBytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
      copies.push_back(secondsSince(start));
    }
    const double copy = percentile(copies, 0.5);

    state.counters["one_open_ms"] = oneOpen * 1000;
    state.counters["fifty_open_ms"] = openSeconds * 1000;
    state.counters["fifty_open_ratio_to_one_open"] = openSeconds / oneOpen;
    state.counters["first_mixed_frame_ms"] = firstFramesSeconds * 1000;
    state.counters["first_mixed_frame_ratio_to_one_open"] = firstFramesSeconds / oneOpen;
    state.counters["rss_MiB_per_paused_player"] = (paused - before) / 50;
    state.counters["rss_MiB_per_once_played_paused_player"] = (playedOnly - before) / 12;
    state.counters["rss_MiB_per_never_played_paused_player"] = (paused - playedOnly) / 38;
    state.counters["decode_threads_cpu_ms_per_s"] = cpuPerSecond * 1000;
    state.counters["come_back_updatePixels_ratio_to_memcpy"] = comeBack / copy;
    state.counters["come_back_restart_ratio_to_memcpy"] = restartSeconds / copy;
  }
}
BENCHMARK(BM_FiftyPaused720pPlayers)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// --- latency: play, restart --------------------------------------------------------------

void BM_FirstFramesAfterPlayAndRestart(benchmark::State& state) {
  ofxOMXPlayerSettings settings;
  settings.videoPath = clips().path("short720.mp4");
  const double period = 1.0 / 25;
  double toNextFrame = 0, restart = 0;
  int firstFrameOnShowBeforePlay = 1;
  for (auto _ : state) {
    ofxOMXPlayer player;
    player.setup(settings);
    player.setPaused(true);
    firstFrameOnShowBeforePlay &= player.getCurrentFrame() == 0;

    auto start = Clock::now();
    player.setPaused(false);
    while (player.getCurrentFrame() < 1) std::this_thread::sleep_for(std::chrono::microseconds(100));
    toNextFrame += secondsSince(start);

    player.restartMovie();
    start = Clock::now();
    player.update();  // what the loop's update hook runs
    restart += secondsSince(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_frame_on_show_before_play"] = firstFrameOnShowBeforePlay;
  state.counters["play_to_second_frame_in_periods"] = toNextFrame / n / period;
  state.counters["restart_ms"] = restart / n * 1000;
  state.counters["restart_in_periods"] = restart / n / period;
}
BENCHMARK(BM_FirstFramesAfterPlayAndRestart)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
