// The mix over time and at a clip switch, the whole program on the test driver's
// off-screen window with its frames run as the main loop runs them (no read-back):
// - a soak: a mix of four 720p clips played for CORVANEL_SOAK_SECONDS (600 by default)
//   with a key every second (clips, layers, effects, presets, blend modes): resident
//   memory at the end against after the warm-up (the first tenth), and the process's
//   descriptors and threads after stopMix against before startMix;
// - a clip switch: the frame that shows a paused clip brought onto a layer and
//   restarted, against the normal mix frame right before it, on an idle machine and with
//   every core kept busy by other processes (one child spinning per core);
// - the clips on neither layer: their CPU once settled after frames that each switch
//   clips twice, and after a flood of MIDI clip-switch notes, and the mix's frame rate
//   during that flood;
// - the longest frame interval of a mix switching clips every half second with every
//   core kept busy, against the same mix toggling an effect instead.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <GLES2/gl2.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "midiInput.h"
#include "mix.h"
#include "ofxMidiMessage.h"
#include "options.h"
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
  // Frames at the program's rate until `end`, never catching up on a late one (the
  // loop drops what it could not draw in time); the number run.
  int framesUntil(Clock::time_point end) {
    int n = 0;
    for (auto next = Clock::now(); Clock::now() < end; n++) {
      frame();
      next = std::max(next + kFramePeriod, Clock::now());
      std::this_thread::sleep_until(next);
    }
    return n;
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
  const double duration = secondsFromEnvironment("CORVANEL_SOAK_SECONDS", 600);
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

// Four 720p clips, screen blend, overlay shown, no effect; layer 0 on clip 0 and the
// active layer 1 switched to clips 1, 2 and 3 in turn, twice: the first time round each
// clip comes on a layer for the first time since the mix opened it (paused, never
// decoded), the second time after being paused for some twenty frames. Each iteration
// starts the mix afresh. Frames start every 40 ms, as the loop starts them, and the
// switch (RIGHT) is handled where the loop hands over input: right after a frame's draw.
// Each switch is timed with the next frame, which shows it, against the normal frame
// before it, in wall time until the renderer has finished. busy:1 keeps every core busy
// (BusyCores) from the start of the first mix on.
void BM_ClipSwitchFrameVsMixFrame(benchmark::State& state) {
  ChooserOnDriver m(4);
  c_mix* mix = m.app->mix;
  std::optional<BusyCores> load;
  if (state.range(0)) load.emplace();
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
  reportSpread(state, "ratio_first_showing", firstRatios);
  reportSpread(state, "ratio_shown_before", againRatios);
  reportSpread(state, "normal_ms", normalMs);
  reportSpread(state, "switch_first_showing_ms", firstMs);
  reportSpread(state, "switch_shown_before_ms", againMs);
}
BENCHMARK(BM_ClipSwitchFrameVsMixFrame)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

// Each thread's CPU time per second over a second of mix frames, in ms/s.
std::map<int, double> threadsMsPerSecond(ChooserOnDriver& m) {
  const std::map<int, double> before = cpuSecondsByThread();
  const auto start = Clock::now();
  m.framesUntil(start + std::chrono::seconds(1));
  std::map<int, double> rates = cpuSecondsByThread();
  const double seconds = secondsSince(start);
  for (auto& [thread, cpu] : rates) {
    const auto was = before.find(thread);
    cpu = (cpu - (was == before.end() ? 0 : was->second)) * 1000 / seconds;
  }
  return rates;
}

double totalOf(const std::map<int, double>& rates) {
  double total = 0;
  for (const auto& entry : rates) total += entry.second;
  return total;
}

// The mix's note for clip i: the mapping's track rows hold 36, 37...
constexpr int kFirstTrackNote = 36;
ofxMidiMessage trackNote(int clip) {
  return ofxMidiMessage({0x90, static_cast<unsigned char>(kFirstTrackNote + clip), 100});
}

// The CPU of the clips on neither layer, in ms/s, once settled: a second after the
// frames under test, each thread's CPU over a second of frames; then one plain switch of
// the active layer to the clip it shows, which leaves every clip but the layers' paused,
// and the same again a second later. The figure: what the threads that are idle (under
// 1 ms/s) in the second reading used in the first; those busy in both (the layers'
// clips, the renderer) are the same work twice. Both readings' totals are kept.
double offLayerMsPerSecond(ChooserOnDriver& m, std::vector<double>& settled, std::vector<double>& anchor) {
  m.framesUntil(Clock::now() + std::chrono::seconds(1));
  const std::map<int, double> measured = threadsMsPerSecond(m);
  c_mix* mix = m.app->mix;
  ofxMidiMessage same = trackNote(mix->layers[mix->activeLayer].trackIndex);
  mix->newMidiMessage(same);
  m.framesUntil(Clock::now() + std::chrono::seconds(1));
  const std::map<int, double> clean = threadsMsPerSecond(m);
  settled.push_back(totalOf(measured));
  anchor.push_back(totalOf(clean));
  double offLayer = 0;
  for (const auto& [thread, rate] : measured) {
    const auto after = clean.find(thread);
    if (after == clean.end() || after->second < 1) offLayer += rate;
  }
  return offLayer;
}

// Eight 720p clips, screen blend, the mapping's first eight track rows on notes 36 to 43.
// Each iteration starts the mix afresh, then:
// - 20 frames each preceded by two random clip switches (the arrows, on the active layer
//   or one on each layer), as two pads struck together do;
// - a flood of 10,000 clip-switch notes a second (random clips) for 10 s, handed to the
//   program where the MIDI kit's delivery thread hands its messages (ofApp's listener,
//   which queues them for the main thread), by a thread of the bench, while the mix runs
//   its frames; the frame rate meanwhile, as a fraction of 25.
void BM_OffLayerClipsCpuAfterDoubleSwitchesAndMidiFlood(benchmark::State& state) {
  ChooserOnDriver m(8);
  c_options* options = m.app->options;
  for (int i = 0; i < 8; i++) options->tracks[i]->pitch = kFirstTrackNote + i;
  c_mix* mix = m.app->mix;
  std::mt19937 random(17);
  std::vector<double> afterSwitches, afterFlood, settled, anchor, floodFps;
  for (auto _ : state) {
    m.startMix();
    mix->setBlendMode(BLEND_SCREEN);
    for (int i = 0; i < 20; i++) {
      const bool bothLayers = random() % 2;
      mix->keyPressed(random() % 2 ? OF_KEY_RIGHT : OF_KEY_LEFT);
      if (bothLayers) mix->keyPressed(OF_KEY_UP);
      mix->keyPressed(random() % 2 ? OF_KEY_RIGHT : OF_KEY_LEFT);
      m.frame();
    }
    afterSwitches.push_back(offLayerMsPerSecond(m, settled, anchor));

    std::atomic<bool> flooding{true};
    std::thread feeder([&] {
      std::mt19937 notes(29);
      auto next = Clock::now();
      while (flooding) {
        for (int i = 0; i < 10; i++) {
          ofxMidiMessage note = trackNote(static_cast<int>(notes() % 8));
          m.app->newMidiMessage(note);
        }
        std::this_thread::sleep_until(next += std::chrono::milliseconds(1));
      }
    });
    const auto start = Clock::now();
    const int frames = m.framesUntil(start + std::chrono::seconds(10));
    floodFps.push_back(frames / secondsSince(start));
    flooding = false;
    feeder.join();
    afterFlood.push_back(offLayerMsPerSecond(m, settled, anchor));
  }
  reportSpread(state, "off_layer_ms_per_s_after_double_switches", afterSwitches);
  reportSpread(state, "off_layer_ms_per_s_after_flood", afterFlood);
  reportSpread(state, "all_threads_ms_per_s_settled", settled);
  reportSpread(state, "all_threads_ms_per_s_after_plain_switch", anchor);
  reportSpread(state, "flood_fps", floodFps);
  std::vector<double> fraction;
  for (double fps : floodFps) fraction.push_back(fps / 25);
  reportSpread(state, "flood_fps_fraction_of_25", fraction);
}
BENCHMARK(BM_OffLayerClipsCpuAfterDoubleSwitchesAndMidiFlood)->Iterations(3)->Unit(benchmark::kSecond);

// Four 720p clips, screen blend, layer 1 active, every core kept busy (BusyCores): blocks
// of 5 s in turn, one switching layer 1 to the next clip every half second, the other
// toggling the selected effect (invert) instead; frames at the program's rate and each
// key handed over right after a frame, as the loop does. The interval between the ends
// of two frames, in frame periods: the longest of each block, as its spread over the
// blocks of each kind, and the ratio of the two kinds' worst. CORVANEL_INTERVAL_SECONDS
// sets the run's length (30 s by default).
void BM_MixFrameIntervalSwitchingClipsUnderLoad(benchmark::State& state) {
  ChooserOnDriver m(4);
  c_mix* mix = m.app->mix;
  const int blocks = std::max(2, static_cast<int>(secondsFromEnvironment("CORVANEL_INTERVAL_SECONDS", 30) / 5));
  std::vector<double> switching, toggling;
  int loadProcesses = 0;
  for (auto _ : state) {
    BusyCores load;
    loadProcesses = load.count();
    m.startMix();
    mix->setBlendMode(BLEND_SCREEN);
    mix->keyPressed(OF_KEY_UP);
    for (int block = 0; block < blocks; block++) {
      const bool switches = block % 2 == 0;
      const auto end = Clock::now() + std::chrono::seconds(5);
      auto nextKey = Clock::now() + std::chrono::milliseconds(500);
      auto next = Clock::now();
      auto lastEnd = Clock::now();
      double longest = 0;
      while (Clock::now() < end) {
        if (Clock::now() >= nextKey) {
          mix->keyPressed(switches ? OF_KEY_RIGHT : OF_KEY_BACKSPACE);
          nextKey += std::chrono::milliseconds(500);
        }
        m.frame();
        longest = std::max(longest, secondsSince(lastEnd));
        lastEnd = Clock::now();
        next = std::max(next + kFramePeriod, Clock::now());
        std::this_thread::sleep_until(next);
      }
      (switches ? switching : toggling).push_back(longest / 0.040);
    }
  }
  reportSpread(state, "longest_interval_in_periods_switching", switching);
  reportSpread(state, "longest_interval_in_periods_toggling", toggling);
  state.counters["worst_switching_over_worst_toggling"] =
      *std::max_element(switching.begin(), switching.end()) / *std::max_element(toggling.begin(), toggling.end());
  state.counters["load_processes"] = loadProcesses;
}
BENCHMARK(BM_MixFrameIntervalSwitchingClipsUnderLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
