#include "ofxOMXLog.h"
#include <cstdarg>
#include <mutex>
#include <string>
#include "ofLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// FFmpeg's levels mapped onto the toolkit's; its informational chatter counts as verbose.
ofLogLevel toolkitLevel(int level) {
  if (level <= AV_LOG_ERROR) return OF_LOG_ERROR;
  if (level <= AV_LOG_WARNING) return OF_LOG_WARNING;
  return OF_LOG_VERBOSE;
}

// Called on whichever thread FFmpeg logs from (the decode threads among them). FFmpeg may
// build one line from several calls, so each thread gathers its pieces until the end of
// the line; ofLog serialises the writes.
void routeToToolkitLog(void* context, int level, const char* format, va_list args) {
  if (level > AV_LOG_VERBOSE) return;  // debug and trace output is never wanted
  const ofLogLevel mapped = toolkitLevel(level);
  const ofLogLevel current = ofGetLogLevel();
  if (current == OF_LOG_SILENT || mapped < current) return;

  thread_local std::string line;
  thread_local int printPrefix = 1;
  char piece[1024];
  av_log_format_line2(context, level, format, args, piece, sizeof piece, &printPrefix);
  line += piece;
  if (line.empty() || line.back() != '\n') return;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) ofLog(mapped, "ffmpeg") << line;
  line.clear();
}

}  // namespace

void ofxOMXRouteFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(routeToToolkitLog); });
}
