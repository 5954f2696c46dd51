// Clip time against wall time: 720p clips whose frames carry their own numbers (read
// from the pixels the program gets, so the figure is what a performer sees) played
// through c_movie as the mix plays them: switched to (restarted and played), then read
// once per program frame of 40 ms. The four clips (H.264 mp4 at 25, 30 and 60 frames a
// second, and a raw .h264 at 25) play side by side in one run, on an idle machine, then
// in another with every core kept busy by other processes (one child spinning per core).
// Each clip's time is taken at the moment its picture changes, from the first change
// after the switch on, and the run is cut into windows: the clip time over the wall time
// of the whole run, of the run after its first window (what the restart's first frames
// leave out), and its spread over the windows. CORVANEL_CLOCK_SECONDS sets the run's
// length (60 s by default).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "clips.h"
#include "movie.h"
#include "ofLog.h"
#include "ofxOMXPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::milliseconds(40);  // the program's 25 fps
constexpr int kWindows = 6;

struct ClipKind {
  const char* name;
  const char* file;
  int fps;
  int frames;  // ten seconds
};
const ClipKind kKinds[] = {{"h264_25fps_mp4", "25.mp4", 25, 250},
                           {"h264_30fps_mp4", "30.mp4", 30, 300},
                           {"h264_60fps_mp4", "60.mp4", 60, 600},
                           {"h264_25fps_raw", "25.h264", 25, 250}};

class ClockClips {
public:
  ClockClips() {
    ofSetLogLevel(OF_LOG_SILENT);
    for (const ClipKind& kind : kKinds) {
      if (std::string(kind.file) == "25.h264")
        made_.make(kind.file, {"-i", made_.path("25.mp4"), "-c", "copy"});  // the 25 fps mp4's stream, unwrapped
      else
        made_.counted(kind.file, 1280, 720, kind.frames, kind.fps);
      paths_.push_back(made_.path(kind.file));
    }
  }
  const std::vector<std::string>& paths() const { return paths_; }

private:
  TestClips made_;
  std::vector<std::string> paths_;
};

const ClockClips& clockClips() {
  static ClockClips made;
  return made;
}

// One clip as the bench follows it: the loops it went through and the number of the frame
// on show, read from its pixels.
class Followed {
public:
  Followed(const std::string& path, const ClipKind& kind) : kind_(kind), movie_(nullptr) {
    movie_.prepareToLoadMovie(path);
    movie_.update();
  }
  void switchTo() {
    movie_.rewind();
    movie_.play();
  }
  // The program frame's work for the clip: the player's step, then the read.
  void step() {
    movie_.player->update();
    read();
  }
  // Steps until the picture changes (for a second at most: a clip that stopped is
  // taken as it stands): the clip time then, and when.
  struct Sample {
    Clock::time_point at;
    double clipSeconds;
  };
  Sample sampleAtChange() {
    const int before = frame_;
    const int loopsBefore = loops_;
    const auto giveUp = Clock::now() + std::chrono::seconds(1);
    while (frame_ == before && loops_ == loopsBefore && Clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      step();
    }
    return {Clock::now(), (static_cast<double>(loops_) * kind_.frames + frame_) / kind_.fps};
  }
  const ClipKind& kind() const { return kind_; }
  bool loaded() const { return movie_.isLoaded; }

private:
  void read() {
    movie_.update();
    const int frame = countedFrameShown(movie_.getData(), movie_.width, movie_.height);
    if (frame < 0) return;  // not decoded yet
    if (frame < frame_) loops_++;
    frame_ = frame;
  }

  const ClipKind& kind_;
  c_movie movie_;
  int loops_ = 0;
  int frame_ = 0;
};

void BM_ClipTimeOverWallTime720p(benchmark::State& state) {
  const double seconds = secondsFromEnvironment("CORVANEL_CLOCK_SECONDS", 60);
  const bool busy = state.range(0) != 0;
  const ClockClips& made = clockClips();
  std::vector<std::vector<double>> windowRatios(std::size(kKinds));
  std::vector<double> wholeRatios(std::size(kKinds)), settledRatios(std::size(kKinds));
  int loadProcesses = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Followed>> clips;
    for (size_t i = 0; i < std::size(kKinds); i++) {
      clips.push_back(std::make_unique<Followed>(made.paths()[i], kKinds[i]));
      if (!clips.back()->loaded()) {
        state.SkipWithError("a clip did not open");
        return;
      }
    }
    std::optional<BusyCores> load;
    if (busy) load.emplace();
    loadProcesses = load ? load->count() : 0;
    // All switched to in one frame (the restarts carried out by that frame's steps), then
    // frames as the loop runs them.
    for (auto& clip : clips) clip->switchTo();
    for (auto& clip : clips) clip->step();
    std::vector<std::vector<Followed::Sample>> samples(clips.size());
    for (size_t i = 0; i < clips.size(); i++) samples[i].push_back(clips[i]->sampleAtChange());
    const auto start = Clock::now();
    auto next = start;
    for (int window = 1; window <= kWindows; window++) {
      const auto windowEnd = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(seconds * window / kWindows));
      while (Clock::now() < windowEnd) {
        for (auto& clip : clips) clip->step();
        std::this_thread::sleep_until(next += kFramePeriod);
      }
      for (size_t i = 0; i < clips.size(); i++) samples[i].push_back(clips[i]->sampleAtChange());
      next = Clock::now();
    }
    for (size_t i = 0; i < clips.size(); i++) {
      const auto ratio = [](const Followed::Sample& a, const Followed::Sample& b) {
        return (b.clipSeconds - a.clipSeconds) / std::chrono::duration<double>(b.at - a.at).count();
      };
      for (size_t w = 1; w < samples[i].size(); w++) windowRatios[i].push_back(ratio(samples[i][w - 1], samples[i][w]));
      wholeRatios[i] = ratio(samples[i].front(), samples[i].back());
      settledRatios[i] = ratio(samples[i][1], samples[i].back());
    }
  }
  for (size_t i = 0; i < std::size(kKinds); i++) {
    const std::string name = kKinds[i].name;
    state.counters[name + "_ratio"] = wholeRatios[i];
    state.counters[name + "_ratio_after_first_window"] = settledRatios[i];
    reportSpread(state, name + "_window_ratio", windowRatios[i]);
  }
  state.counters["load_processes"] = loadProcesses;
  state.counters["seconds"] = seconds;
}
BENCHMARK(BM_ClipTimeOverWallTime720p)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
