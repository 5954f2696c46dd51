/*
 * Wraps one clip of the mix: either a file played through an ofxOMXPlayer in texture mode, or the
 * app's camera grabber when the path is kCameraPath. prepareToLoadMovie only records the path and
 * display name. loadMovie, run from c_mix::update or from update here, opens the clip paused;
 * play, pause, rewind and getData then act on it. close ends the player for good, and
 * deleteClipTable frees a whole clip table and nulls its pointer.
 */
#include "movie.h"
#include <algorithm>
#include "ofApp.h"
#include "ofUtf8.h"
#include "ofxOMXPlayer.h"

namespace {
constexpr int kCameraWidth = 640;
constexpr int kCameraHeight = 360;
constexpr size_t kMaxNameLength = 16;
}  // namespace

std::string movieDisplayName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string name = fileName.substr(0, fileName.find_last_of('.'));
  // Names over 16 UTF-8 characters are cut to 16 plus an ellipsis. Counting characters rather than
  // bytes keeps a multibyte letter whole.
  if (ofUTF8Length(name) > kMaxNameLength) name = ofUTF8Substring(name, 0, kMaxNameLength) + "...";
  return name;
}

void deleteClipTable(c_movie**& table, int count) {
  for (int i = 0; i < count; i++) delete table[i];
  delete[] table;
  table = nullptr;
}

// A zero or negative total leaves the counter unchanged.
int movieFrameWithin(int counter, int total) { return total > 0 ? counter % total : counter; }

int moviePosition(int frame, int total) {
  if (total <= 0) return 0;
  // Computed in long long so frame*100 cannot overflow an int. The clamp to 0..99 means frame 250
  // of 250 gives 99.
  const long long percent = static_cast<long long>(frame) * 100 / total;
  return static_cast<int>(std::clamp<long long>(percent, 0, 99));
}

c_movie::c_movie(ofApp* owner)
    : app(owner),
      player(new ofxOMXPlayer),
      isCamera(false),
      needsLoad(false),
      isLoaded(false),
      width(0),
      height(0),
      nbPixels(0) {}

c_movie::~c_movie() { delete player; }

void c_movie::prepareToLoadMovie(std::string path) {
  needsLoad = true;
  moviePath = path;
  displayName = movieDisplayName(moviePath);
}

void c_movie::loadMovie() {
  needsLoad = false;
  // A closed clip player has no player left and is not opened again, camera or file.
  if (!player) return;
  isCamera = false;
  if (moviePath == kCameraPath) {
    ofLogNotice() << "this is a camera feed";
    isCamera = true;
    isLoaded = true;
    width = kCameraWidth;
    height = kCameraHeight;
    nbPixels = width * height;
    return;
  }
  ofLogNotice() << "load Movie";
  ofxOMXPlayerSettings settings;
  settings.videoPath = moviePath;
  settings.textureMode = true;
  settings.loopingEnabled = true;
  settings.audioToHdmi = true;
  settings.audioEnabled = false;
  const bool opened = player->setup(settings);
  width = player->getWidth();
  height = player->getHeight();
  if (opened) {
    // Opened paused: nothing plays until switchClip or the mix's first update calls play.
    player->setPaused(true);
    isLoaded = true;
    nbPixels = width * height;
  } else {
    isLoaded = false;
    nbPixels = 0;
  }
}

void c_movie::update() {
  if (needsLoad) loadMovie();
  if (!isLoaded) return;
  if (isCamera)
    app->grabber.update();
  else
    player->updatePixels();
}

unsigned char* c_movie::getData() {
  if (isCamera) return app->grabber.getPixels().getData();
  // Returns null once close has deleted the player.
  return player ? player->getPixels() : nullptr;
}

void c_movie::play() {
  if (isLoaded && !isCamera) player->setPaused(false);
}

void c_movie::pause() {
  // Checks isPaused first, so a paused player is not asked to pause again.
  if (isLoaded && !isCamera && !player->isPaused()) player->setPaused(true);
}

void c_movie::rewind() {
  if (isLoaded && !isCamera) player->restartMovie();
}

void c_movie::close() {
  if (!isLoaded) return;
  isLoaded = false;
  // The camera keeps running for the other users; the player it never used goes, and
  // with it the clip player's means of opening anything again.
  if (!isCamera) player->close();
  delete player;
  player = nullptr;
}

void c_movie::deleteMovie() { isLoaded = false; }

int c_movie::getCurrentFrame() {
  if (!isLoaded || isCamera) return 0;
  return movieFrameWithin(player->getCurrentFrame(), player->getTotalNumFrames());
}

int c_movie::getTotalFrames() {
  // Unloaded clips report 1 and cameras report 100, so neither reports zero.
  if (!isLoaded) return 1;
  if (isCamera) return 100;
  return player->getTotalNumFrames();
}

int c_movie::getPosition() {
  // Unloaded and camera clips report 1, which makes the overlay's progress bar 1*95/100 = 0 pixels
  // wide.
  if (!isLoaded || isCamera) return 1;
  return moviePosition(getCurrentFrame(), getTotalFrames());
}

ofVec3f c_movie::getDimensions() { return ofVec3f(static_cast<float>(width), static_cast<float>(height), 0); }
