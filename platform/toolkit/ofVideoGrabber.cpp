#include "ofVideoGrabber.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "ofLog.h"

namespace {

const char* const kModule = "ofVideoGrabber";
const char* const kSinkName = "corvanel_grabber_sink";
// Bound on the wait for the pipeline to reach PLAYING in setup: a camera that has not
// delivered its first frame by then is left running and reported as started.
constexpr GstClockTime kStartTimeout = 3 * GST_SECOND;

// GLib and GStreamer report misuse and internal trouble through g_log, which by default
// writes to stderr. This process uses GLib only through the grabber, so its messages
// are routed through the toolkit log and obey its level like everything else.
void routeGlibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  ofLogLevel ofLevel = OF_LOG_VERBOSE;
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) ofLevel = OF_LOG_ERROR;
  else if (level & G_LOG_LEVEL_WARNING) ofLevel = OF_LOG_WARNING;
  else if (level & G_LOG_LEVEL_MESSAGE) ofLevel = OF_LOG_NOTICE;
  ofLog(ofLevel, kModule) << (domain ? domain : "GLib") << ": " << (message ? message : "");
}

// GStreamer is initialised once, on first use, from whichever thread gets there first.
bool ensureGstreamer() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    g_log_set_default_handler(routeGlibMessage, nullptr);
    GError* error = nullptr;
    ready = gst_init_check(nullptr, nullptr, &error);
    if (!ready) {
      ofLogError(kModule) << "GStreamer unavailable: " << (error ? error->message : "unknown error");
    }
    g_clear_error(&error);
  });
  return ready;
}

struct ProbedDevice {
  std::string name;
  std::string path;
};

std::string stringProperty(const GstStructure* props, const char* key) {
  const gchar* value = props ? gst_structure_get_string(props, key) : nullptr;
  return value ? value : "";
}

// The device node v4l2src opens: the v4l2 provider gives "device.path", a PipeWire
// provider "api.v4l2.path"; without either, the conventional node for the index.
std::string devicePath(GstDevice* device, int index) {
  GstStructure* props = gst_device_get_properties(device);
  std::string path = stringProperty(props, "device.path");
  if (path.empty()) path = stringProperty(props, "api.v4l2.path");
  if (props) gst_structure_free(props);
  return path.empty() ? "/dev/video" + std::to_string(index) : path;
}

// The video sources present now, in the monitor's order. Providers probe synchronously
// on start (the v4l2 one walks the device nodes), so this returns without waiting for
// hot-plug events.
std::vector<ProbedDevice> probeDevices() {
  std::vector<ProbedDevice> found;
  if (!ensureGstreamer()) return found;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    int index = 0;
    for (GList* it = devices; it; it = it->next, ++index) {
      GstDevice* device = GST_DEVICE(it->data);
      gchar* name = gst_device_get_display_name(device);
      found.push_back({name ? name : "", devicePath(device, index)});
      g_free(name);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return found;
}

// Errors and warnings of a running pipeline are logged from the thread that posts them
// and every message is dropped there: nobody polls the bus, so nothing piles up on it.
GstBusSyncReply logBusMessage(GstBus*, GstMessage* message, gpointer) {
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    if (type == GST_MESSAGE_ERROR) gst_message_parse_error(message, &error, &debug);
    else gst_message_parse_warning(message, &error, &debug);
    ofLog(type == GST_MESSAGE_ERROR ? OF_LOG_ERROR : OF_LOG_WARNING, kModule)
        << (GST_MESSAGE_SRC_NAME(message) ? GST_MESSAGE_SRC_NAME(message) : "pipeline") << ": "
        << (error ? error->message : "");
    g_clear_error(&error);
    g_free(debug);
  }
  return GST_BUS_DROP;
}

std::string pipelineDescription(const std::string& source, int width, int height, int fps) {
  const std::string size = "width=" + std::to_string(width) + ",height=" + std::to_string(height);
  // The source is offered the asked size first, so a camera that has that mode captures
  // it directly instead of its largest one; any other raw mode is scaled.
  std::string description = source + " ! capsfilter caps=\"video/x-raw," + size + ";video/x-raw\" ! ";
  // A capped rate drops surplus frames before they are converted and never invents any.
  if (fps > 0) description += "videorate max-rate=" + std::to_string(fps) + " ! ";
  // No pixel aspect ratio is imposed: the whole picture is stretched to the asked size,
  // without borders.
  description += "videoconvert ! videoscale ! video/x-raw,format=RGB," + size + " ! appsink name=" +
                 kSinkName + " max-buffers=1 drop=true sync=false enable-last-sample=false";
  return description;
}

// Hand-over of frames between GStreamer's streaming thread and the main thread.
// The streaming thread copies each new sample into `staging` without holding the lock,
// then swaps it with `ready` under the lock; update() copies `ready` into the pixels
// under the lock. The main thread thus waits at most for a buffer swap, the streaming
// thread at most for one frame copy, and no buffer is allocated once set up.
// Everything here is touched outside the lock only by the streaming thread between its
// two locked sections, or by the main thread while no pipeline is streaming.
struct FrameMailbox {
  std::mutex mutex;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> staging;
  std::vector<unsigned char> ready;
  bool fresh = false;
  GstCaps* caps = nullptr;  // caps `info` was read from
  GstVideoInfo info;

  void reset(int w, int h) {
    std::lock_guard<std::mutex> lock(mutex);
    width = w;
    height = h;
    const size_t bytes = static_cast<size_t>(w) * h * 3;
    staging.assign(bytes, 0);
    ready.assign(bytes, 0);
    fresh = false;
    gst_caps_replace(&caps, nullptr);
  }

  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    staging = {};
    ready = {};
    fresh = false;
    gst_caps_replace(&caps, nullptr);
    width = height = 0;
  }

  // Streaming thread: the layout of a sample, or false when it is not the asked frame.
  bool layoutFor(GstCaps* sampleCaps, GstVideoInfo& out, unsigned char*& dst) {
    std::lock_guard<std::mutex> lock(mutex);
    if (sampleCaps != caps) {
      if (!gst_video_info_from_caps(&info, sampleCaps)) return false;
      gst_caps_replace(&caps, sampleCaps);
    }
    if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGB || GST_VIDEO_INFO_WIDTH(&info) != width ||
        GST_VIDEO_INFO_HEIGHT(&info) != height) {
      return false;
    }
    out = info;
    dst = staging.data();
    return true;
  }

  void publishStaging() {
    std::lock_guard<std::mutex> lock(mutex);
    std::swap(staging, ready);
    fresh = true;
  }

  // Main thread: copies the newest frame into `pixels` when one arrived since last time.
  bool takeInto(ofPixels& pixels) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fresh || pixels.size() != ready.size()) return false;
    std::memcpy(pixels.getData(), ready.data(), ready.size());
    fresh = false;
    return true;
  }
};

// Copies one RGB frame row by row, dropping the padding GStreamer may put after each row.
void copyRows(const GstVideoFrame& frame, unsigned char* dst, int width, int height) {
  const auto* src = static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int row = 0; row < height; ++row) {
    std::memcpy(dst + row * rowBytes, src + static_cast<ptrdiff_t>(row) * stride, rowBytes);
  }
}

// appsink callback, on the streaming thread.
GstFlowReturn onNewSample(GstAppSink* sink, gpointer userData) {
  auto* mailbox = static_cast<FrameMailbox*>(userData);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  GstVideoInfo info;
  unsigned char* dst = nullptr;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  if (buffer && caps && mailbox->layoutFor(caps, info, dst)) {
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
      copyRows(frame, dst, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
      gst_video_frame_unmap(&frame);
      mailbox->publishStaging();
    }
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace

struct ofVideoGrabber::Impl {
  int deviceId = 0;
  int desiredFps = 0;  // 0: the source's own rate
  std::string testSource;
  GstElement* pipeline = nullptr;
  bool initialized = false;
  bool frameNew = false;
  ofPixels pixels;
  FrameMailbox mailbox;

  std::string sourceDescription() const {
    if (!testSource.empty()) return testSource;
    const std::vector<ProbedDevice> devices = probeDevices();
    const std::string path = deviceId >= 0 && deviceId < static_cast<int>(devices.size())
                                 ? devices[deviceId].path
                                 : "/dev/video" + std::to_string(deviceId);
    return "v4l2src device=\"" + path + "\"";
  }

  bool start(int width, int height) {
    if (!ensureGstreamer()) return false;
    const std::string description = pipelineDescription(sourceDescription(), width, height, desiredFps);
    GError* error = nullptr;
    pipeline = gst_parse_launch_full(description.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (!pipeline) {
      ofLogError(kModule) << "cannot build the capture pipeline: " << (error ? error->message : "");
      g_clear_error(&error);
      return false;
    }
    g_clear_error(&error);
    gst_object_ref_sink(pipeline);

    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, logBusMessage, nullptr, nullptr);
    gst_object_unref(bus);

    GstElement* sink = GST_IS_BIN(pipeline) ? gst_bin_get_by_name(GST_BIN(pipeline), kSinkName) : nullptr;
    if (!sink) {
      ofLogError(kModule) << "capture pipeline has no sink";
      stop();
      return false;
    }
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &mailbox, nullptr);
    gst_object_unref(sink);

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
        gst_element_get_state(pipeline, nullptr, nullptr, kStartTimeout) == GST_STATE_CHANGE_FAILURE) {
      ofLogError(kModule) << "cannot start capture";
      stop();
      return false;
    }
    return true;
  }

  // Setting NULL returns once the streaming threads have left the pipeline, so no
  // callback runs afterwards.
  void stop() {
    if (!pipeline) return;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    pipeline = nullptr;
  }
};

ofVideoGrabber::ofVideoGrabber() : impl_(std::make_unique<Impl>()) {}

ofVideoGrabber::~ofVideoGrabber() { close(); }

std::vector<ofVideoDevice> ofVideoGrabber::listDevices() const {
  // GStreamer has no availability flag: a source the monitor lists is present and
  // openable; whether another program holds it shows only once capture starts.
  std::vector<ofVideoDevice> list;
  int id = 0;
  for (const ProbedDevice& probed : probeDevices()) {
    ofVideoDevice device;
    device.id = id++;
    device.deviceName = probed.name;
    device.hardwareName = probed.path;
    device.bAvailable = true;
    list.push_back(device);
  }
  return list;
}

void ofVideoGrabber::setDeviceID(int id) { impl_->deviceId = id; }

void ofVideoGrabber::setDesiredFrameRate(int fps) { impl_->desiredFps = fps > 0 ? fps : 0; }

bool ofVideoGrabber::setup(int width, int height, bool /*useTexture: the grabber is read as pixels only*/) {
  close();
  if (width <= 0 || height <= 0) return false;
  impl_->pixels.allocate(width, height, 3);
  impl_->mailbox.reset(width, height);
  impl_->initialized = impl_->start(width, height);
  return impl_->initialized;
}

bool ofVideoGrabber::isInitialized() const { return impl_->initialized; }

void ofVideoGrabber::update() { impl_->frameNew = impl_->pipeline && impl_->mailbox.takeInto(impl_->pixels); }

bool ofVideoGrabber::isFrameNew() const { return impl_->frameNew; }

ofPixels& ofVideoGrabber::getPixels() { return impl_->pixels; }

void ofVideoGrabber::close() {
  impl_->stop();
  impl_->mailbox.release();
  impl_->pixels.clear();
  impl_->initialized = false;
  impl_->frameNew = false;
}

void ofVideoGrabber::setTestSource(const std::string& gstSourceDescription) {
  impl_->testSource = gstSourceDescription;
}
