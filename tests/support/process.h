#pragma once
// A child process started without a shell, with its standard output and error
// captured. The object owns the child: when it goes away (also when a test fails
// half-way) a child still running is killed by its pid and reaped.
#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ProcessOptions {
  // argv[0] is looked up on PATH unless it holds a '/'.
  std::vector<std::string> argv;
  // Added to, or replacing in, the test's own environment.
  std::map<std::string, std::string> setEnv;
  // Removed from the test's environment.
  std::vector<std::string> unsetEnv;
  // Empty: the test's own working directory.
  std::string workingDir;
  // A descriptor of the test handed to the child as its descriptor 3, or -1.
  int fd3 = -1;
};

struct ExitStatus {
  int code = -1;   // exit status when the child exited
  int signal = 0;  // the signal that ended it otherwise
  bool exitedWith(int expected) const { return signal == 0 && code == expected; }
  std::string describe() const;
};

class ChildProcess {
public:
  using Clock = std::chrono::steady_clock;

  // Throws std::runtime_error when the child cannot be started.
  explicit ChildProcess(const ProcessOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the child still runs (reaps it when it has ended).
  bool running();
  // Waits at most `timeout` for the child to end; then also waits, within the same
  // bound, until everything it wrote has been read. Empty when it still runs.
  std::optional<ExitStatus> waitExit(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL when it has not ended within `grace`. Returns how it ended.
  ExitStatus stop(std::chrono::milliseconds grace);

  // Everything read so far from the child's standard output / error.
  std::string out() const;
  std::string err() const;
  // Waits at most `timeout` until the output read so far satisfies `done`, or the
  // child closed its output. Returns whether `done` holds.
  bool waitForOut(const std::function<bool(const std::string&)>& done,
                  std::chrono::milliseconds timeout);

private:
  bool reap(bool block);
  void readOutput();
  void waitOutputClosed(Clock::time_point deadline);

  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  int outFd_ = -1;
  int errFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_;
  std::string err_;
  bool outputClosed_ = false;
  std::thread reader_;
};
