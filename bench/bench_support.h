#pragma once
// Helpers the benchmarks share: the clock readings, the child commands of the anchors,
// the load put on the machine, and the figures' spreads.
#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <chrono>
#include <map>
#include <string>
#include <vector>

double secondsSince(std::chrono::steady_clock::time_point start);
// CPU time of the calling thread.
double threadCpuSeconds();
// CPU time of every thread of the process but the calling one, from the scheduler's
// nanosecond counters.
double otherThreadsCpuSeconds();
// The CPU time of each thread of the process (by its id), as otherThreadsCpuSeconds
// reads it.
std::map<int, double> cpuSecondsByThread();
// Runs a command (argv form), waits for that child by its pid and gives the CPU time it
// used (user and system); throws when it cannot run or fails.
double runCommand(std::vector<std::string> arguments);
// A length in seconds taken from the environment variable `name` when it is set (at
// least 1), else `fallback`.
double secondsFromEnvironment(const char* name, double fallback);
// The counters name_min, name_median and name_max of the values (none when empty).
void reportSpread(benchmark::State& state, const std::string& name, std::vector<double> values);

// Every core kept busy by other processes: one child per core spinning in a loop of
// plain arithmetic at normal priority, started here and killed and reaped by its pid
// when the object goes (and killed by the system should the bench itself die).
class BusyCores {
public:
  BusyCores();
  ~BusyCores();
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  int count() const { return static_cast<int>(children_.size()); }

private:
  std::vector<pid_t> children_;
};
