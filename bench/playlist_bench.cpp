// The playlist editor's costs in CPU time, each as a ratio to an anchor measured in the
// same run, the two alternated round by round (min, median and max of the per-round ratios): start-up
// with 50 clips a playlist against none, a frame of a full editor against an empty one,
// listing 10,000 clips against a bare readdir of the folder, the explorer's frame with
// 10,000 entries against 30, the editor's and the chooser's frames with a 15 MB playlist
// name against a short one, and the clip size probe against the clip player's open.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "bench_support.h"
#include "movie.h"
#include "ofApp.h"
#include "ofRenderer.h"
#include "ofTestDriver.h"
#include "playlist.h"

namespace fs = std::filesystem;

namespace {

// CPU time of the whole process (the renderer's threads included): on a machine shared
// with other work it varies far less than wall time.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

double secondsOf(const std::function<void()>& work) {
  const double start = processCpuSeconds();
  work();
  return processCpuSeconds() - start;
}

// A data folder of its own: ui/ from the repository, the rest written by the bench.
class BenchData {
public:
  BenchData() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ofSetLogLevel(OF_LOG_SILENT);
    std::string pattern = (fs::temp_directory_path() / "corvanel-playlist-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", dir_ / "ui");
    fs::create_directories(dir_ / "userdata");
    fs::create_directories(dir_ / "videos");
    ofSetDataPathRoot(dir_.string());
  }
  ~BenchData() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << text;
  }
  fs::path path(const std::string& name) const { return dir_ / name; }

private:
  fs::path dir_;
};

const BenchData& data() {
  static BenchData made;
  return made;
}

void setMaxTracks(int n) {
  data().write("userdata/settings.xml", "<all><maxTracks>" + std::to_string(n) + "</maxTracks></all>");
}

// --- start-up ------------------------------------------------------------------------------

// From nothing to the first frame drawn; the heap the playlist editor's set-up takes.
struct StartUp {
  double seconds = 0;
  double editorHeapMB = 0;
};
StartUp startUp(int maxTracks) {
  setMaxTracks(maxTracks);
  StartUp s;
  ofApp* app = new ofApp();
  s.seconds = secondsOf([&] {
    ofTestDriver driver(app);
    driver.frame();
  });
  delete app;
  // The editor alone, as setup builds it, for its heap.
  ofApp owner;
  owner.maxTracks = maxTracks;
  const size_t before = mallinfo2().uordblks;
  c_playlist* editor = new c_playlist();
  editor->initPlaylist(&owner, ofImage());
  s.editorHeapMB = (static_cast<double>(mallinfo2().uordblks) - before) / (1024.0 * 1024.0);
  // Left allocated, as the program leaves it: the buttons live as long as the process.
  return s;
}

void BM_StartUpWith50ClipsAPlaylistVsNone(benchmark::State& state) {
  std::vector<double> ratios, extraMs;
  double heap50 = 0, heap0 = 0;
  startUp(0);  // libraries, fonts and the window made once before measuring
  for (auto _ : state) {
    for (int round = 0; round < 8; round++) {
      // Each goes first in every other round.
      StartUp none, full;
      if (round % 2 == 0) {
        none = startUp(0);
        full = startUp(50);
      } else {
        full = startUp(50);
        none = startUp(0);
      }
      ratios.push_back(full.seconds / none.seconds);
      extraMs.push_back((full.seconds - none.seconds) * 1000);
      heap0 = none.editorHeapMB;
      heap50 = full.editorHeapMB;
    }
  }
  reportSpread(state, "ratio", ratios);
  reportSpread(state, "extra_ms", extraMs);
  state.counters["buttons_MB"] = heap50 - heap0;  // 5,000 slot buttons
  state.counters["buttons_MB_over_2MB"] = (heap50 - heap0) / 2.0;
}
BENCHMARK(BM_StartUpWith50ClipsAPlaylistVsNone)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- frames of the editor ------------------------------------------------------------------

void fill(c_playlist* p, int playlists, int tracks) {
  p->nbFamilles = playlists;
  for (int i = 0; i < playlists; i++) {
    p->familles[i].name = "playlist number " + std::to_string(i);
    p->familles[i].trackCount = tracks;
    for (int j = 0; j < tracks; j++) p->familles[i].trackList[j].path = "videos/clip number " + std::to_string(j) + ".mp4";
  }
}

// Frames of the editor shown by the offscreen renderer, the frame read back as the test
// driver does; per frame.
double frameSeconds(ofTestDriver& driver, int frames) {
  return secondsOf([&] { driver.frame(frames); }) / frames;
}

// Frames as the program's loop draws them (clear, update, draw, the renderer's draws sent
// and finished), without the test driver's read-back, which the program never does; per
// frame.
double drawnFrameSeconds(ofApp* app, int frames) {
  return secondsOf([&] {
           for (int i = 0; i < frames; i++) {
             ofRenderer::beginFrame();
             app->update();
             app->draw();
             ofRenderer::flush();
             glFinish();
           }
         }) /
         frames;
}

// The frame's share of the 40 ms budget, as the program draws it and with the test
// driver's read-back.
void BM_EditorFrame50x50VsEmpty(benchmark::State& state) {
  setMaxTracks(50);
  ofApp* app = new ofApp();
  std::vector<double> ratios, budget, readBackRatios, readBackBudget;
  {
    ofTestDriver driver(app);
    app->state = app->nextState = STATE_PLAYLISTS;
    driver.frame(5);
    // The empty editor, then the full one, timed by frameTime.
    const auto emptyThenFull = [&](const std::function<double()>& frameTime, std::vector<double>& ratio,
                                   std::vector<double>& share) {
      fill(app->playlist, 0, 0);
      const double empty = frameTime();
      fill(app->playlist, 50, 50);
      const double full = frameTime();
      ratio.push_back(full / empty);
      share.push_back(full / 0.040);
    };
    for (auto _ : state) {
      for (int round = 0; round < 7; round++) {
        emptyThenFull([&] { return drawnFrameSeconds(app, 10); }, ratios, budget);
        emptyThenFull([&] { return frameSeconds(driver, 10); }, readBackRatios, readBackBudget);
      }
    }
  }
  delete app;
  reportSpread(state, "ratio", ratios);
  reportSpread(state, "share_of_40ms", budget);
  reportSpread(state, "read_back_ratio", readBackRatios);
  reportSpread(state, "read_back_share_of_40ms", readBackBudget);
}
BENCHMARK(BM_EditorFrame50x50VsEmpty)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- a very long playlist name -------------------------------------------------------------

// The editor and the chooser with a playlist named by 15 MB of text (under the playlists
// file's bound), against the same screens with a 25-character name, and with a name of 300
// characters, which runs past the window's right edge as the long one does: a text costs
// what shows of it, so the long name costs what the 300 characters do. Process CPU time,
// and that of the main thread alone.
void BM_LongNameFrames15MBVs25Characters(benchmark::State& state) {
  setMaxTracks(50);
  ofApp* app = new ofApp();
  const std::string names[] = {std::string(25, 'n'), std::string(300, 'n'), std::string(15u << 20, 'n')};
  struct Screen {
    int state;
    std::vector<double> vs25, vsWidth, mainVs25, longMs;
  } screens[] = {{STATE_PLAYLISTS, {}, {}, {}, {}}, {STATE_MIX, {}, {}, {}, {}}};
  {
    ofTestDriver driver(app);
    driver.frame(50);  // past the intro
    fill(app->playlist, 3, 5);
    for (auto _ : state) {
      for (int round = 0; round < 24; round++) {
        for (Screen& screen : screens) {
          app->state = app->nextState = screen.state;
          double seconds[3], mainThread[3];
          for (int k = 0; k < 3; k++) {
            const int n = (k + round) % 3;  // each name first, second and last in turn
            app->playlist->familles[1].name = names[n];
            drawnFrameSeconds(app, 2);  // the name's first frames apart
            const double threadStart = threadCpuSeconds();
            seconds[n] = drawnFrameSeconds(app, 60);
            mainThread[n] = threadCpuSeconds() - threadStart;
          }
          screen.vs25.push_back(seconds[2] / seconds[0]);
          screen.vsWidth.push_back(seconds[2] / seconds[1]);
          screen.mainVs25.push_back(mainThread[2] / mainThread[0]);
          screen.longMs.push_back(seconds[2] * 1000);
        }
      }
    }
  }
  delete app;
  for (Screen& screen : screens) {
    const std::string name = screen.state == STATE_MIX ? "chooser" : "editor";
    reportSpread(state, name + "_ratio", screen.vs25);
    reportSpread(state, name + "_vs_300_characters", screen.vsWidth);
    // The main thread alone: the layout and queueing, without the software rasteriser's threads.
    reportSpread(state, name + "_main_thread_ratio", screen.mainVs25);
    reportSpread(state, name + "_long_ms", screen.longMs);
  }
}
BENCHMARK(BM_LongNameFrames15MBVs25Characters)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the explorer --------------------------------------------------------------------------

void makeFolder(const std::string& name, int clips) {
  fs::create_directories(data().path(name));
  for (int i = 0; i < clips; i++) std::ofstream(data().path(name + "/clip " + std::to_string(i) + ".mp4"));
}

size_t bareListing(const fs::path& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names.size();
}

void BM_ReadDir10000ClipsVsReaddir(benchmark::State& state) {
  makeFolder("videos/many", 10000);
  setMaxTracks(0);
  ofApp* app = new ofApp();
  std::vector<double> ratios, ms;
  {
    ofTestDriver driver(app);
    c_playlist* p = app->playlist;
    std::vector<std::string> names;
    for (auto _ : state) {
      for (int round = 0; round < 9; round++) {
        const double bare = secondsOf([&] { benchmark::DoNotOptimize(bareListing(data().path("videos/many"), names)); });
        const double listed = secondsOf([&] {
          p->explorerPath = "videos/";
          p->readDir("many");
        });
        if (p->nbFiles != 10000) state.SkipWithError("the folder did not list whole");
        ratios.push_back(listed / bare);
        ms.push_back(listed * 1000);
      }
    }
  }
  delete app;
  reportSpread(state, "ratio", ratios);
  reportSpread(state, "readDir_ms", ms);
}
BENCHMARK(BM_ReadDir10000ClipsVsReaddir)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ExplorerFrame10000EntriesVs30(benchmark::State& state) {
  makeFolder("videos/many", 10000);
  makeFolder("videos/few", 30);
  setMaxTracks(0);
  ofApp* app = new ofApp();
  std::vector<double> ratios;
  {
    ofTestDriver driver(app);
    app->state = app->nextState = STATE_PLAYLISTS;
    c_playlist* p = app->playlist;
    driver.frame(5);
    for (auto _ : state) {
      for (int round = 0; round < 7; round++) {
        p->explorerPath = "videos/";
        p->readDir("few");
        const double few = frameSeconds(driver, 10);
        p->explorerPath = "videos/";
        p->readDir("many");
        p->explorerScroll = 5000;  // somewhere in the middle
        const double many = frameSeconds(driver, 10);
        ratios.push_back(many / few);
      }
    }
  }
  delete app;
  reportSpread(state, "ratio", ratios);
}
BENCHMARK(BM_ExplorerFrame10000EntriesVs30)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the size probe ------------------------------------------------------------------------

void BM_SizeProbe720pVsPlayerOpen(benchmark::State& state) {
  const std::string clip = data().path("probe720.mp4").string();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
           "testsrc2=s=1280x720:r=25", "-frames:v", "50", "-an", "-c:v", "libx264", "-pix_fmt", "yuv420p",
           clip.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  setMaxTracks(50);
  ofApp* app = new ofApp();
  std::vector<double> ratios;
  {
    ofTestDriver driver(app);
    c_playlist* p = app->playlist;
    fill(p, 1, 0);
    for (auto _ : state) {
      for (int round = 0; round < 9; round++) {
        c_movie movie(app);
        movie.prepareToLoadMovie(clip);
        const double open = secondsOf([&] { movie.loadMovie(); });
        movie.close();
        std::streambuf* out = std::cout.rdbuf(nullptr);  // the probe's printed line
        const double probe = secondsOf([&] { p->addTrack(clip, 0, 0); });
        std::cout.rdbuf(out);
        p->removeTrack(0, 0);
        ratios.push_back(probe / open);
      }
    }
  }
  delete app;
  reportSpread(state, "ratio", ratios);
}
BENCHMARK(BM_SizeProbe720pVsPlayerOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
