// The mix's costs, each as a ratio to a baseline measured in the same run: every effect
// preset on a 720p frame against a memcpy of that frame, alternated round by round; and
// a whole mix frame (two 720p layers, all six effects on both) against the 40 ms budget
// of a 25 fps frame and against that memcpy.
#include <benchmark/benchmark.h>
#include <GLES2/gl2.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include "effects.h"
#include "mix.h"
#include "movie.h"
#include "ofApp.h"
#include "ofLog.h"
#include "ofTestDriver.h"
#include "ofUtils.h"
#include "playlist.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void runOrThrow(std::vector<std::string> arguments) {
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
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed");
}

// The whole program on the test driver's off-screen window, in a data folder of its own,
// mixing two 720p clips with every effect on both layers, screen blend, overlay shown.
void BM_MixFrame720pAllEffects(benchmark::State& state) {
  namespace fs = std::filesystem;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ofSetLogLevel(OF_LOG_SILENT);
  std::string folder = (fs::temp_directory_path() / "corvanel-mix-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
  fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", fs::path(folder) / "ui");
  const std::string clips[2] = {folder + "/a.mp4", folder + "/b.mp4"};
  for (int i = 0; i < 2; i++)
    runOrThrow({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "testsrc2=s=1280x720:r=25", "-frames:v", i == 0 ? "250" : "200", "-an", "-c:v", "libx264", "-pix_fmt",
                "yuv420p", clips[i]});
  ofSetDataPathRoot(folder);
  {
    ofApp* app = new ofApp();
    ofTestDriver driver(app);
    driver.frame(49);
    s_famille& f = app->playlist->familles[0];
    f.trackCount = 2;
    f.trackList[0].path = clips[0];
    f.trackList[1].path = clips[1];
    app->playlist->nbFamilles = 1;
    app->nextState = STATE_MIX;
    driver.frame();
    c_mix* mix = app->mix;
    mix->keyPressed(OF_KEY_RETURN);
    mix->keyPressed(OF_KEY_UP);
    mix->keyPressed(OF_KEY_RIGHT);
    mix->setBlendMode(BLEND_SCREEN);
    mix->showUI = 1;
    driver.frame(10);

    std::vector<unsigned char> from(kBytes, 1), to(kBytes, 2);
    std::vector<double> cpuShare, wallShare, cpuShareNoEffects, cpuPerMemcpy;
    const double budget = 0.040;
    for (auto _ : state) {
      for (int effects = 1; effects >= 0; effects--) {
        for (auto& layer : mix->layerEffects)
          for (s_effect& e : layer) e.isOn = effects;
        const double cpu = threadCpuSeconds();
        const auto wall = Clock::now();
        mix->update();
        mix->draw();
        mix->drawUI();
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
        driver.frame();  // the loop's own steps between frames (the players' restarts)
      }
    }
    auto report = [&](const std::string& name, std::vector<double>& v) {
      std::sort(v.begin(), v.end());
      state.counters[name + "_min"] = v.front();
      state.counters[name + "_median"] = v[v.size() / 2];
      state.counters[name + "_max"] = v.back();
    };
    report("main_thread_cpu_of_budget", cpuShare);
    report("wall_with_renderer_of_budget", wallShare);
    report("main_thread_cpu_of_budget_no_effects", cpuShareNoEffects);
    report("main_thread_cpu_per_memcpy", cpuPerMemcpy);
    delete app;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_MixFrame720pAllEffects)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
