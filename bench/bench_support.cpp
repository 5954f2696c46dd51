/*
 * Measuring helpers for the benchmarks: wall and per-thread CPU clocks, per-thread CPU read from
 * the scheduler's counters under /proc, a child command run to completion that reports its own CPU
 * time, and formatting of result spreads. BusyCores is the only part with state: it forks one
 * spinning child per core and keeps their pids until its destructor kills and reaps them.
 */
#include "bench_support.h"
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

std::map<int, double> cpuSecondsByThread() {
  std::map<int, double> seconds;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long onCpu = 0;
    // A thread whose schedstat cannot be read, such as one that ended between listing and reading,
    // is left out rather than counted as zero.
    if (schedstat >> onCpu) seconds[std::stoi(task.path().filename().string())] = onCpu * 1e-9;
  }
  return seconds;
}

double otherThreadsCpuSeconds() {
  const int self = gettid();
  double seconds = 0;
  for (const auto& [thread, onCpu] : cpuSecondsByThread())
    if (thread != self) seconds += onCpu;
  return seconds;
}

double runCommand(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  // The argv pointers point into the by-value `arguments`, which stay alive until execvp.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execvp(argv[0], argv.data());
    // If the exec fails, exit status 127 makes the parent throw; _exit skips the copied process's
    // exit handlers.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t waited;
  while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed");
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

double secondsFromEnvironment(const char* name, double fallback) {
  const char* value = std::getenv(name);
  // A set but small or unparsable value is raised to 1 second: "0.5" gives 1 and "abc" gives 1.
  return value ? std::max(1.0, std::atof(value)) : fallback;
}

void reportSpread(benchmark::State& state, const std::string& name, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  state.counters[name + "_min"] = values.front();
  // An even count gives the upper middle value with no averaging: for four values it picks the
  // third.
  state.counters[name + "_median"] = values[values.size() / 2];
  state.counters[name + "_max"] = values.back();
}

BusyCores::BusyCores() {
  // hardware_concurrency may report 0, and max raises that to one child.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < cores; i++) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      // Only system calls and arithmetic here: the bench's other threads were not copied.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // volatile stops the compiler from removing the empty loop.
      volatile unsigned long spins = 0;
      for (;;) spins = spins + 1;
    }
    children_.push_back(pid);
  }
}

BusyCores::~BusyCores() {
  // Every child is killed before any is awaited, so none keeps spinning while an earlier one is
  // reaped.
  for (const pid_t pid : children_) kill(pid, SIGKILL);
  for (const pid_t pid : children_)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}
