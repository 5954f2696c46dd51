// The mix over time and at a clip switch, the whole program on the test driver's
// off-screen window with its frames run as the main loop runs them (no read-back):
// - a soak: a mix of four 720p clips played for CORVANEL_SOAK_SECONDS (600 by default)
//   with a key every second (clips, layers, effects, presets, blend modes): resident
//   memory at the end against after the warm-up (the first tenth), and the process's
//   descriptors and threads after stopMix against before startMix;
// - a clip switch: the frame that shows a paused clip brought onto a layer and
//   restarted, against the normal mix frame right before it.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <GLES2/gl2.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "mix.h"
#include "ofApp.h"
#include "ofAppLoop.h"
#include "ofLog.h"
#include "ofTestDriver.h"
#include "ofUtils.h"
#include "playlist.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::milliseconds(40);  // 25 fps, the program's rate

long residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int entriesOf(const char* dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) n++;
  return n;
}

struct ProcessCounts {
  int fds, threads;
};
ProcessCounts processCounts() { return {entriesOf("/proc/self/fd"), entriesOf("/proc/self/task")}; }

// The program in a data folder of its own, showing the playlist chooser of a playlist of
// `clipCount` 720p clips of different lengths (made with the ffmpeg command line), no mix
// started yet. MIDI talks to a JACK server no one runs, so no port comes or goes.
class ChooserOnDriver {
public:
  explicit ChooserOnDriver(int clipCount) {
    namespace fs = std::filesystem;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("OFXMIDI_API", "jack", 1);
    setenv("JACK_DEFAULT_SERVER", "corvanel-bench-absent", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    ofSetLogLevel(OF_LOG_SILENT);
    folder_ = (fs::temp_directory_path() / "corvanel-soak-bench-XXXXXX").string();
    if (!mkdtemp(folder_.data())) throw std::runtime_error("mkdtemp failed");
    fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", fs::path(folder_) / "ui");
    ofSetDataPathRoot(folder_);
    app = new ofApp();
    driver = std::make_unique<ofTestDriver>(app);
    driver->frame(49);
    s_famille& f = app->playlist->familles[0];
    f.trackCount = clipCount;
    for (int i = 0; i < clipCount; i++) {
      f.trackList[i].path = folder_ + "/clip" + std::to_string(i) + ".mp4";
      runCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "testsrc2=s=1280x720:r=25", "-frames:v", std::to_string(60 + 37 * i), "-an", "-c:v", "libx264",
                  "-pix_fmt", "yuv420p", f.trackList[i].path});
    }
    app->playlist->nbFamilles = 1;
    app->nextState = STATE_MIX;
    frame();
  }
  ~ChooserOnDriver() {
    app->exit();
    driver.reset();
    delete app;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // One frame as the main loop runs it, finished by the renderer.
  void frame() {
    ofAppLoop::runFrame(*app, 1.0 / ofAppLoop::targetFrameRate(), ofAppLoop::deliverWindowEvents, nullptr);
    glFinish();
  }
  // Frames at the program's rate for a while.
  void frames(int n) {
    auto next = Clock::now();
    for (int i = 0; i < n; i++) {
      frame();
      std::this_thread::sleep_until(next += kFramePeriod);
    }
  }
  // Return in the chooser (shown over a running mix by Escape), which starts the mix
  // afresh; then the frames that open the clips and show clip 0.
  void startMix() {
    if (app->mix->isMixing) app->mix->keyPressed(OF_KEY_ESC);
    app->mix->keyPressed(OF_KEY_RETURN);
    if (!app->mix->isRunning) throw std::runtime_error("the mix did not start");
    frames(25);
  }

  ofApp* app = nullptr;
  std::unique_ptr<ofTestDriver> driver;

private:
  std::string folder_;
};

// What the performer does once a second in the soak, in turn: clips on either layer,
// effects toggled and their presets chosen, every blend mode.
const int kSoakKeys[] = {OF_KEY_RIGHT, '6', OF_KEY_UP, OF_KEY_RIGHT, 'q', OF_KEY_BACKSPACE, 'w', OF_KEY_BACKSPACE, 'i',
                         'e', OF_KEY_BACKSPACE, 'o', OF_KEY_LEFT, '2', 'r', OF_KEY_BACKSPACE, 'p', 't',
                         OF_KEY_BACKSPACE, 'y', OF_KEY_BACKSPACE, '3', OF_KEY_DOWN, OF_KEY_RIGHT, '4', '5', '7',
                         'q', OF_KEY_BACKSPACE, '1', OF_KEY_RIGHT};

void BM_MixSoak(benchmark::State& state) {
  const char* seconds = std::getenv("CORVANEL_SOAK_SECONDS");
  const double duration = seconds ? std::max(1.0, std::atof(seconds)) : 600.0;
  const int totalFrames = static_cast<int>(duration * 25);
  const int warmFrames = totalFrames / 10;
  for (auto _ : state) {
    ChooserOnDriver m(4);
    const ProcessCounts before = processCounts();
    m.startMix();
    long warm = 0;
    size_t nextKey = 0;
    const auto start = Clock::now();
    auto next = start;
    for (int i = 0; i < totalFrames; i++) {
      if (i % 25 == 0) m.driver->key(kSoakKeys[nextKey++ % std::size(kSoakKeys)]);
      m.frame();
      if (i + 1 == warmFrames) warm = residentKilobytes();
      next += kFramePeriod;
      if (next < Clock::now() - kFramePeriod) next = Clock::now();  // fell behind: no catching up
      std::this_thread::sleep_until(next);
    }
    const double elapsed = secondsSince(start);
    const long end = residentKilobytes();
    m.app->mix->stopMix();
    m.frames(2);
    const ProcessCounts after = processCounts();

    state.counters["seconds"] = elapsed;
    state.counters["fps"] = totalFrames / elapsed;
    state.counters["rss_warm_MiB"] = warm / 1024.0;
    state.counters["rss_end_MiB"] = end / 1024.0;
    state.counters["rss_end_over_warm"] = static_cast<double>(end) / warm;
    state.counters["fds_before_start"] = before.fds;
    state.counters["fds_after_stop"] = after.fds;
    state.counters["threads_before_start"] = before.threads;
    state.counters["threads_after_stop"] = after.threads;
  }
}
BENCHMARK(BM_MixSoak)->Iterations(1)->Unit(benchmark::kSecond);

void report(benchmark::State& state, const std::string& name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  state.counters[name + "_min"] = v.front();
  state.counters[name + "_median"] = v[v.size() / 2];
  state.counters[name + "_max"] = v.back();
}

// Four 720p clips, screen blend, overlay shown, no effect; layer 0 on clip 0 and the
// active layer 1 switched to clips 1, 2 and 3 in turn, twice: the first time round each
// clip comes on a layer for the first time since the mix opened it (paused, never
// decoded), the second time after being paused for some twenty frames. Each iteration
// starts the mix afresh. Frames start every 40 ms, as the loop starts them, and the
// switch (RIGHT) is handled where the loop hands over input: right after a frame's draw.
// Each switch is timed with the next frame, which shows it, against the normal frame
// before it, in wall time until the renderer has finished.
void BM_ClipSwitchFrameVsMixFrame(benchmark::State& state) {
  ChooserOnDriver m(4);
  c_mix* mix = m.app->mix;
  std::vector<double> firstRatios, againRatios, normalMs, firstMs, againMs;
  for (auto _ : state) {
    m.startMix();
    mix->setBlendMode(BLEND_SCREEN);
    mix->keyPressed(OF_KEY_UP);
    for (int pass = 0; pass < 2; pass++)
      for (int clip = 1; clip <= 3; clip++) {
        if (clip == 1 && pass == 1) {  // from clip 3 on to clip 0, layer 0's, untimed
          mix->keyPressed(OF_KEY_RIGHT);
          m.frames(6);
        }
        m.frames(6);
        auto next = Clock::now();
        auto start = next;
        m.frame();
        const double normal = secondsSince(start);
        std::this_thread::sleep_until(next += kFramePeriod);
        m.frame();
        start = Clock::now();
        mix->keyPressed(OF_KEY_RIGHT);
        const double key = secondsSince(start);
        std::this_thread::sleep_until(next += kFramePeriod);
        start = Clock::now();
        m.frame();
        const double switched = key + secondsSince(start);
        std::this_thread::sleep_until(next += kFramePeriod);
        if (mix->layers[1].trackIndex != clip) throw std::runtime_error("the switch went astray");
        (pass == 0 ? firstRatios : againRatios).push_back(switched / normal);
        (pass == 0 ? firstMs : againMs).push_back(switched * 1e3);
        normalMs.push_back(normal * 1e3);
      }
  }
  report(state, "ratio_first_showing", firstRatios);
  report(state, "ratio_shown_before", againRatios);
  report(state, "normal_ms", normalMs);
  report(state, "switch_first_showing_ms", firstMs);
  report(state, "switch_shown_before_ms", againMs);
}
BENCHMARK(BM_ClipSwitchFrameVsMixFrame)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
