#pragma once
// Helpers the benchmarks share: the clock readings and the child commands of the anchors.
#include <chrono>
#include <string>
#include <vector>

double secondsSince(std::chrono::steady_clock::time_point start);
// CPU time of the calling thread.
double threadCpuSeconds();
// Runs a command (argv form), waits for that child by its pid and gives the CPU time it
// used (user and system); throws when it cannot run or fails.
double runCommand(std::vector<std::string> arguments);
