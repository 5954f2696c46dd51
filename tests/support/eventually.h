#pragma once
// Bounded polling, for tests that wait on other threads or processes.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A bound on every wait, generous for sanitizer builds; never a measure of speed. 30 s,
// times CORVANEL_TEST_PATIENCE where it is set (under emulation, where every frame takes
// many times longer).
extern const std::chrono::milliseconds kPatience;

// Polls until done() holds (true) or the patience runs out (false).
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience);

// The position of name in list, or -1.
int indexOf(const std::vector<std::string>& list, const std::string& name);
