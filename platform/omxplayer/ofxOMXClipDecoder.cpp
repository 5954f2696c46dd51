#include "ofxOMXClipDecoder.h"
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include "ofxOMXLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {

// A stream that says nothing sensible about a frame's time on screen is shown at its
// rate; a gap longer than this between two frames is taken as damage, not as timing.
constexpr double kLongestFrame = 10.0;

// Raw elementary streams: their packets carry no presentation times (FFmpeg makes some
// up from a guessed rate) and they have no index to seek in.
bool isRawStream(const AVInputFormat* format) {
  if (format->flags & AVFMT_NOTIMESTAMPS) return true;
  static const char* const kRaw[] = {"h264", "hevc", "m4v", "mpegvideo", "h263", "h261", "cavsvideo", "vc1", "obu"};
  for (const char* name : kRaw)
    if (std::strcmp(format->name, name) == 0) return true;
  return false;
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A clockwise angle brought to 0, 90, 180 or 270; -1 for any other.
int quarterTurn(double clockwise) {
  const long rounded = std::lround(clockwise);
  if (std::fabs(clockwise - static_cast<double>(rounded)) > 0.5) return -1;
  const int degrees = static_cast<int>(((rounded % 360) + 360) % 360);
  return degrees % 90 == 0 ? degrees : -1;
}

}  // namespace

ofxOMXClipDecoder::~ofxOMXClipDecoder() { close(); }

bool ofxOMXClipDecoder::openContainer(const std::string& path) {
  close();
  ofxOMXRouteFfmpegLog();
  if (path != path_) reported_ = false;  // a reopening of the same clip reports no more
  path_ = path;
  if (isRegularFile(path_) && openFile()) return true;
  close();
  return false;
}

void ofxOMXClipDecoder::close() {
  closeCodec();
  avformat_close_input(&format_);
  av_packet_free(&packet_);
  stream_ = -1;
}

void ofxOMXClipDecoder::closeCodec() {
  avcodec_free_context(&codec_);
  draining_ = false;
}

bool ofxOMXClipDecoder::openFile() {
  if (avformat_open_input(&format_, path_.c_str(), nullptr, nullptr) < 0) return false;
  hasTimestamps_ = !isRawStream(format_->iformat);
  // A container whose header gives the video's codec and size needs no probing; the rest
  // (a raw .h264) is probed for its size, with the frame rate taken from the container
  // or the stream's own timing: measuring it over twenty decoded frames would make
  // opening a 720p clip several times slower, and a mix opens all its clips in one frame.
  bool described = hasTimestamps_ && format_->nb_streams > 0;
  for (unsigned i = 0; i < format_->nb_streams; i++) {
    const AVCodecParameters* p = format_->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width <= 0 || p->height <= 0 || p->codec_id == AV_CODEC_ID_NONE))
      described = false;
  }
  if (!described) {
    format_->fps_probe_size = 0;
    if (avformat_find_stream_info(format_, nullptr) < 0) return false;
  }

  const AVCodec* decoder = nullptr;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream_ < 0 || !decoder) return false;
  for (unsigned i = 0; i < format_->nb_streams; i++)
    format_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  AVStream* stream = format_->streams[stream_];
  width_ = stream->codecpar->width;
  height_ = stream->codecpar->height;
  timeBase_ = av_q2d(stream->time_base);

  const AVRational rate = av_guess_frame_rate(format_, stream, nullptr);
  frameRate_ = rate.num > 0 && rate.den > 0 ? std::clamp(av_q2d(rate), 1.0, 240.0) : 25.0;
  seekByBytes_ = !hasTimestamps_;
  // Back to the stream's very first packet: the index's first entry where there is an
  // index, whatever its kind (frames an edit list hides come before the start time, and a
  // clip cut with its leading non-keyframes kept has no keyframe at the start to seek
  // back to); else the stream's start time, back to the keyframe before it.
  startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  startFlags_ = AVSEEK_FLAG_BACKWARD;
  if (const AVIndexEntry* first = avformat_index_get_entries_count(stream) > 0 ? avformat_index_get_entry(stream, 0) : nullptr) {
    startTime_ = first->timestamp;
    startFlags_ = AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY;
  }
  readRotation();
  countFrames();
  draining_ = false;
  keyframeSeen_ = false;
  return true;
}

bool ofxOMXClipDecoder::openCodec() {
  if (!format_ || stream_ < 0) return false;
  if (codec_) return true;
  AVStream* stream = format_->streams[stream_];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    report("no decoder for the video", AVERROR_DECODER_NOT_FOUND);
    return false;
  }
  codec_ = avcodec_alloc_context3(decoder);
  if (!packet_) packet_ = av_packet_alloc();
  int result = codec_ && packet_ ? 0 : AVERROR(ENOMEM);
  if (result == 0) result = avcodec_parameters_to_context(codec_, stream->codecpar);
  if (result >= 0) {
    codec_->thread_count = 1;
    codec_->pkt_timebase = stream->time_base;
    result = avcodec_open2(codec_, decoder, nullptr);
  }
  if (result >= 0) return true;
  // Half-made, the context must not be taken for an open decoder later.
  report("cannot open the decoder", result);
  closeCodec();
  return false;
}

void ofxOMXClipDecoder::report(const char* what, int code) {
  if (reported_ || silenced_) return;
  reported_ = true;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  std::cout << path_ << ": " << what << ": " << text << std::endl;
}

void ofxOMXClipDecoder::readRotation() {
  AVStream* stream = format_->streams[stream_];
  int clockwise = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (matrix) {
    const auto* m = reinterpret_cast<const int32_t*>(matrix);
    // A mirrored matrix (negative determinant) is no plain turn.
    const double determinant = static_cast<double>(m[0]) * m[4] - static_cast<double>(m[1]) * m[3];
    const double counterClockwise = av_display_rotation_get(m);
    clockwise = determinant > 0 && !std::isnan(counterClockwise) ? quarterTurn(-counterClockwise) : -1;
  } else if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
    char* end = nullptr;
    const double degrees = std::strtod(tag->value, &end);
    clockwise = end != tag->value && *end == '\0' ? quarterTurn(degrees) : -1;
  }
  rotation_ = clockwise < 0 ? 0 : clockwise;
}

void ofxOMXClipDecoder::countFrames() {
  AVStream* stream = format_->streams[stream_];
  totalFrames_ = 0;
  const int entries = hasTimestamps_ ? avformat_index_get_entries_count(stream) : 0;
  if (entries > 0 && (stream->nb_frames <= 0 || entries >= stream->nb_frames)) {
    // An index of every frame (an mp4's sample table): count what will be shown.
    bool keyframe = false;
    for (int i = 0; i < entries; i++) {
      const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
      keyframe = keyframe || (entry->flags & AVINDEX_KEYFRAME);
      if (keyframe && !(entry->flags & AVINDEX_DISCARD_FRAME)) totalFrames_++;
    }
    return;
  }
  if (stream->nb_frames > 0) {
    totalFrames_ = static_cast<int>(std::min<int64_t>(stream->nb_frames, INT32_MAX));
  } else if (format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
    double seconds = 0;
    if (stream->duration > 0)
      seconds = static_cast<double>(stream->duration) * timeBase_;
    else if (format_->duration > 0)
      seconds = static_cast<double>(format_->duration) / AV_TIME_BASE;
    totalFrames_ = static_cast<int>(std::min<double>(std::round(seconds * frameRate_), INT32_MAX));
  }
}

double ofxOMXClipDecoder::secondsOf(const AVFrame* frame) const {
  if (!hasTimestamps_ || frame->best_effort_timestamp == AV_NOPTS_VALUE) return -1;
  return static_cast<double>(frame->best_effort_timestamp) * timeBase_;
}

double ofxOMXClipDecoder::durationOf(const AVFrame* frame) const {
  if (!hasTimestamps_ || frame->pkt_duration <= 0) return 0;
  const double seconds = static_cast<double>(frame->pkt_duration) * timeBase_;
  return seconds <= kLongestFrame ? seconds : 0;
}

bool ofxOMXClipDecoder::decodeNext(AVFrame* out) {
  return decodeBefore(out, std::chrono::steady_clock::time_point::max()) == kFrame;
}

ofxOMXClipDecoder::Result ofxOMXClipDecoder::decodeBefore(AVFrame* out,
                                                           std::chrono::steady_clock::time_point deadline) {
  if (!codec_) return kEnd;
  for (;;) {
    const int received = avcodec_receive_frame(codec_, out);
    if (received == 0) return kFrame;
    if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
      report("cannot decode", received);
      return kEnd;
    }
    if (received == AVERROR_EOF || draining_) return kEnd;
    if (deadline != std::chrono::steady_clock::time_point::max() && std::chrono::steady_clock::now() >= deadline)
      return kLater;

    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
      // End of file, or a read error, which ends the stream the same way: hand the
      // decoder the end so that it gives out the frames it still holds back.
      if (read != AVERROR_EOF) report("cannot read", read);
      draining_ = true;
      const int ended = avcodec_send_packet(codec_, nullptr);
      if (ended < 0 && ended != AVERROR_EOF) {
        report("cannot end the stream", ended);
        return kEnd;
      }
      continue;
    }
    // Packets before the first keyframe refer to pictures the file does not hold.
    keyframeSeen_ = keyframeSeen_ || (packet_->flags & AV_PKT_FLAG_KEY);
    if (packet_->stream_index == stream_ && keyframeSeen_) {
      // Every frame was received before this packet, so the decoder has room for it: a
      // refusal is damage in this packet alone, which is skipped.
      const int sent = avcodec_send_packet(codec_, packet_);
      if (sent < 0) report("cannot decode a packet", sent);
    }
    av_packet_unref(packet_);
  }
}

bool ofxOMXClipDecoder::seekToStart() {
  const int sought = seekByBytes_ ? av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE)
                                  : av_seek_frame(format_, stream_, startTime_, startFlags_);
  if (sought < 0) report("cannot seek to the start", sought);
  return sought >= 0;
}

bool ofxOMXClipDecoder::rewind() {
  if (!codec_) return false;
  draining_ = false;
  keyframeSeen_ = false;
  if (seekToStart()) {
    avcodec_flush_buffers(codec_);
    return true;
  }
  return open(path_);
}
