// Reading the program's files whatever they hold: the time to read or refuse a file of
// a hostile shape, as a ratio to reading the same bytes from the same file with read(2)
// into memory, the two alternated in the same run (min / median / max of the ratio
// over the rounds; the time itself in seconds as well).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "ofLog.h"
#include "ofUtils.h"
#include "userFiles.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBig = 50u << 20;  // 50 MB
constexpr int kRounds = 5;

std::string repeated(const std::string& piece, size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

// The shapes that once took minutes, and the largest real file.
std::string shape(const std::string& name, size_t bytes) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n";
  if (name == "comment") return head + "<!--" + std::string(bytes, 'c') + "-->\n</all>\n";
  if (name == "attribute") return head + "<e a=\"" + std::string(bytes, 'a') + "\"/>\n</all>\n";
  if (name == "text") return head + "<name>" + std::string(bytes, 't') + "</name>\n</all>\n";
  if (name == "elements") return head + repeated("<e>1</e>", bytes) + "</all>\n";
  if (name == "nesting") return head + repeated("<e>", bytes) + "</all>\n";
  // 50 playlists of 50 clips, each path 4000 bytes long.
  std::string text = head;
  for (int p = 0; p < 50; p++) {
    text += "\t<playlist>\n\t\t<name>set " + std::to_string(p) + "</name>\n";
    for (int t = 0; t < 50; t++) text += "\t\t<track>videos/" + std::string(3980, 'v') + ".mp4</track>\n";
    text += "\t</playlist>\n";
  }
  return text + "</all>\n";
}

// The anchor: the same file read whole into memory, as the reader starts by doing.
size_t readWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::string text;
  char chunk[65536];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  ::close(fd);
  return text.size();
}

void readOrRefuse(benchmark::State& state, const std::string& name, size_t bytes, size_t limit) {
  const fs::path root = fs::temp_directory_path() / ("corvanel-bench-" + std::to_string(getpid()));
  fs::create_directories(root / "userdata");
  const std::string previousRoot = ofGetDataPathRoot();
  ofSetDataPathRoot(root.string() + "/");
  ofSetLogLevel(OF_LOG_SILENT);
  const std::string relative = "userdata/file.xml", path = (root / relative).string();
  {
    const std::string text = shape(name, bytes);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  std::vector<double> ratios, seconds;
  bool parsed = false;
  // The lines about the file kept aside would drown the figures.
  std::cout.flush();
  const int savedOut = ::dup(STDOUT_FILENO), devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(devNull, STDOUT_FILENO);
  for (auto _ : state) {
    double readerTotal = 0;
    for (int round = 0; round < kRounds; round++) {
      auto start = Clock::now();
      benchmark::DoNotOptimize(readWhole(path));
      const double anchor = secondsSince(start);
      start = Clock::now();
      ofXml xml;
      parsed = loadDocument(relative, limit, xml) == FileRead::Parsed;
      const double reader = secondsSince(start);
      if (!parsed) fs::rename(root / (relative + ".unreadable"), path);  // back for the next round
      ratios.push_back(reader / anchor);
      seconds.push_back(reader);
      readerTotal += reader;
    }
    state.SetIterationTime(readerTotal / kRounds);  // the reader's mean, not the set-up
  }
  std::cout.flush();
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);
  ::close(devNull);
  std::sort(ratios.begin(), ratios.end());
  std::sort(seconds.begin(), seconds.end());
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
  state.counters["seconds_max"] = seconds.back();
  state.counters["MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
  state.counters["parsed"] = parsed;
  fs::remove_all(root);
  ofSetDataPathRoot(previousRoot);
}

void registerAll() {
  for (const char* name : {"comment", "attribute", "text", "elements", "nesting"}) {
    // 50 MB: refused by its size, under either limit.
    for (const auto& [file, limit] : {std::pair<const char*, size_t>{"settings", kSettingsMaxBytes},
                                      std::pair<const char*, size_t>{"playlists", kPlaylistsMaxBytes}}) {
      benchmark::RegisterBenchmark((std::string("BM_50MB_") + name + "_as_" + file + "_vs_read").c_str(),
                                   [=](benchmark::State& s) { readOrRefuse(s, name, kBig, limit); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    // Just under the playlists limit: what is left to the XML reader.
    benchmark::RegisterBenchmark((std::string("BM_15MB_") + name + "_as_playlists_vs_read").c_str(),
                                 [=](benchmark::State& s) {
                                   readOrRefuse(s, name, kPlaylistsMaxBytes - (1 << 20), kPlaylistsMaxBytes);
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_FullPlaylistsFile_vs_read", [](benchmark::State& s) {
    readOrRefuse(s, "playlists", 0, kPlaylistsMaxBytes);
  })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

const int registered = (registerAll(), 0);

}  // namespace
