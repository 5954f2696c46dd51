#include "jack_client_opens.h"
#include <dlfcn.h>
#include <jack/jack.h>
#include <atomic>
#include <cstdarg>

namespace {
std::atomic<int> opens{0};
}

int jackClientOpens() { return opens.load(); }

// Found before libjack's by every caller linked into this program. Of the optional
// arguments, only the server name (JackServerName) is used here.
extern "C" jack_client_t* jack_client_open(const char* clientName, jack_options_t options, jack_status_t* status,
                                           ...) {
  using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
  static const Open libjackOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "jack_client_open"));
  ++opens;
  if ((options & JackServerName) == 0) return libjackOpen(clientName, options, status);
  va_list args;
  va_start(args, status);
  const char* serverName = va_arg(args, const char*);
  va_end(args);
  return libjackOpen(clientName, options, status, serverName);
}
