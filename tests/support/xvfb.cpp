#include "xvfb.h"
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the server writes on its -displayfd descriptor: the display number
// and a newline, written once it accepts connections. Empty on end of file or
// when the deadline passes.
std::string readDisplayNumber(int fd, Clock::time_point deadline) {
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return "";
    pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "";
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    text.append(buffer, static_cast<size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

Xvfb::Xvfb() {
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC)) throw std::runtime_error("Xvfb: pipe failed");
  ProcessOptions options;
  // -noreset: the server keeps its state when its last client leaves, so short
  // xdotool and xwd clients never meet a server in the middle of a reset.
  options.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24",
                  "-nolisten", "tcp", "-noreset"};
  options.fd3 = numberPipe[1];
  try {
    server_ = std::make_unique<ChildProcess>(options);
  } catch (...) {
    close(numberPipe[0]);
    close(numberPipe[1]);
    throw;
  }
  close(numberPipe[1]);  // from here, the server's death ends the read below
  const std::string number =
      readDisplayNumber(numberPipe[0], Clock::now() + std::chrono::seconds(20));
  close(numberPipe[0]);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    server_->stop(std::chrono::seconds(10));
    throw std::runtime_error("Xvfb did not report a display; its errors:\n" + server_->err());
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() { server_->stop(std::chrono::seconds(10)); }
