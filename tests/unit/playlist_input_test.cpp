// The playlist editor's mouse and keys through the running application: hit zones, the
// file explorer, drag and drop, the name editor. The panel's corner is window (40, 110).
// A drop prints "add track:  f s path" first, which tells the target; the size check of
// real clips is in the media tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "movie.h"
#include "playlist.h"

namespace fs = std::filesystem;

namespace {

constexpr int kX = 40, kY = 110;  // the panel's corner

std::vector<std::string> linesStarting(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) found.push_back(line);
  return found;
}

// The clip folder: 30 entries, listed as
// 0 a.mp4, 1 b.txt, 2 clip.MP4, 3 clips/, 4..28 f00.mp4..f24.mp4, 29 take.mp4/.
class PlaylistInput : public AppHarness {
protected:
  void SetUp() override {
    for (const char* name : {"a.mp4", "b.txt", "clip.MP4", "clips/inner.mp4", "clips/deeper/x.h264", ".hidden.mp4"})
      data.dir().write(std::string("videos/") + name, "");
    for (int i = 0; i < 25; i++) data.dir().write("videos/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".mp4", "");
    fs::create_directories(data.dir().file("videos/take.mp4"));
    AppHarness::SetUp();
    p()->nbFamilles = 6;
    for (int i = 0; i < 6; i++) {
      p()->familles[i].name = "list " + std::to_string(i);
      p()->familles[i].trackCount = 0;
    }
    app->state = app->nextState = STATE_PLAYLISTS;
    driver->frame();
  }
  c_playlist* p() { return app->playlist; }
  // Events at panel coordinates, delivered by one frame.
  void press(int x, int y) { driver->mousePress(kX + x, kY + y, 0); }
  void drag(int x, int y) { driver->mouseDrag(kX + x, kY + y, 0); }
  void release(int x, int y) { driver->mouseRelease(kX + x, kY + y, 0); }
  void click(int x, int y) {
    press(x, y);
    release(x, y);
    driver->frame();
  }
  // A key, and the frame in which a change of screen it asks for takes place.
  void key(int k) {
    driver->key(k);
    driver->frame(2);
  }
  // A press on explorer row `row`, drags through the points, a release at the last one;
  // returns the "add track" lines printed.
  std::vector<std::string> dragFromRow(int row, const std::vector<std::pair<int, int>>& points) {
    testing::internal::CaptureStdout();
    press(1050, 50 + 20 * row);
    driver->frame();
    for (size_t k = 0; k + 1 < points.size(); k++) drag(points[k].first, points[k].second);
    release(points.back().first, points.back().second);
    driver->frame();
    return linesStarting(testing::internal::GetCapturedStdout(), "add track:");
  }
  std::vector<std::string> tracks(int f) {
    std::vector<std::string> out;
    for (int j = 0; j < p()->familles[f].trackCount; j++) out.push_back(p()->familles[f].trackList[j].path);
    return out;
  }
};

TEST_F(PlaylistInput, TheExplorerListsByNameWithoutHiddenEntries) {
  EXPECT_EQ(p()->explorerPath, "videos/");
  ASSERT_EQ(p()->nbFiles, 30);
  const char* expected[] = {"a.mp4", "b.txt", "clip.MP4", "clips", "f00.mp4"};
  for (int i = 0; i < 5; i++) EXPECT_EQ(p()->explorerDir.getFile(i).getFileName(), expected[i]);
  EXPECT_EQ(p()->explorerDir.getFile(29).getFileName(), "take.mp4");
  struct Case {
    int index;
    bool playable;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {29, false}, {30, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(p()->isPlayable(c.index), c.playable) << c.index;
}

TEST_F(PlaylistInput, AReleaseDropsOnTheSlotAndPlaylistUnderThePointer) {
  struct Case {
    std::vector<std::pair<int, int>> points;
    const char* line;  // null: nothing added
  } cases[] = {
      {{{500, 300}, {20, 60}, {20, 60}}, "add track:  0 0 videos/a.mp4"},
      {{{100, 89}}, "add track:  0 1 videos/a.mp4"},    // slot 0 is drawn to x 100: its right 5 pixels target slot 1
      {{{200, 90}}, "add track:  1 2 videos/a.mp4"},
      {{{965, 500}}, "add track:  5 10 videos/a.mp4"},
      {{{300, 450}, {965, 500}}, "add track:  5 3 videos/a.mp4"},
      {{{970, 0}}, "add track:  0 10 videos/a.mp4"},
      {{{700, 700}, {200, 300}}, "add track:  3 2 videos/a.mp4"},
      // Released with no drag event inside the area: the release position counts.
      {{{200, 300}}, "add track:  3 2 videos/a.mp4"},
      // The drag event seen last inside the area sets the target.
      {{{200, 300}, {1100, 100}, {980, 100}}, nullptr},   // released over the explorer column
      {{{200, 300}, {971, 300}}, nullptr},                // right of the area
      {{{1050, 15}, {200, 300}}, nullptr},                // through the header strip: row -1
      {{{1050, 10}, {200, 300}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "nothing");
    const std::vector<std::string> lines = dragFromRow(0, c.points);
    EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    EXPECT_EQ(p()->isDragging, 0);
    EXPECT_FALSE(p()->isDropTracking);
    // The empty a.mp4 does not open: the size check refuses it.
    if (c.line) {
      EXPECT_EQ(p()->notificationText, "Dimensions should be 640x360 or 1280x720, this is 0x0");
    }
    p()->notificationText = "";
  }
  for (int f = 0; f < 6; f++) EXPECT_TRUE(tracks(f).empty());
}

TEST_F(PlaylistInput, WhileDraggingTheTargetFollowsAndTheLabelIsDrawnAtThePointer) {
  press(1050, 50);
  driver->frame();
  EXPECT_EQ(p()->isDragging, 1);
  EXPECT_EQ(p()->draggedItem.label, "a.mp4");
  EXPECT_EQ(p()->dropPath, "videos/a.mp4");
  EXPECT_EQ(p()->dropTrack, -1);
  drag(300, 190);
  driver->frame();
  EXPECT_EQ(p()->dropTrack, 3);
  EXPECT_EQ(p()->dropFamille, 2);
  EXPECT_EQ(p()->mouseX, 300);
  EXPECT_EQ(p()->mouseY, 190);
  driver->frame();
  // The drop target is drawn in 0x606060: slot 3 of row 2 starts at panel (298, 225).
  EXPECT_EQ(driver->rgb(kX + 298 + 80, kY + 225 + 30), 0x606060u);
  release(1100, 300);
  driver->frame();
  EXPECT_EQ(p()->isDragging, 0);
}

TEST_F(PlaylistInput, OnlyPlayableEntriesStartADragAndFoldersOpen) {
  struct Case {
    int row;
    int dragging;
  } cases[] = {{1, 0}, {2, 0}, {4, 1}};
  for (const Case& c : cases) {
    press(1050, 50 + 20 * c.row);
    driver->frame();
    EXPECT_EQ(p()->isDragging, c.dragging) << c.row;
    release(1100, 300);
    driver->frame();
  }
  click(1050, 50 + 20 * 3);  // clips/
  EXPECT_EQ(p()->explorerPath, "videos/clips/");
  EXPECT_EQ(p()->nbFiles, 2);
  press(1050, 50 + 20 * 1);  // inner.mp4
  driver->frame();
  EXPECT_EQ(p()->dropPath, "videos/clips/inner.mp4");
  release(1100, 300);
  driver->frame();
  click(1050, 50);  // deeper/
  EXPECT_EQ(p()->explorerPath, "videos/clips/deeper/");
  // The header goes up one folder at a time, and does nothing at the root.
  click(1100, 10);
  EXPECT_EQ(p()->explorerPath, "videos/clips/");
  // Moving over it with the button held, releasing over it, typing with the pointer on it: nothing.
  drag(1100, 10);
  driver->frame();
  release(1100, 10);
  key('x');
  EXPECT_EQ(p()->explorerPath, "videos/clips/");
  click(1195, 20);
  EXPECT_EQ(p()->explorerPath, "videos/");
  EXPECT_EQ(p()->nbFiles, 30);
  click(1100, 10);
  EXPECT_EQ(p()->explorerPath, "videos/");
  click(1050, 50 + 20 * 29);  // beyond the rows shown: nothing
  EXPECT_EQ(p()->explorerPath, "videos/");
}

TEST_F(PlaylistInput, TheRowUnderThePointerAndTheScrollButtons) {
  struct Row {
    int y, row;
  } rows[] = {{0, -2}, {1, -1}, {20, -1}, {21, 0}, {30, 0}, {59, 0}, {60, 1}, {499, 22}, {500, 23}};
  for (const Row& r : rows) {
    drag(1050, r.y);  // a drag runs the zones, as a press would, but acts on nothing
    driver->frame();
    EXPECT_EQ(p()->explorerRow, r.row) << r.y;
  }
  release(1050, 300);
  driver->frame();
  // 30 entries: down stops at 7 (23 entries left), up at 0; y 474 is the up button.
  for (int k = 0; k < 10; k++) click(1190, 490);
  EXPECT_EQ(p()->explorerScroll, 7);
  click(1050, 50);  // the first row shown is entry 7, f03.mp4
  EXPECT_EQ(p()->isDragging, 0);
  press(1050, 50);
  driver->frame();
  EXPECT_EQ(p()->dropPath, "videos/f03.mp4");
  release(1100, 300);
  driver->frame();
  click(1190, 474);
  EXPECT_EQ(p()->explorerScroll, 6);
  for (int k = 0; k < 10; k++) click(1176, 450);
  EXPECT_EQ(p()->explorerScroll, 0);
  // Entering the screen again shows the first row.
  click(1190, 490);
  key(OF_KEY_ESC);
  ASSERT_EQ(app->state, STATE_HOME);
  app->nextState = STATE_PLAYLISTS;
  driver->frame();
  EXPECT_EQ(p()->explorerScroll, 0);
}

TEST_F(PlaylistInput, TheSlotButtonsRemoveAndPreviewTheirTrack) {
  for (int j = 0; j < 12; j++) p()->familles[1].trackList[j].path = "CAMERA" + std::to_string(j);
  p()->familles[1].trackCount = 12;
  // Remove button of slot 2 of row 1: panel x 78 + 192 .. 98 + 192, y 153 .. 173.
  click(270, 153);
  EXPECT_EQ(tracks(1).size(), 11u);
  EXPECT_EQ(tracks(1)[2], "CAMERA3");
  click(290, 173);
  EXPECT_EQ(tracks(1)[2], "CAMERA4");
  click(291, 173);  // just outside
  click(269, 160);
  EXPECT_EQ(tracks(1).size(), 10u);
  // The slots beyond the tenth are outside the area: their buttons cannot be hit.
  click(78 + 96 * 10 + 5, 160);
  EXPECT_EQ(tracks(1).size(), 10u);
  // Preview button of slot 0 of row 1: panel x 12 .. 32, y 153 .. 173.
  click(12, 153);
  EXPECT_EQ(p()->isPreviewing, 1);
  ASSERT_NE(app->movies, nullptr);
  EXPECT_EQ(app->movies[0]->moviePath, "CAMERA0");
  key(OF_KEY_ESC);
  EXPECT_EQ(app->movies, nullptr);
}

TEST_F(PlaylistInput, DuringThePreviewOnlyEscapeActs) {
  p()->familles[0].trackList[0].path = "videos/a.mp4";
  p()->familles[0].trackCount = 1;
  click(20, 70);  // preview of slot 0, row 0
  ASSERT_EQ(p()->isPreviewing, 1);
  c_movie** table = app->movies;
  dragFromRow(4, {{200, 60}});
  click(1050, 50 + 20 * 3);  // the clips folder, hidden
  click(80, 70);             // remove, hidden
  key('a');
  key(OF_KEY_RETURN);
  EXPECT_EQ(app->movies, table);
  EXPECT_EQ(p()->explorerPath, "videos/");
  EXPECT_EQ(tracks(0), std::vector<std::string>{"videos/a.mp4"});
  EXPECT_EQ(p()->isDragging, 0);
  EXPECT_EQ(app->nextState, STATE_PLAYLISTS);
  key(OF_KEY_ESC);
  EXPECT_EQ(p()->isPreviewing, 0);
  EXPECT_EQ(app->movies, nullptr);
  EXPECT_EQ(app->state, STATE_PLAYLISTS);
  // The first click after the preview acts.
  click(1050, 50 + 20 * 3);
  EXPECT_EQ(p()->explorerPath, "videos/clips/");
  // Leaving the screen during a preview stops it.
  click(20, 70);
  ASSERT_EQ(p()->isPreviewing, 1);
  p()->exit();
  EXPECT_EQ(p()->isPreviewing, 0);
  EXPECT_EQ(app->movies, nullptr);
}

TEST_F(PlaylistInput, TheNameEditorOpensOnTheEditButtonAndTakesUtf8Characters) {
  struct Hit {
    int x, y;
    bool opens;
  } hits[] = {{8, 8, true}, {28, 28, true}, {7, 8, false}, {29, 20, false}, {8, 98, true}, {20, 7, false}};
  for (const Hit& h : hits) {
    click(h.x, h.y);
    EXPECT_EQ(p()->isEditingName, h.opens) << h.x << "," << h.y;
    if (p()->isEditingName) {
      EXPECT_EQ(p()->editFamilleIndex, h.y / 90);
      EXPECT_EQ(p()->editedName, "list " + std::to_string(h.y / 90));
      key(OF_KEY_ESC);
    }
  }
  click(10, 100);  // row 1
  ASSERT_TRUE(p()->isEditingName);
  for (int k = 0; k < 6; k++) key(OF_KEY_BACKSPACE);  // one more than there is
  EXPECT_EQ(p()->editedName, "");
  click(1050, 50 + 20 * 3);  // the pointer does nothing while the editor is open
  EXPECT_EQ(p()->explorerPath, "videos/");
  for (int k : {0xE9, int('t'), 0xE9, OF_KEY_LEFT, OF_KEY_UP, OF_KEY_RIGHT, OF_KEY_DOWN, OF_KEY_TAB, 0xFF, int('Z')}) key(k);
  EXPECT_EQ(p()->editedName, "\u00e9t\u00e9\t\u00ffZ");
  key(OF_KEY_DEL);
  key(OF_KEY_BACKSPACE);
  EXPECT_EQ(p()->editedName, "\u00e9t\u00e9\t");
  for (int k = 0; k < 30; k++) key('a' + k % 26);
  EXPECT_EQ(p()->editedName, "\u00e9t\u00e9\tabcdefghijklmnopqrstu");  // 25 characters
  EXPECT_EQ(p()->familles[1].name, "list 1");
  key(OF_KEY_RETURN);
  EXPECT_FALSE(p()->isEditingName);
  EXPECT_EQ(p()->familles[1].name, "\u00e9t\u00e9\tabcdefghijklmnopqrstu");
  // Escape after typing keeps the name; Return with it unchanged stores it unchanged.
  click(10, 100);
  key('x');
  key(OF_KEY_ESC);
  EXPECT_EQ(p()->familles[1].name, "\u00e9t\u00e9\tabcdefghijklmnopqrstu");
  EXPECT_EQ(app->nextState, STATE_PLAYLISTS);
  click(10, 100);
  key(OF_KEY_RETURN);
  EXPECT_EQ(p()->familles[1].name, "\u00e9t\u00e9\tabcdefghijklmnopqrstu");
  key(OF_KEY_ESC);  // the editor is closed: this one leaves the screen
  EXPECT_EQ(app->state, STATE_HOME);
}

TEST_F(PlaylistInput, TheCameraHandleStartsADragOnlyWithACamera) {
  click(1000, 530);
  EXPECT_EQ(p()->isDragging, 0);
  app->nbCameras = 1;
  press(990, 522);
  driver->frame();
  EXPECT_EQ(p()->isDragging, 1);
  EXPECT_EQ(p()->draggedItem.label, "CAMERA");
  drag(400, 100);
  release(400, 100);
  driver->frame();
  EXPECT_EQ(tracks(1), std::vector<std::string>{"CAMERA"});
  press(1063, 530);  // just outside
  driver->frame();
  EXPECT_EQ(p()->isDragging, 0);
  release(1063, 530);
  driver->frame();
}

TEST_F(PlaylistInput, EscapeDuringADragLeavesWithoutADrop) {
  press(1050, 50);
  driver->frame();
  drag(200, 60);
  key(OF_KEY_ESC);
  ASSERT_EQ(app->state, STATE_HOME);
  EXPECT_EQ(p()->isDragging, 0);
  EXPECT_EQ(p()->isMouseDown, 0);
  EXPECT_EQ(p()->isPressHandled, 0);
  // The release on the home screen does not reach the editor, and entering again clears the target.
  release(200, 60);
  driver->frame();
  app->nextState = STATE_PLAYLISTS;
  driver->frame();
  EXPECT_FALSE(p()->isDropTracking);
  EXPECT_EQ(p()->dropTrack, -1);
  EXPECT_EQ(p()->dropFamille, -1);
  EXPECT_TRUE(tracks(0).empty());
}

TEST_F(PlaylistInput, AClickOnAPlaylistRowBeyondTheLastPrintsOut) {
  p()->nbFamilles = 2;
  const std::vector<std::string> lines = dragFromRow(0, {{100, 400}});
  EXPECT_EQ(lines, std::vector<std::string>{"add track:  4 1 videos/a.mp4"});
  EXPECT_EQ(p()->notificationText, "");
}

TEST_F(PlaylistInput, EntriesGoneSinceTheListingAndMissingFoldersBreakNothing) {
  // A clip removed after the listing still shows and drags; the size check refuses it.
  fs::remove(data.dir().file("videos/f00.mp4"));
  EXPECT_TRUE(p()->isPlayable(4));
  const std::vector<std::string> lines = dragFromRow(4, {{200, 60}});
  EXPECT_EQ(lines, std::vector<std::string>{"add track:  0 2 videos/f00.mp4"});
  EXPECT_EQ(p()->notificationText, "Dimensions should be 640x360 or 1280x720, this is 0x0");
  EXPECT_TRUE(tracks(0).empty());
  // A folder removed after the listing is another file: a press on it does nothing.
  fs::remove_all(data.dir().file("videos/clips"));
  click(1050, 50 + 20 * 3);
  EXPECT_EQ(p()->explorerPath, "videos/");
  EXPECT_EQ(p()->nbFiles, 30);
  driver->frame();
  // A folder that went away before it was listed lists nothing; the header leads back.
  fs::create_directories(data.dir().file("videos/soon-gone"));
  p()->readDir("soon-gone");
  fs::remove_all(data.dir().file("videos/soon-gone"));
  p()->readDir("..");
  p()->readDir("soon-gone");
  EXPECT_EQ(p()->nbFiles, 0);
  driver->frame();
  click(1100, 10);
  EXPECT_EQ(p()->explorerPath, "videos/");
  EXPECT_EQ(p()->nbFiles, 28);  // both gone since
}

}  // namespace
