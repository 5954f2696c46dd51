// The mix's costs, each as a ratio to a baseline measured in the same run: every effect
// preset on a 720p frame against a memcpy of that frame, alternated round by round; and
// a whole mix frame (two 720p layers, all six effects on both) against the 40 ms budget
// of a 25 fps frame and against that memcpy.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <GLES2/gl2.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "effects.h"
#include "mix.h"
#include "movie.h"
#include "ofApp.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofTestDriver.h"
#include "ofUtils.h"
#include "playlist.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4;

// Rounds of `calls` effect calls, each round followed by as many memcpy calls of the
// frame; the counters give the ratio's min, median and max over the rounds.
void effectVsMemcpy(benchmark::State& state, const std::function<void(unsigned char*)>& effect) {
  std::vector<unsigned char> frame(kBytes), from(kBytes, 1), to(kBytes, 2);
  for (size_t i = 0; i < kBytes; i++) frame[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
  effect(frame.data());  // scratch copies grown, pages committed
  ofSeedRandom(1);
  constexpr int kCalls = 20;
  std::vector<double> ratios;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kCalls; i++) {
      effect(frame.data());
      benchmark::ClobberMemory();
    }
    const double fx = secondsSince(start);
    start = Clock::now();
    for (int i = 0; i < kCalls; i++) {
      std::memcpy(to.data(), from.data(), kBytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    ratios.push_back(fx / secondsSince(start));
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
}

std::vector<unsigned char> scratch;
int offset = 0;

void registerEffects() {
  struct Named {
    std::string name;
    std::function<void(unsigned char*)> effect;
  };
  std::vector<Named> all = {{"invert", [](unsigned char* f) { invertFrame(f, kWidth, kHeight); }}};
  const char* colorize[] = {"gray", "red", "green", "yellow"};
  for (int p = 0; p < 4; p++)
    all.push_back({std::string("colorize_") + colorize[p], [p](unsigned char* f) { colorizeFrame(f, kWidth, kHeight, p); }});
  for (int p = 0; p < 2; p++)
    all.push_back({"threshold_" + std::to_string(p), [p](unsigned char* f) { thresholdFrame(f, kWidth, kHeight, p); }});
  const char* mirror[] = {"bottom_up", "left_right", "top_down", "right_left"};
  for (int p = 0; p < 4; p++)
    all.push_back({std::string("mirror_") + mirror[p], [p](unsigned char* f) { mirrorFrame(f, kWidth, kHeight, p); }});
  const char* glitch[] = {"band_shift", "block_smear", "gray_bands"};
  for (int p = 0; p < 3; p++)
    all.push_back(
        {std::string("glitch_") + glitch[p], [p](unsigned char* f) { glitchFrame(f, kWidth, kHeight, p, scratch); }});
  const char* scroll[] = {"up", "right", "down", "left"};
  for (int p = 0; p < 4; p++)
    all.push_back({std::string("scroll_") + scroll[p],
                   [p](unsigned char* f) { scrollFrame(f, kWidth, kHeight, p, offset, scratch); }});
  for (const Named& n : all)
    benchmark::RegisterBenchmark(("BM_Effect720pVsMemcpy/" + n.name).c_str(),
                                 [effect = n.effect](benchmark::State& s) { effectVsMemcpy(s, effect); })
        ->Iterations(15)
        ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerEffects(), true);

// The whole program on the test driver's off-screen window, in a data folder of its own,
// mixing two 720p clips (made with the ffmpeg command line) with screen blend, layer 1 on
// the second clip, overlay shown.
struct MixedClips {
  MixedClips() {
    namespace fs = std::filesystem;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ofSetLogLevel(OF_LOG_SILENT);
    folder = (fs::temp_directory_path() / "corvanel-mix-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", fs::path(folder) / "ui");
    for (int i = 0; i < 2; i++) {
      clips[i] = folder + (i == 0 ? "/a.mp4" : "/b.mp4");
      runCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "testsrc2=s=1280x720:r=25", "-frames:v", i == 0 ? "250" : "200", "-an", "-c:v", "libx264",
                  "-pix_fmt", "yuv420p", clips[i]});
    }
    ofSetDataPathRoot(folder);
    app = new ofApp();
    driver = std::make_unique<ofTestDriver>(app);
    driver->frame(49);
    s_famille& f = app->playlist->familles[0];
    f.trackCount = 2;
    f.trackList[0].path = clips[0];
    f.trackList[1].path = clips[1];
    app->playlist->nbFamilles = 1;
    app->nextState = STATE_MIX;
    driver->frame();
    mix = app->mix;
    mix->keyPressed(OF_KEY_RETURN);
    driver->frame();  // the clips open, so that the switch below plays layer 1's clip
    mix->keyPressed(OF_KEY_UP);
    mix->keyPressed(OF_KEY_RIGHT);
    mix->setBlendMode(BLEND_SCREEN);
    mix->showUI = 1;
    driver->frame(10);
  }
  ~MixedClips() {
    driver.reset();
    delete app;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void effectsOn(int on) {
    for (auto& layer : mix->layerEffects)
      for (s_effect& e : layer) e.isOn = on;
  }

  std::string folder, clips[2];
  ofApp* app = nullptr;
  std::unique_ptr<ofTestDriver> driver;
  c_mix* mix = nullptr;
};

// One mix frame's update, draw and overlay, with all six effects on both layers, then
// with none: the main thread's CPU time (frame copies, effects, uploads, overlay) and the
// wall time until the renderer has finished, as shares of the 40 ms budget; the CPU time
// also against a memcpy of a 720p frame timed right after it.
void BM_MixFrame720pAllEffects(benchmark::State& state) {
  MixedClips m;
  std::vector<unsigned char> from(kBytes, 1), to(kBytes, 2);
  std::vector<double> cpuShare, wallShare, cpuShareNoEffects, cpuPerMemcpy;
  const double budget = 0.040;
  for (auto _ : state) {
    for (int effects = 1; effects >= 0; effects--) {
      m.effectsOn(effects);
      const double cpu = threadCpuSeconds();
      const auto wall = Clock::now();
      m.mix->update();
      m.mix->draw();
      m.mix->drawUI();
      ofRenderer::flush();
      glFinish();
      const double cpuSeconds = threadCpuSeconds() - cpu;
      if (effects) {
        cpuShare.push_back(cpuSeconds / budget);
        wallShare.push_back(secondsSince(wall) / budget);
        const auto copy = Clock::now();
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        cpuPerMemcpy.push_back(cpuSeconds / secondsSince(copy));
      } else {
        cpuShareNoEffects.push_back(cpuSeconds / budget);
      }
      m.driver->frame();  // the loop's own steps between frames (the players' restarts)
    }
  }
  reportSpread(state, "main_thread_cpu_of_budget", cpuShare);
  reportSpread(state, "wall_with_renderer_of_budget", wallShare);
  reportSpread(state, "main_thread_cpu_of_budget_no_effects", cpuShareNoEffects);
  reportSpread(state, "main_thread_cpu_per_memcpy", cpuPerMemcpy);
}
BENCHMARK(BM_MixFrame720pAllEffects)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

double processCpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

// The mix loop (two 720p clips, invert on layer 1, screen blend) against the ffmpeg
// command line doing the same work with one thread everywhere:
//   ffmpeg -threads 1 -i a.mp4 -threads 1 -i b.mp4 -filter_threads 1
//     -filter_complex_threads 1 -filter_complex
//     "[0:v]format=rgba[a];[1:v]format=rgba,negate[n];[a][n]blend=all_mode=screen"
//     -frames:v 150 -threads 1 -f null -
// The players decode at the clips' rate, so the loop runs at 25 frames a second (each
// frame mixing a newly decoded frame of each clip) and the figure is CPU-bound frames a
// second: frames over the whole process's CPU time (decode threads and the software
// renderer's threads included; the frame is finished but not read back, as in the real
// loop), against the same for the command line's process. Runs alternate.
// The command line's CPU time for the first `frames` frames of that mix.
double ffmpegCliSeconds(const MixedClips& m, int frames) {
  const double children = processCpuSeconds(RUSAGE_CHILDREN);
  runCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-threads", "1", "-i", m.clips[0],
              "-threads", "1", "-i", m.clips[1], "-filter_threads", "1", "-filter_complex_threads", "1",
              "-filter_complex", "[0:v]format=rgba[a];[1:v]format=rgba,negate[n];[a][n]blend=all_mode=screen",
              "-frames:v", std::to_string(frames), "-threads", "1", "-f", "null", "-"});
  return processCpuSeconds(RUSAGE_CHILDREN) - children;
}

void BM_MixLoopVsFfmpegCli(benchmark::State& state) {
  MixedClips m;
  m.effectsOn(0);
  m.mix->layerEffects[1][EFFECT_INVERT].isOn = 1;
  constexpr int kFrames = 150;
  std::vector<double> ratios, loopFps, cliFps;
  for (auto _ : state) {
    const double cpu = processCpuSeconds(RUSAGE_SELF);
    auto next = Clock::now();
    for (int i = 0; i < kFrames; i++) {
      m.mix->update();
      m.mix->draw();
      m.mix->drawUI();
      ofRenderer::flush();
      glFinish();
      next += std::chrono::milliseconds(40);
      std::this_thread::sleep_until(next);
    }
    const double loop = kFrames / (processCpuSeconds(RUSAGE_SELF) - cpu);
    const double cli = kFrames / ffmpegCliSeconds(m, kFrames);
    loopFps.push_back(loop);
    cliFps.push_back(cli);
    ratios.push_back(loop / cli);
  }
  reportSpread(state, "ratio", ratios);
  reportSpread(state, "loop_cpu_fps", loopFps);
  reportSpread(state, "cli_cpu_fps", cliFps);
}
BENCHMARK(BM_MixLoopVsFfmpegCli)->Iterations(5)->Unit(benchmark::kMillisecond);

// What the renderer alone costs of that loop: a 720p frame uploaded to each layer's
// texture and drawn over the window, the second layer with screen blending, finished, as
// the mix draws its layers; in CPU time of the whole process (the software renderer's
// threads included) against the CPU time of one frame of the command line above, runs
// alternating. Against 1 / 1.2 of that frame, it is the share the layers take of what
// the loop may spend on a frame to run 1.2 times as fast as the command line.
void BM_LayerDrawsVsFfmpegCliFrame(benchmark::State& state) {
  MixedClips m;
  m.mix->stopMix();  // nothing else running in the process
  std::vector<unsigned char> frame(kBytes);
  for (size_t i = 0; i < kBytes; i++) frame[i] = static_cast<unsigned char>(i * 7);
  ofTexture layers[2];
  for (ofTexture& layer : layers) layer.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
  constexpr int kFrames = 150;
  std::vector<double> ratios, ofTarget;
  for (auto _ : state) {
    const double cpu = processCpuSeconds(RUSAGE_SELF);
    for (int i = 0; i < kFrames; i++) {
      ofRenderer::beginFrame();
      for (int layer = 0; layer < 2; layer++) {
        layers[layer].loadData(frame.data(), kWidth, kHeight, GL_RGBA);
        ofEnableBlendMode(layer == 0 ? OF_BLENDMODE_DISABLED : OF_BLENDMODE_SCREEN);
        layers[layer].draw(0, 0, kWidth, kHeight);
      }
      ofRenderer::flush();
      glFinish();
    }
    ofDisableBlendMode();
    const double draws = (processCpuSeconds(RUSAGE_SELF) - cpu) / kFrames;
    const double cliFrame = ffmpegCliSeconds(m, kFrames) / kFrames;
    ratios.push_back(draws / cliFrame);
    ofTarget.push_back(draws * 1.2 / cliFrame);
  }
  reportSpread(state, "ratio", ratios);
  reportSpread(state, "share_of_1_2x_frame", ofTarget);
}
BENCHMARK(BM_LayerDrawsVsFfmpegCliFrame)->Iterations(5)->Unit(benchmark::kMillisecond);
