#include "fuzz_app.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "ofTestDriver.h"

namespace fs = std::filesystem;

namespace {

fs::path dataFolder() {
  static const fs::path folder = [] {
    // The folder scripts/fuzz made (in memory where it can: every save syncs its file
    // to the disk) and removes afterwards; libFuzzer ends without running exit handlers.
    const char* given = std::getenv("CORVANEL_FUZZ_DIR");
    char pattern[] = "/tmp/corvanel-fuzz-XXXXXX";
    const char* made = given != nullptr ? given : mkdtemp(pattern);
    if (made == nullptr) std::abort();
    const fs::path data = fs::path(made) / "data";
    fs::create_directories(data);
    fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", data / "ui");
    return data;
  }();
  return folder;
}

}  // namespace

ofApp& fuzzApp() {
  static ofApp* app = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // A server name of our own that no one runs: the MIDI kit finds no port.
    setenv("JACK_DEFAULT_SERVER", "corvanel-fuzz-absent", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    ofSetDataPathRoot(dataFolder().string() + "/");
    ofSetLogLevel(OF_LOG_SILENT);
    auto* made = new ofApp();
    new ofTestDriver(made);  // kept: the window stays open for the whole run
    return made;
  }();
  return *app;
}

std::string fuzzRead(const std::string& path) {
  std::ifstream in(dataFolder() / path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fuzzWrite(const std::string& path, const uint8_t* data, size_t size) {
  fs::create_directories((dataFolder() / path).parent_path());
  std::ofstream(dataFolder() / path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                             static_cast<std::streamsize>(size));
}

bool fuzzExists(const std::string& path) { return fs::exists(dataFolder() / path); }

void fuzzClearUserdata() {
  std::error_code ec;
  fs::remove_all(dataFolder() / "userdata", ec);
}

void fuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

void fuzzCheckKeptAside(const std::string& path, const uint8_t* data, size_t size) {
  fuzzCheck(!fuzzExists(path), "a file that does not parse is left in place");
  fuzzCheck(fuzzRead(path + ".unreadable") == std::string(reinterpret_cast<const char*>(data), size),
            "a file that does not parse is not kept aside whole");
}
