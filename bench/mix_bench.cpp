// The mix's costs, each as a ratio to a baseline measured in the same run: every effect
// preset on a 720p frame against a memcpy of that frame, alternated round by round.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "effects.h"
#include "ofUtils.h"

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

}  // namespace
