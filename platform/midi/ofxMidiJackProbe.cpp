#include "ofxMidiJackProbe.h"
#include <jack/jack.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ofxMidiJackProbe {

std::string defaultServerName() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  return name != nullptr ? name : "default";
}

bool serverMayRun(const std::string& name) {
  const char* version = jack_get_version_string();
  if (version == nullptr || std::strncmp(version, "1.9.", 4) != 0) return true;

  // JACK2's server listens on /dev/shm/jack_<name>_<euid>_0, or jack_<name>_0 for a
  // server shared between users.
  std::string path = "/dev/shm/jack_" + name;
  if (std::getenv("JACK_PROMISCUOUS_SERVER") == nullptr) path += "_" + std::to_string(geteuid());
  path += "_0";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return true;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // Non-blocking, so that a server too busy to accept now counts as running at once.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  close(fd);
  // No socket, or one no process listens on (a server that was killed leaves it).
  return result == 0 || (error != ENOENT && error != ECONNREFUSED);
}

}  // namespace ofxMidiJackProbe
