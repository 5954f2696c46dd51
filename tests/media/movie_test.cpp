// The clip player c_movie over the video kit and the camera.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "clips.h"
#include "eventually.h"
#include "movie.h"
#include "ofApp.h"
#include "ofLog.h"
#include "ofxOMXPlayer.h"

namespace {

// Each case is checked twice, through the free function movieDisplayName and through the name
// prepareToLoadMovie stores, which also keeps the path exactly as given. The cases cover both
// kinds of slash, dots kept inside a name, paths with no folder, and length counted in characters
// rather than bytes: sixteen accented characters in 19 bytes stay whole, and only a 17th character
// brings the cut and "...". A path that ends in a folder, or names only an extension, gives an
// empty name.
TEST(MovieNames, DisplayNameIsTheFileNameWithoutExtensionCutAt16) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"videos/sunset.mp4", "sunset"},
      {"a\\b\\intro.final.h264", "intro.final"},
      {"take", "take"},
      {"my.folder/take", "take"},
      {"CAMERA", "CAMERA"},
      {"videos/abcdefghijklmnop.mp4", "abcdefghijklmnop"},        // 16 characters stay whole
      {"videos/abcdefghijklmnopq.mp4", "abcdefghijklmnop..."},    // 17 are cut to 16 and "..."
      {"videos/\u00e9t\u00e9s-\u00e0-la-plages.mp4", "\u00e9t\u00e9s-\u00e0-la-plages"},  // 16 characters in 19 bytes
      {"videos/\u00e9t\u00e9s-\u00e0-la-plages\u00e9.mp4", "\u00e9t\u00e9s-\u00e0-la-plages..."},
      {"videos/", ""},
      {"videos/.mp4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(movieDisplayName(c.path), c.name);
    c_movie movie(nullptr);
    movie.prepareToLoadMovie(c.path);
    EXPECT_EQ(movie.displayName, c.name);
    EXPECT_EQ(movie.moviePath, c.path);
  }
}

// movieFrameWithin wraps the counter into the clip, so counter 260 of 250 gives frame 10.
// moviePosition turns that frame into a percentage: 10 * 100 / 250 = 4, and 249 of 250 truncates
// from 99.6 to 99. With a total of 0 the counter passes through unchanged and the position is 0,
// so nothing divides by zero.
TEST(MovieCounters, FrameWithinTheClipAndPositionNeverReach100) {
  struct Case {
    int counter, total, frame, position;
  };
  const Case cases[] = {
      {260, 250, 10, 4}, {249, 250, 249, 99}, {0, 250, 0, 0}, {125, 250, 125, 50},
      {0, 1, 0, 0},      {7, 0, 7, 0},        {0, 0, 0, 0},   // no frame count: counter kept, position 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.counter << " of " << c.total);
    const int frame = movieFrameWithin(c.counter, c.total);
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(moviePosition(frame, c.total), c.position);
  }
  // Plain arithmetic gives 250 * 100 / 250 = 100 here, so the expected 99 shows the result is held
  // below 100 rather than just computed.
  EXPECT_EQ(moviePosition(250, 250), 99);  // even a counter at the end stays within 0..99
}

// These are the values an unloaded clip reports, whether nothing was ever opened, opening failed
// or the clip was closed. The total is 1 rather than 0, and the position is 1.
void expectNotLoadedValues(c_movie& movie) {
  EXPECT_FALSE(movie.isLoaded);
  EXPECT_FALSE(movie.isCamera);
  EXPECT_EQ(movie.getCurrentFrame(), 0);
  EXPECT_EQ(movie.getTotalFrames(), 1);
  EXPECT_EQ(movie.getPosition(), 1);
}

// A new c_movie already owns a player that has opened nothing (width 0). Every command on it
// leaves the unloaded values unchanged and keeps that player.
TEST(MovieNotLoaded, GivesItsValuesAndIgnoresEveryCommand) {
  c_movie movie(nullptr);
  ASSERT_NE(movie.player, nullptr);  // made with the clip player, before any clip
  EXPECT_FALSE(movie.needsLoad);
  expectNotLoadedValues(movie);
  movie.play();
  movie.pause();
  movie.rewind();
  movie.close();
  movie.update();
  expectNotLoadedValues(movie);
  EXPECT_NE(movie.player, nullptr);
  EXPECT_EQ(movie.player->getWidth(), 0);
}

// The suite silences the log and makes its clips once, shared by every test. The two numbered
// clips are the same eight frames in an mp4 and in a raw stream, and slow.mp4 plays at five frames
// a second, so the counter can be caught past 2 before the test pauses it.
class MovieTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ofSetLogLevel(OF_LOG_SILENT);
    clips = new TestClips;
    clips->numbered("numbered.mp4", 160, 90, 8, 20);
    clips->numbered("numbered.h264", 160, 90, 8, 20);
    clips->numbered("slow.mp4", 160, 90, 8, 5);
    clips->pattern("sd.mp4", 640, 360, 2, 25);
  }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }
  static TestClips* clips;
};
TestClips* MovieTest::clips = nullptr;

// Each path fails differently: absent, a text file, and two names close to the camera's. After the
// first update, the load request is used up (needsLoad false), the size stays 0 and later commands
// change nothing.
TEST_F(MovieTest, FilesThatCannotBeOpenedStayNotLoaded) {
  const std::string paths[] = {clips->path("missing.mp4"), clips->text("notes.mp4", "not a clip"),
                               "camera", "CAMERA.mp4"};  // only the exact "CAMERA" is the camera
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    c_movie movie(nullptr);
    movie.prepareToLoadMovie(path);
    movie.update();
    EXPECT_FALSE(movie.needsLoad);
    expectNotLoadedValues(movie);
    EXPECT_EQ(movie.width, 0);
    EXPECT_EQ(movie.height, 0);
    EXPECT_EQ(movie.nbPixels, 0);
    const ofVec3f size = movie.getDimensions();
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
    EXPECT_EQ(size.z, 0);
    movie.play();
    movie.pause();
    movie.rewind();
    movie.close();
    movie.update();
    expectNotLoadedValues(movie);
  }
}

// Opening is deferred: prepareToLoadMovie only sets needsLoad, and the first update then opens the
// clip paused.
TEST_F(MovieTest, OpensPausedAtTheFirstUpdateAndPlaysPausesRewindsAndCloses) {
  c_movie movie(nullptr);
  movie.prepareToLoadMovie(clips->path("slow.mp4"));
  EXPECT_TRUE(movie.needsLoad);
  EXPECT_FALSE(movie.isLoaded);
  EXPECT_EQ(movie.player->getWidth(), 0);  // nothing opened yet

  movie.update();  // opens, paused, and reads back the first frame
  EXPECT_FALSE(movie.needsLoad);
  ASSERT_TRUE(movie.isLoaded);
  EXPECT_FALSE(movie.isCamera);
  EXPECT_TRUE(movie.player->isPaused());
  EXPECT_EQ(movie.width, 160);
  EXPECT_EQ(movie.height, 90);
  EXPECT_EQ(movie.nbPixels, 160 * 90);
  const ofVec3f size = movie.getDimensions();
  EXPECT_EQ(size.x, 160);
  EXPECT_EQ(size.y, 90);
  EXPECT_EQ(movie.getData(), movie.player->getPixels());  // the player's own buffer, not a copy
  // The first frame is decoded on the player's thread: black until it is there.
  EXPECT_TRUE(isOpaqueBlack(movie.getData(), 160, 90) || showsNumberedFrame(movie.getData(), 160, 90, 0));
  // Wait until the decode thread has put frame 0 in the buffer before checking the counts.
  ASSERT_TRUE(eventually([&] {
    movie.update();
    return showsNumberedFrame(movie.getData(), 160, 90, 0);
  }));
  EXPECT_EQ(movie.getTotalFrames(), 8);
  EXPECT_EQ(movie.getCurrentFrame(), 0);
  EXPECT_EQ(movie.getPosition(), 0);

  movie.play();
  EXPECT_FALSE(movie.player->isPaused());
  ASSERT_TRUE(eventually([&] { return movie.getCurrentFrame() >= 2; }));
  movie.pause();
  EXPECT_TRUE(movie.player->isPaused());
  movie.pause();  // already paused: stays so
  EXPECT_TRUE(movie.player->isPaused());
  const int frame = movie.getCurrentFrame();
  // Position is frame * 100 / total, so frame 3 of 8 gives 37.
  EXPECT_EQ(movie.getPosition(), frame * 100 / 8);
  movie.update();
  EXPECT_TRUE(showsNumberedFrame(movie.getData(), 160, 90, frame));

  movie.rewind();
  EXPECT_EQ(movie.getCurrentFrame(), frame);  // performed at the player's next update
  // The player's update carries out the rewind and also starts playback, which is why the next
  // line pauses before reading frame 0.
  movie.player->update();
  EXPECT_FALSE(movie.player->isPaused());
  movie.pause();
  EXPECT_EQ(movie.getCurrentFrame(), 0);
  movie.update();
  EXPECT_TRUE(showsNumberedFrame(movie.getData(), 160, 90, 0));

  // close releases the player itself, leaving it null. Commands on the closed clip still give the
  // unloaded values instead of reaching a null player.
  movie.close();
  EXPECT_FALSE(movie.isLoaded);
  EXPECT_EQ(movie.player, nullptr);
  expectNotLoadedValues(movie);
  movie.close();
  movie.play();
  movie.pause();
  movie.rewind();
  movie.update();
  expectNotLoadedValues(movie);
}

// The second prepare replaces the first, display name included, and loadMovie opens that clip at
// once without waiting for an update.
TEST_F(MovieTest, LoadMovieOpensAtOnceAndOnlyTheLastPreparedPath) {
  c_movie movie(nullptr);
  movie.prepareToLoadMovie(clips->path("numbered.mp4"));
  movie.prepareToLoadMovie(clips->path("sd.mp4"));
  EXPECT_EQ(movie.displayName, "sd");
  movie.loadMovie();
  EXPECT_FALSE(movie.needsLoad);
  EXPECT_TRUE(movie.isLoaded);
  EXPECT_EQ(movie.width, 640);
  EXPECT_EQ(movie.height, 360);
  const ofVec3f size = movie.getDimensions();
  EXPECT_EQ(size.x, 640);
  EXPECT_EQ(size.y, 360);
  movie.close();
  movie.deleteMovie();
  EXPECT_FALSE(movie.isLoaded);
}

// A raw .h264 stream reports 0 total frames. While it plays, the position stays 0 and the frame
// stays within 0..7. The wait ends when the frame drops below the highest seen, which means the
// clip has wrapped.
TEST_F(MovieTest, RawStreamWithoutFrameCountNeverDividesByZero) {
  c_movie movie(nullptr);
  movie.prepareToLoadMovie(clips->path("numbered.h264"));
  movie.update();
  ASSERT_TRUE(movie.isLoaded);
  EXPECT_EQ(movie.getTotalFrames(), 0);
  movie.play();
  int highest = 0;
  ASSERT_TRUE(eventually([&] {
    const int frame = movie.getCurrentFrame();
    EXPECT_EQ(movie.getPosition(), 0);
    EXPECT_GE(frame, 0);
    EXPECT_LT(frame, 8);
    highest = std::max(highest, frame);
    return frame < highest;  // played through and looped
  }));
  movie.close();
}

// deleteMovie clears isLoaded and nothing else: the player keeps the clip open, still 160 wide.
TEST_F(MovieTest, DeleteMovieOnlyMarksTheClipNotLoaded) {
  c_movie movie(nullptr);
  movie.prepareToLoadMovie(clips->path("numbered.mp4"));
  movie.loadMovie();
  movie.deleteMovie();
  EXPECT_FALSE(movie.isLoaded);
  ASSERT_NE(movie.player, nullptr);
  EXPECT_EQ(movie.player->getWidth(), 160);  // still open: the destructor releases it
}

// The exact path "CAMERA" makes c_movie read the app's grabber instead of its own player. Its data
// is the grabber's buffer, nbPixels is 640 * 360 = 230400, and it reports frame 0 of a fixed total
// of 100, at position 1.
TEST(MovieCamera, CameraPathOpensTheGrabbersFeed) {
  ofSetLogLevel(OF_LOG_SILENT);
  ofApp app;
  app.grabber.setTestSource("videotestsrc pattern=red");
  app.grabber.setup(640, 360, true);

  c_movie movie(&app);
  movie.prepareToLoadMovie("CAMERA");
  movie.update();
  EXPECT_FALSE(movie.needsLoad);
  EXPECT_TRUE(movie.isLoaded);
  EXPECT_TRUE(movie.isCamera);
  EXPECT_EQ(movie.width, 640);
  EXPECT_EQ(movie.height, 360);
  EXPECT_EQ(movie.nbPixels, 230400);
  EXPECT_EQ(movie.getData(), app.grabber.getPixels().getData());
  EXPECT_EQ(app.grabber.getPixels().size(), 640u * 360 * 3);
  EXPECT_EQ(movie.getCurrentFrame(), 0);
  EXPECT_EQ(movie.getTotalFrames(), 100);
  EXPECT_EQ(movie.getPosition(), 1);

  movie.play();
  movie.pause();
  movie.rewind();
  EXPECT_EQ(movie.player->getWidth(), 0);  // the player is never used for the camera
  EXPECT_TRUE(movie.isLoaded);

  movie.close();
  EXPECT_FALSE(movie.isLoaded);
  EXPECT_TRUE(app.grabber.isInitialized());  // the camera keeps running for the others
  movie.close();
  EXPECT_FALSE(movie.isLoaded);
}

// A closed clip player stays closed, whatever it is asked to open next.
TEST(MovieClosed, IsNotOpenedAgainCameraOrFile) {
  ofSetLogLevel(OF_LOG_SILENT);
  TestClips clips;
  const std::string file = clips.numbered("closed.mp4", 160, 90, 2, 25);
  ofApp app;
  app.grabber.setTestSource("videotestsrc pattern=red");
  app.grabber.setup(640, 360, true);
  struct Case {
    std::string first, then;
  };
  // The four cases cover every order of camera and file. After close, neither loadMovie nor a
  // prepare followed by an update opens anything again, and the total stays at the unloaded 1.
  const Case cases[] = {{"CAMERA", "CAMERA"}, {"CAMERA", file}, {file, file}, {file, "CAMERA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.then);
    c_movie movie(&app);
    movie.prepareToLoadMovie(c.first);
    movie.loadMovie();
    ASSERT_TRUE(movie.isLoaded);
    movie.close();
    movie.prepareToLoadMovie(c.then);
    movie.loadMovie();
    EXPECT_FALSE(movie.isLoaded);
    movie.prepareToLoadMovie(c.then);
    movie.update();
    EXPECT_FALSE(movie.isLoaded);
    EXPECT_FALSE(movie.needsLoad);
    EXPECT_EQ(movie.getTotalFrames(), 1);
  }
}

// The size check reads a clip's size as shown: a phone's upright clip is 720 x 1280.
TEST(MovieSize, TurnedClipGivesItsShownSize) {
  ofSetLogLevel(OF_LOG_SILENT);
  TestClips clips;
  const std::string stored = clips.pattern("stored.mp4", 1280, 720, 2, 25);
  struct Case {
    int degrees;
    float width, height;
  };
  const Case cases[] = {{0, 1280, 720}, {90, 720, 1280}, {180, 1280, 720}, {270, 720, 1280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    // The stream is copied without re-encoding and only gains rotate metadata. getDimensions
    // therefore swaps width and height at 90 and 270 degrees, while nbPixels keeps the stored 1280
    // * 720.
    const std::string path = clips.make("turned" + std::to_string(c.degrees) + ".mp4",
                                        {"-i", stored, "-c", "copy", "-metadata:s:v:0",
                                         "rotate=" + std::to_string(c.degrees)});
    c_movie movie(nullptr);
    movie.prepareToLoadMovie(path);
    movie.loadMovie();
    ASSERT_TRUE(movie.isLoaded);
    const ofVec3f size = movie.getDimensions();
    EXPECT_EQ(size.x, c.width);
    EXPECT_EQ(size.y, c.height);
    EXPECT_EQ(movie.nbPixels, 1280 * 720);
    movie.close();
    movie.deleteMovie();
  }
}

// mkfifo makes a named pipe under a clip's name with no writer on the other end, and opening a
// FIFO for reading normally waits for a writer. loadMovie has to return here and leave the
// unloaded values and a zero size.
TEST(MovieSpecialFiles, AFifoIsNotLoadedAndNeverBlocks) {
  ofSetLogLevel(OF_LOG_SILENT);
  TestClips clips;
  const std::string fifo = clips.path("clip.mp4");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  c_movie movie(nullptr);
  movie.prepareToLoadMovie(fifo);
  movie.loadMovie();
  expectNotLoadedValues(movie);
  const ofVec3f size = movie.getDimensions();
  EXPECT_EQ(size.x, 0);
  EXPECT_EQ(size.y, 0);
}

}  // namespace
