// The video kit's costs, each as a ratio to a baseline measured in the same run:
// decoding against the ffmpeg command line, updatePixels against a plain memcpy, and the
// memory, CPU and latency of players as a mix holds them.
#include <benchmark/benchmark.h>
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
#include "ofLog.h"
#include "ofxOMXClipDecoder.h"
#include "ofxOMXPlayer.h"
#include "ofxOMXRgbaConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs a command (argv form), waits for that child by its pid and gives the CPU time it
// used (user and system).
double run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t waited;
  while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed");
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The bench's clips, made once with the ffmpeg command line (libx264 at its default
// settings, as a performer's clips would be) and removed at exit.
class BenchClips {
public:
  BenchClips() {
    ofSetLogLevel(OF_LOG_SILENT);
    std::string pattern = (std::filesystem::temp_directory_path() / "corvanel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    make("long720.mp4", 250);
    make("short720.mp4", 75);
  }
  ~BenchClips() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
  void make(const std::string& name, int frames) {
    run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
         "testsrc2=s=1280x720:r=25", "-frames:v", std::to_string(frames), "-an", "-c:v", "libx264", "-pix_fmt",
         "yuv420p", path(name)});
  }
  std::string dir_;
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
  return run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-threads", "1", "-filter_threads", "1",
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

// --- updatePixels against memcpy ---------------------------------------------------------

void updatePixelsVsMemcpy(benchmark::State& state, bool playing) {
  ofxOMXPlayer player;
  ofxOMXPlayerSettings settings;
  settings.videoPath = clips().path("short720.mp4");
  if (!player.setup(settings)) {
    state.SkipWithError("cannot open the clip");
    return;
  }
  player.setPaused(!playing);
  std::vector<unsigned char> from(kFrameBytes, 1), to(kFrameBytes, 2);
  player.updatePixels();  // the buffer's pages are committed from here on, as in use
  double update = 0, copy = 0;
  constexpr int kRounds = 50;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kRounds; i++) {
      player.updatePixels();
      benchmark::DoNotOptimize(player.getPixels());
      benchmark::ClobberMemory();
    }
    update += secondsSince(start);
    start = Clock::now();
    for (int i = 0; i < kRounds; i++) {
      std::memcpy(to.data(), from.data(), kFrameBytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    copy += secondsSince(start);
  }
  const double calls = static_cast<double>(state.iterations()) * kRounds;
  state.counters["updatePixels_us"] = update / calls * 1e6;
  state.counters["memcpy_us"] = copy / calls * 1e6;
  state.counters["ratio"] = update / copy;
}

void BM_UpdatePixels720pPausedVsMemcpy(benchmark::State& state) { updatePixelsVsMemcpy(state, false); }
void BM_UpdatePixels720pPlayingVsMemcpy(benchmark::State& state) { updatePixelsVsMemcpy(state, true); }
BENCHMARK(BM_UpdatePixels720pPausedVsMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePixels720pPlayingVsMemcpy)->Unit(benchmark::kMillisecond);

// --- fifty paused players: memory and CPU ------------------------------------------------

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// CPU time of every thread of the process but the calling one (which reads it), from the
// scheduler's nanosecond counters.
double otherThreadsCpuSeconds() {
  const std::string self = std::to_string(gettid());
  long long nanoseconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    long long onCpu = 0;
    if (schedstat >> onCpu) nanoseconds += onCpu;
  }
  return nanoseconds * 1e-9;
}

void BM_FiftyPaused720pPlayers(benchmark::State& state) {
  ofxOMXPlayerSettings settings;
  settings.videoPath = clips().path("short720.mp4");
  {
    ofxOMXPlayer warm;  // libraries and their tables loaded before the baseline
    warm.setup(settings);
    warm.updatePixels();
  }
  for (auto _ : state) {
    const double before = residentMegabytes();
    const auto openStart = Clock::now();
    std::vector<std::unique_ptr<ofxOMXPlayer>> players;
    for (int i = 0; i < 50; i++) {
      players.push_back(std::make_unique<ofxOMXPlayer>());
      players.back()->setup(settings);
      players.back()->setPaused(true);  // as c_movie::loadMovie leaves them
    }
    const double openSeconds = secondsSince(openStart);
    const double opened = residentMegabytes();

    // A paused player's thread sleeps: the decode threads' CPU time over a second of
    // waiting, once the last of them have settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpuBefore = otherThreadsCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuPerSecond = otherThreadsCpuSeconds() - cpuBefore;

    for (auto& player : players) player->updatePixels();  // every buffer read once
    const double read = residentMegabytes();
    // The loop's step after the frame that read them, then a frame in which none is read.
    for (int step = 0; step < 2; step++)
      for (auto& player : players) player->update();
    const double unread = residentMegabytes();

    state.counters["open_ms_per_player"] = openSeconds / 50 * 1000;
    state.counters["rss_MB_per_player"] = (opened - before) / 50;
    state.counters["rss_MB_per_player_after_updatePixels"] = (read - before) / 50;
    state.counters["rss_MB_per_player_a_frame_unread"] = (unread - before) / 50;
    state.counters["decode_threads_cpu_ms_per_s"] = cpuPerSecond * 1000;
  }
}
BENCHMARK(BM_FiftyPaused720pPlayers)->Iterations(1)->Unit(benchmark::kMillisecond);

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
