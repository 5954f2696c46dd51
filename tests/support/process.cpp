/*
 * Starts a child with posix_spawnp, with standard input from /dev/null and standard output and
 * error going into pipes. A reader thread drains those pipes into two strings under a mutex and
 * signals a condition variable on each chunk and when reading ends. A third pipe exists only to
 * wake that thread, and the destructor closes its write end. reap() caches the exit status in
 * status_, so later calls to running(), waitExit(), stop() and the destructor never call waitpid
 * again once the child is known to have ended.
 */
#include "process.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

// Copies this process's environ, leaving out names listed in unsetEnv and names in setEnv, then
// appends the setEnv pairs, so a set name appears only with its new value. An entry without '='
// uses the whole entry as its key.
std::vector<std::string> childEnvironment(const ProcessOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    const bool removed = std::find(options.unsetEnv.begin(), options.unsetEnv.end(), key) !=
                         options.unsetEnv.end();
    if (!removed && !options.setEnv.count(key)) env.push_back(entry);
  }
  for (const auto& [key, value] : options.setEnv) env.push_back(key + "=" + value);
  return env;
}

// The pointers point into `strings`, which must outlive them and not change size. The trailing
// nullptr ends the array as the exec family requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Resetting to -1 makes a second call on the same descriptor a no-op.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::runtime_error failure(const std::string& what, int error) {
  return std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

std::string ExitStatus::describe() const {
  if (signal) return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "exited with status " + std::to_string(code);
}

ChildProcess::ChildProcess(const ProcessOptions& options) {
  if (options.argv.empty()) throw std::runtime_error("ChildProcess: empty argv");
  int outPipe[2], errPipe[2], wakePipe[2];
  // O_CLOEXEC means the child keeps only the copies that the file actions dup2 onto 1, 2 and 3,
  // not the original pipe ends.
  if (pipe2(outPipe, O_CLOEXEC)) throw failure("pipe", errno);
  if (pipe2(errPipe, O_CLOEXEC)) {
    // errno is saved because the close calls below may overwrite it.
    const int error = errno;
    close(outPipe[0]);
    close(outPipe[1]);
    throw failure("pipe", error);
  }
  if (pipe2(wakePipe, O_CLOEXEC)) {
    const int error = errno;
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    throw failure("pipe", error);
  }
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  wakeRead_ = wakePipe[0];
  wakeWrite_ = wakePipe[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads standard input sees end of file at once instead of blocking.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // dup2 onto another number clears close-on-exec for the copy only.
  if (options.fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, options.fd3, 3);
  if (!options.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());

  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = childEnvironment(options);
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> envPointers = pointers(env);
  // posix_spawnp returns its error number rather than setting errno, hence `error` is passed to
  // failure().
  const int error = posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                                 envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends so that the reader sees end of file once the child, and
  // anything that inherited the ends, closes them.
  close(outPipe[1]);
  close(errPipe[1]);
  if (error) {
    pid_ = -1;
    // A throwing constructor runs no destructor, so every descriptor is closed here. No reader
    // thread exists yet.
    for (int* fd : {&outFd_, &errFd_, &wakeRead_, &wakeWrite_}) closeFd(*fd);
    throw failure("cannot start " + argv[0], error);
  }
  // The thread starts last, so no earlier throw can leave a joinable std::thread behind, which
  // would terminate the program.
  reader_ = std::thread(&ChildProcess::readOutput, this);
}

ChildProcess::~ChildProcess() {
  // A child that is still running is killed with SIGKILL and reaped with a blocking wait, so no
  // zombie outlives the object.
  if (!reap(false)) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  // Closing the wake pipe ends the reader even when a grandchild of the child
  // still holds the output pipes open.
  closeFd(wakeWrite_);
  // The reader is joined before its read ends are closed, because it is still polling them.
  reader_.join();
  for (int* fd : {&outFd_, &errFd_, &wakeRead_, &wakeWrite_}) closeFd(*fd);
}

// Returns true once the exit is known. WNOHANG makes waitpid return 0 while the child runs, and
// `block` waits instead. Interrupted waits are retried.
bool ChildProcess::reap(bool block) {
  if (status_) return true;
  int raw = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  ExitStatus s;
  if (r == pid_ && WIFEXITED(raw)) s.code = WEXITSTATUS(raw);
  if (r == pid_ && WIFSIGNALED(raw)) s.signal = WTERMSIG(raw);
  status_ = s;
  return true;
}

bool ChildProcess::running() { return !reap(false); }

// waitpid has no timeout, so this polls every 10 ms. A 100 ms timeout gives about ten tries. After
// the exit it also waits for output to close by the same deadline, and it returns the status even
// if that second wait runs out.
std::optional<ExitStatus> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!reap(false)) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  waitOutputClosed(deadline);
  return status_;
}

// waitExit(grace) also covers the output wait. If the child has not ended within grace, SIGKILL
// and a blocking reap guarantee that status_ is set before it is dereferenced.
ExitStatus ChildProcess::stop(std::chrono::milliseconds grace) {
  if (!reap(false)) {
    kill(pid_, SIGTERM);
    if (!waitExit(grace)) {
      kill(pid_, SIGKILL);
      reap(true);
    }
  }
  return *status_;
}

std::string ChildProcess::out() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}

std::string ChildProcess::err() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

bool ChildProcess::waitForOut(const std::function<bool(const std::string&)>& done,
                              std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // outputClosed_ ends the wait early when the child can write nothing more, and the final done()
  // call reports whether the predicate actually held.
  changed_.wait_for(lock, timeout, [&] { return done(out_) || outputClosed_; });
  return done(out_);
}

void ChildProcess::waitOutputClosed(Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return outputClosed_; });
}

// poll has no timeout and watches both output pipes and the wake pipe. `open` counts output pipes
// not yet at end of file, and the loop ends when it reaches zero.
void ChildProcess::readOutput() {
  pollfd fds[3] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  std::string* sinks[2] = {&out_, &err_};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event on the wake pipe (its write end closing) stops reading at once, even if output is
    // still queued.
    if (fds[2].revents) break;
    for (int i = 0; i < 2; i++) {
      if (!fds[i].revents) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // End of file (0) and a read error are treated alike: that pipe is finished.
      if (n <= 0) {
        fds[i].fd = -1;  // poll skips it from now on; the destructor closes it
        open--;
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      sinks[i]->append(buffer, static_cast<size_t>(n));
      // The notification is made under the lock, so waiters in waitForOut re-test with the new
      // text.
      changed_.notify_all();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // This is set when both pipes are finished, when poll fails or when the thread is woken. It
  // releases waitOutputClosed and waitForOut.
  outputClosed_ = true;
  changed_.notify_all();
}
