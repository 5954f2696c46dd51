#pragma once
// One playable clip: a video file played by the video kit, or the camera for the path
// "CAMERA". Opening is deferred to the next update (or an explicit loadMovie) and always
// leaves the clip paused, its size known at once; the video kit decodes the first frame
// on its own thread, and the pixels read black until then. A closed clip player is not
// opened again. Main thread.
#include <string>
#include "ofTypes.h"

class ofApp;
class ofxOMXPlayer;

// The path that stands for the camera in a playlist.
inline constexpr char kCameraPath[] = "CAMERA";
// The camera's frames are drawn from the window's corner at this size.
constexpr int kCameraDrawWidth = 1280;
constexpr int kCameraDrawHeight = 960;

class c_movie {
public:
  explicit c_movie(ofApp* app);
  // Releases the player if the clip was never closed.
  ~c_movie();
  c_movie(const c_movie&) = delete;
  c_movie& operator=(const c_movie&) = delete;

  void prepareToLoadMovie(std::string path);
  void loadMovie();
  void update();
  unsigned char* getData();
  void play();
  void pause();
  void rewind();
  void close();
  void deleteMovie();
  int getCurrentFrame();
  int getTotalFrames();
  int getPosition();
  ofVec3f getDimensions();

  ofApp* app;
  ofxOMXPlayer* player;
  std::string moviePath;
  std::string displayName;
  bool isCamera;
  bool needsLoad;
  bool isLoaded;
  int width;
  int height;
  int nbPixels;
};

// Deletes the first count clips of a clip table, then the table, and leaves table null.
void deleteClipTable(c_movie**& table, int count);

// The short name shown for a clip path: the file name without its extension, cut to 16
// characters (UTF-8 characters, never a split one) followed by "..." when longer.
std::string movieDisplayName(const std::string& path);

// A player's frame counter brought within a clip of total frames: counter modulo total.
// A clip whose container gives no frame count (total 0, a raw .h264) keeps the counter as
// it is: the player already restarts it at each loop.
int movieFrameWithin(int counter, int total);

// frame x 100 / total in integer arithmetic, within 0..99; 0 when total is 0 (nothing
// tells how far through such a clip is).
int moviePosition(int frame, int total);
