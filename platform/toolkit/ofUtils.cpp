/*
 * Keeps the data-folder root in a mutex-guarded global, filled on first request from the
 * executable's directory, or from the working directory when /proc/self/exe cannot be read. Paths
 * starting with '/' bypass the root. Elapsed time counts from this file's static initialisation.
 * Seeding goes to the C library's rand.
 */
#include "ofUtils.h"
#include <sys/time.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {
std::mutex rootMutex;
std::string dataRoot;  // ends with '/'; empty until first asked

std::string executableDataFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path dir = ec ? fs::current_path(ec) : exe.parent_path();
  return (dir / "data").string() + "/";
}

const auto startTime = std::chrono::steady_clock::now();
}  // namespace

void ofStringReplace(std::string& subject, const std::string& search, const std::string& replacement) {
  if (search.empty()) return;
  size_t pos = 0;
  while ((pos = subject.find(search, pos)) != std::string::npos) {
    subject.replace(pos, search.size(), replacement);
    // Resuming past the replacement keeps the text just inserted from being searched again, so
    // replacing "a" with "aa" ends.
    pos += replacement.size();
  }
}

std::string ofGetDataPathRoot() {
  std::lock_guard<std::mutex> lock(rootMutex);
  if (dataRoot.empty()) dataRoot = executableDataFolder();
  return dataRoot;
}

void ofSetDataPathRoot(const std::string& root) {
  std::lock_guard<std::mutex> lock(rootMutex);
  dataRoot = root;
  // An empty root becomes "/".
  if (dataRoot.empty() || dataRoot.back() != '/') dataRoot += '/';
}

std::string ofToDataPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return ofGetDataPathRoot() + path;
}

double ofGetElapsedTimef() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
}

void ofSeedRandom() {
  timeval now{};
  gettimeofday(&now, nullptr);
  // The microseconds vary the seed within a second, and the shifted process id separates processes
  // seeded in the same microsecond.
  ofSeedRandom(static_cast<unsigned>(now.tv_sec) ^ static_cast<unsigned>(now.tv_usec) ^
               (static_cast<unsigned>(getpid()) << 16));
}

void ofSeedRandom(unsigned seed) { std::srand(seed); }
