/*
 * Bounds the waits of tests: a patience read once from the environment, a polling loop held to it,
 * and a lookup of a name in a list.
 */
#include "eventually.h"
#include <cstdlib>
#include <thread>

const std::chrono::milliseconds kPatience = [] {
  const char* factor = std::getenv("CORVANEL_TEST_PATIENCE");
  // A factor that is unset, not a number (atoi gives 0) or below 2 leaves the bound at 30 s; a
  // factor of 4 makes it 120 s.
  const int times = factor ? std::atoi(factor) : 1;
  return std::chrono::milliseconds(30000) * (times > 1 ? times : 1);
}();

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    // done() is checked before the deadline, so a condition already true passes even with zero
    // patience, and one more check follows the last sleep.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int indexOf(const std::vector<std::string>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  return -1;
}
