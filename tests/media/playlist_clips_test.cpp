// The playlist editor with real clips: the frame-size check of a drop and the preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "clips.h"
#include "eventually.h"
#include "movie.h"
#include "playlist.h"

namespace {

class PlaylistClips : public AppHarness {
protected:
  c_playlist* p() { return app->playlist; }
  // Resets the editor to a single playlist named "one" whose first count tracks all have the path
  // "old", so every case starts from the same known list.
  void setOnePlaylist(int count) {
    p()->nbFamilles = 1;
    p()->familles[0].name = "one";
    p()->familles[0].trackCount = count;
    for (int j = 0; j < count; j++) p()->familles[0].trackList[j].path = "old";
  }
  // Reads the first playlist's paths in order, up to its current trackCount.
  std::vector<std::string> tracks() {
    std::vector<std::string> out;
    for (int j = 0; j < p()->familles[0].trackCount; j++) out.push_back(p()->familles[0].trackList[j].path);
    return out;
  }
  // A single TestClips is shared by the whole test program, made on the first call.
  static const TestClips& clips() {
    static TestClips made;
    return made;
  }
  // The file name comes from the size, e.g. 640, 360 gives "640x360.mp4". The done list makes each
  // size only once per process; later calls just return its path.
  static std::string clip(int width, int height) {
    const std::string name = std::to_string(width) + "x" + std::to_string(height) + ".mp4";
    static std::vector<std::string> done;
    if (indexOf(done, name) < 0) {
      clips().pattern(name, width, height, 2, 25);
      done.push_back(name);
    }
    return clips().path(name);
  }
  // A 1280 x 720 clip meant to be shown turned by a quarter: upright, 720 x 1280.
  static std::string phoneClip() {
    // Copies the 1280 x 720 clip's streams unchanged and adds only rotation metadata. The static
    // makes it once per process.
    static const std::string made =
        clips().make("phone.mp4", {"-i", clip(1280, 720), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    return made;
  }
};

// Each accepted file goes in at index 0, ahead of "old". A refused one leaves the list alone and
// sets the notification with a timer of 50. The rotated clip is reported as 720x1280, and
// unreadable or absent files as 0x0.
TEST_F(PlaylistClips, OnlyClipsOf640x360Or1280x720AreAdded) {
  struct Case {
    std::string path;
    const char* notification;  // empty: added
  } cases[] = {
      {clip(640, 360), ""},
      {clip(1280, 720), ""},
      {clip(1920, 1080), "Dimensions should be 640x360 or 1280x720, this is 1920x1080"},
      {clip(1280, 360), "Dimensions should be 640x360 or 1280x720, this is 1280x360"},
      {clip(640, 720), "Dimensions should be 640x360 or 1280x720, this is 640x720"},
      {phoneClip(), "Dimensions should be 640x360 or 1280x720, this is 720x1280"},
      {clips().text("not-a-clip.mp4", "text"), "Dimensions should be 640x360 or 1280x720, this is 0x0"},
      {clips().path("missing.mp4"), "Dimensions should be 640x360 or 1280x720, this is 0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The list, notification and timer are reset, so one case's result cannot carry into the next.
    setOnePlaylist(1);
    p()->notificationText = "";
    p()->notificationTimer = 0;
    testing::internal::CaptureStdout();
    p()->addTrack(c.path, 0, 0);
    // addTrack always logs the attempt, with two spaces after the colon, whether or not the clip
    // is accepted.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "add track:  0 0 " + c.path + "\n");
    EXPECT_EQ(p()->notificationText, c.notification);
    EXPECT_EQ(p()->notificationTimer, *c.notification ? 50 : 0);
    const std::vector<std::string> added = {c.path, "old"}, unchanged = {"old"};
    EXPECT_EQ(tracks(), *c.notification ? unchanged : added);
    // The probe is closed and released either way.
    EXPECT_EQ(app->movies, nullptr);
  }
}

// With the playlist at its limit of 10, a clip of the wrong size still gets the size message. Only
// a clip of the right size reaches the count check. Neither one is added.
TEST_F(PlaylistClips, AFullPlaylistIsTestedAfterTheSize) {
  app->maxTracks = 10;
  setOnePlaylist(10);
  p()->addTrack(clip(1920, 1080), 0, 3);
  EXPECT_EQ(p()->notificationText, "Dimensions should be 640x360 or 1280x720, this is 1920x1080");
  p()->addTrack(clip(640, 360), 0, 3);
  EXPECT_EQ(p()->notificationText, "cannot add more tracks : 10 max");
  EXPECT_EQ(tracks(), std::vector<std::string>(10, "old"));
}

class PlaylistPreview : public PlaylistClips {
protected:
  // Each preview test starts from the playlist editor, drawn once.
  void SetUp() override {
    PlaylistClips::SetUp();
    app->state = app->nextState = STATE_PLAYLISTS;
    driver->frame();
  }
  // Runs frames until the preview shows a frame of the numbered clip; returns its number.
  int waitForClipFrame(int width, int height) {
    // Stays -1 if eventually gives up, so the caller's ASSERT_GE fails.
    int shown = -1;
    eventually([&] {
      driver->frame();
      const int k = numberedFrameShown(driver->pixels().data());
      // A number counts only if it is in 0..7 and the whole width x height image matches that
      // numbered frame, so a half-drawn or partly scaled frame is not taken.
      if (k >= 0 && k < 8 && showsNumberedFrame(driver->pixels().data(), width, height, k)) shown = k;
      return shown >= 0;
    });
    return shown;
  }
  // Counts pixels that are exactly white, the colour of the texts and the progress line.
  int whiteIn(int x, int y, int w, int h) {
    int n = 0;
    for (uint32_t c : region(x, y, w, h)) n += c == 0xFFFFFF;
    return n;
  }
};

TEST_F(PlaylistPreview, AClipFillsTheWindowWithItsPathSizeAndCounter) {
  struct Case {
    int width, height;
  } cases[] = {{1280, 720}, {640, 360}};  // the smaller one stretched
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string path = clips().numbered("n" + std::to_string(c.width) + ".mp4", c.width, c.height, 8, 2);
    p()->startPreview(path);
    ASSERT_EQ(p()->isPreviewing, 1);
    ASSERT_GE(waitForClipFrame(1280, 720), 0);
    EXPECT_GT(whiteIn(30, 20, 400, 70), 30);  // the texts
    EXPECT_TRUE(p()->previewTexture.isAllocated());
    // The texture keeps the clip's own width. For the 640 x 360 case, the window at 1280 x 720
    // therefore shows it stretched.
    EXPECT_EQ(p()->previewTexture.getWidth(), c.width);
    // The progress line: white from x 0 to the position's share of the width, then the clip.
    c_movie* movie = app->movies[0];
    // Measures the white run on row 3. It must equal 1280 * position / 100 for some position in
    // 0..99. For example, position 25 gives a run of 320.
    int line = 0;
    while (line < 1280 && driver->rgb(line, 3) == 0xFFFFFF) line++;
    bool aPosition = false;
    for (int position = 0; position < 100; position++) aPosition = aPosition || 1280 * position / 100 == line;
    EXPECT_TRUE(aPosition) << line;
    // Pixels after the run are sampled every 37 px; none may be white.
    for (int x = line; x < 1280; x += 37) EXPECT_NE(driver->rgb(x, 3), 0xFFFFFFu) << x;
    EXPECT_EQ(movie->moviePath, path);
    driver->key(OF_KEY_ESC);
    // Two frames let the escape be handled and the editor be drawn again.
    driver->frame(2);
    EXPECT_EQ(p()->isPreviewing, 0);
    EXPECT_EQ(app->movies, nullptr);
    EXPECT_FALSE(p()->previewTexture.isAllocated());
    EXPECT_EQ(app->state, STATE_PLAYLISTS);
    // The editor again: the grey panel at its corner.
    EXPECT_EQ(driver->rgb(45, 112), 0x303030u);
  }
}

TEST_F(PlaylistPreview, AClipThatDoesNotOpenShowsAnEmptyScreenUntilEscape) {
  p()->startPreview(clips().text("broken.mp4", "x"));
  driver->frame(3);
  // Three frames of a file that does not open leave every pixel black.
  EXPECT_EQ(region(0, 0, 1280, 720), std::vector<uint32_t>(1280 * 720, 0));
  driver->key(OF_KEY_ESC);
  driver->frame();
  EXPECT_EQ(p()->isPreviewing, 0);
  EXPECT_EQ(app->movies, nullptr);
  p()->startPreview("");  // an empty path does nothing
  EXPECT_EQ(p()->isPreviewing, 0);
}

TEST_F(PlaylistPreview, TheCameraFillsTheWidthWithoutTextsAndASecondPreviewAllocatesAgain) {
  // Without a camera: an empty screen.
  p()->startPreview("CAMERA");
  driver->frame(3);
  EXPECT_EQ(region(0, 0, 1280, 720), std::vector<uint32_t>(1280 * 720, 0));
  EXPECT_FALSE(p()->previewTexture.isAllocated());
  p()->stopPreview();

  app->nbCameras = 1;
  app->grabber.setTestSource("videotestsrc is-live=true pattern=red");
  app->grabber.setup(640, 360, true);
  p()->startPreview("CAMERA");
  ASSERT_TRUE(eventually([&] {
    driver->frame();
    // Both opposite corners must be red, so the camera image covers the whole window.
    return driver->rgb(0, 0) == 0xFF0000 && driver->rgb(1279, 719) == 0xFF0000;
  }));
  EXPECT_EQ(whiteIn(0, 0, 1280, 720), 0);  // no texts, no progress line
  // The camera's texture is RGB. The clip that follows must get an RGBA texture, which shows it
  // was allocated again.
  EXPECT_EQ(p()->previewTexture.getInternalFormat(), GL_RGB);
  // A clip next: its own RGBA texture.
  const std::string path = clips().numbered("after-camera.mp4", 640, 360, 8, 2);
  p()->startPreview(path);
  ASSERT_GE(waitForClipFrame(1280, 720), 0);
  EXPECT_EQ(p()->previewTexture.getInternalFormat(), GL_RGBA);
  // exit ends the preview and releases the movie.
  p()->exit();
  EXPECT_EQ(p()->isPreviewing, 0);
  EXPECT_EQ(app->movies, nullptr);
  app->grabber.close();
}

}  // namespace
