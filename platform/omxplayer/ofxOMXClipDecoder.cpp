#include "ofxOMXClipDecoder.h"
#include <algorithm>
#include <cmath>
#include "ofxOMXLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

ofxOMXClipDecoder::~ofxOMXClipDecoder() { close(); }

bool ofxOMXClipDecoder::open(const std::string& path) {
  close();
  ofxOMXRouteFfmpegLog();
  path_ = path;
  if (openFile()) return true;
  close();
  return false;
}

void ofxOMXClipDecoder::close() {
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  av_packet_free(&packet_);
  stream_ = -1;
  draining_ = false;
}

bool ofxOMXClipDecoder::openFile() {
  if (avformat_open_input(&format_, path_.c_str(), nullptr, nullptr) < 0) return false;
  // The frame rate comes from the container or the stream's own timing; measuring it over
  // twenty decoded frames would make opening a 720p clip several times slower, and a mix
  // opens all its clips within one frame.
  format_->fps_probe_size = 0;
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;

  const AVCodec* decoder = nullptr;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream_ < 0 || !decoder) return false;
  for (unsigned i = 0; i < format_->nb_streams; i++)
    format_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  AVStream* stream = format_->streams[stream_];

  codec_ = avcodec_alloc_context3(decoder);
  packet_ = av_packet_alloc();
  if (!codec_ || !packet_) return false;
  if (avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return false;
  codec_->thread_count = 1;
  if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;

  const AVRational rate = av_guess_frame_rate(format_, stream, nullptr);
  frameRate_ = rate.num > 0 && rate.den > 0 ? std::clamp(av_q2d(rate), 1.0, 240.0) : 25.0;

  seekByBytes_ = (format_->iformat->flags & AVFMT_NOTIMESTAMPS) != 0;
  startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

  totalFrames_ = 0;
  if (stream->nb_frames > 0) {
    totalFrames_ = static_cast<int>(std::min<int64_t>(stream->nb_frames, INT32_MAX));
  } else if (format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
    double seconds = 0;
    if (stream->duration > 0)
      seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (format_->duration > 0)
      seconds = static_cast<double>(format_->duration) / AV_TIME_BASE;
    totalFrames_ = static_cast<int>(std::min<double>(std::round(seconds * frameRate_), INT32_MAX));
  }
  draining_ = false;
  return true;
}

bool ofxOMXClipDecoder::decodeNext(AVFrame* out) {
  if (!codec_) return false;
  for (;;) {
    const int received = avcodec_receive_frame(codec_, out);
    if (received == 0) return true;
    if (received != AVERROR(EAGAIN) || draining_) return false;

    if (av_read_frame(format_, packet_) < 0) {
      // End of file (or a read error, which ends the stream the same way): hand the
      // decoder the end so that it gives out the frames it still holds back.
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
  }
}

bool ofxOMXClipDecoder::seekToStart() {
  if (seekByBytes_) return av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE) >= 0;
  return av_seek_frame(format_, stream_, startTime_, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool ofxOMXClipDecoder::rewind() {
  if (!codec_) return false;
  draining_ = false;
  if (seekToStart()) {
    avcodec_flush_buffers(codec_);
    return true;
  }
  return open(path_);
}
