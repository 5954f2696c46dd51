// The playlists held by the editor and the operations that change them, on the whole
// application in a temporary data folder. Drops of the camera need no clip; the size
// check of real clips is in the media tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "movie.h"
#include "playlist.h"

namespace {

using Paths = std::vector<std::string>;

class PlaylistModel : public AppHarness {
protected:
  c_playlist* p() { return app->playlist; }
  // Replaces the playlists in memory.
  void setPlaylists(const std::vector<Paths>& lists) {
    p()->nbFamilles = static_cast<int>(lists.size());
    for (size_t i = 0; i < lists.size(); i++) {
      p()->familles[i].name = "list " + std::to_string(i);
      p()->familles[i].trackCount = static_cast<int>(lists[i].size());
      for (size_t j = 0; j < lists[i].size(); j++) p()->familles[i].trackList[j].path = lists[i][j];
    }
  }
  Paths paths(int f) {
    Paths out;
    for (int j = 0; j < p()->familles[f].trackCount; j++) out.push_back(p()->familles[f].trackList[j].path);
    return out;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < p()->nbFamilles; i++) out.push_back(p()->familles[i].name);
    return out;
  }
  // Runs the call and returns what it printed.
  std::string printed(const std::function<void()>& call) {
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(PlaylistModel, AddTrackPrintsItsArgumentsAndInsertsTheCameraAtTheClampedSlot) {
  struct Case {
    int f, s;
    const char* out;
    Paths list0, list1;
  } cases[] = {
      {1, 1, "add track:  1 1 CAMERA\nadd camera feed\n", {"a", "b", "c"}, {"x", "CAMERA"}},
      {0, 0, "add track:  0 0 CAMERA\nadd camera feed\n", {"CAMERA", "a", "b", "c"}, {"x"}},
      {0, 2, "add track:  0 2 CAMERA\nadd camera feed\n", {"a", "b", "CAMERA", "c"}, {"x"}},
      {0, 3, "add track:  0 3 CAMERA\nadd camera feed\n", {"a", "b", "c", "CAMERA"}, {"x"}},
      {0, 40, "add track:  0 40 CAMERA\nadd camera feed\n", {"a", "b", "c", "CAMERA"}, {"x"}},  // beyond the end
      {0, -5, "add track:  0 -5 CAMERA\nadd camera feed\n", {"CAMERA", "a", "b", "c"}, {"x"}},  // negative
      {-2, 1, "add track:  -2 1 CAMERA\nadd camera feed\n", {"a", "CAMERA", "b", "c"}, {"x"}},  // playlist 0
      {2, 0, "add track:  2 0 CAMERA\nout\n", {"a", "b", "c"}, {"x"}},                          // beyond the last
      {49, 0, "add track:  49 0 CAMERA\nout\n", {"a", "b", "c"}, {"x"}},
      {50, 0, "add track:  50 0 CAMERA\nout\n", {"a", "b", "c"}, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    setPlaylists({{"a", "b", "c"}, {"x"}});
    EXPECT_EQ(printed([&] { p()->addTrack("CAMERA", c.f, c.s); }), c.out);
    EXPECT_EQ(paths(0), c.list0);
    EXPECT_EQ(paths(1), c.list1);
    EXPECT_EQ(p()->nbFamilles, 2);
    EXPECT_EQ(p()->notificationTimer, 0);
  }
}

TEST_F(PlaylistModel, TheCameraNeedsNoProbeAndLeavesTheClipTableAlone) {
  ASSERT_EQ(app->nbCameras, 0);  // no camera here: it is added all the same
  setPlaylists({{}});
  c_movie* table[1] = {new c_movie(app)};
  app->movies = table;
  p()->addTrack("CAMERA", 0, 0);
  p()->addTrack("CAMERA", 0, 0);  // the same entry twice stands twice
  EXPECT_EQ(app->movies, table);
  EXPECT_FALSE(table[0]->isLoaded);
  delete table[0];
  app->movies = nullptr;
  EXPECT_EQ(paths(0), (Paths{"CAMERA", "CAMERA"}));
}

TEST_F(PlaylistModel, AFullPlaylistGetsTheNotificationAndStaysAsItIs) {
  struct Case {
    int maxTracks, count;
    const char* text;  // empty: added
  } cases[] = {
      {10, 10, "cannot add more tracks : 10 max"},
      {10, 9, ""},
      {0, 0, "cannot add more tracks : 0 max"},
      {50, 50, "cannot add more tracks : 50 max"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app->maxTracks = c.maxTracks;
    setPlaylists({Paths(c.count, "v.mp4")});
    p()->notificationTimer = 0;
    p()->notificationText = "";
    p()->addTrack("CAMERA", 0, 0);
    EXPECT_EQ(p()->notificationText, c.text);
    EXPECT_EQ(p()->notificationTimer, *c.text ? 50 : 0);
    EXPECT_EQ(p()->familles[0].trackCount, *c.text ? c.count : c.count + 1);
  }
}

// The playlists file keeps UTF-8 without control characters: a path that holds anything
// else is refused before the clip is probed, naming the folder or the file at fault.
TEST_F(PlaylistModel, ClipPathsTheFileCouldNotKeepAreRefusedAtTheDrop) {
  struct Case {
    std::string path;
    const char* notification;
  } cases[] = {
      {"videos/caf\xe9.mp4", "file name is not UTF-8: rename the clip"},
      {"videos/ctl\x01.mp4", "file name holds a control character: rename the clip"},
      {std::string("videos/nul\0.mp4", 16), "file name holds a control character: rename the clip"},
      {"videos/del\x7f.mp4", "file name holds a control character: rename the clip"},
      {"videos/c1\xc2\x85.mp4", "file name holds a control character: rename the clip"},
      {"videos/caf\xe9/a.mp4", "folder name is not UTF-8: rename the folder"},
      {"videos/tab\there/a.mp4", "folder name holds a control character: rename the folder"},
      {"videos/x\x1f/ctl\x01.mp4", "folder name holds a control character: rename the folder"},
      // Accepted names go on to the size check, which a missing clip fails.
      {"videos/caf\xc3\xa9 \xc2\xa0/\xc3\xbf.mp4", "Dimensions should be 640x360 or 1280x720, this is 0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    setPlaylists({{"a"}});
    p()->notificationTimer = 0;
    const std::string out = printed([&] { p()->addTrack(c.path, 0, 0); });
    EXPECT_EQ(out, "add track:  0 0 " + c.path + "\n");
    EXPECT_EQ(p()->notificationText, c.notification);
    EXPECT_EQ(p()->notificationTimer, 50);
    EXPECT_EQ(paths(0), Paths{"a"});
    EXPECT_EQ(app->movies, nullptr);
  }
}

TEST_F(PlaylistModel, ANewNotificationReplacesTheOneShownAndStartsItsFramesAgain) {
  p()->displayNotification("first");
  p()->notificationTimer = 7;
  p()->displayNotification("second");
  EXPECT_EQ(p()->notificationText, "second");
  EXPECT_EQ(p()->notificationTimer, 50);
}

TEST_F(PlaylistModel, RemoveTrackClosesTheGap) {
  struct Case {
    Paths before;
    int t;
    Paths after;
  } cases[] = {
      {{"a", "b", "c", "d"}, 0, {"b", "c", "d"}},
      {{"a", "b", "c", "d"}, 2, {"a", "b", "d"}},
      {{"a", "b", "c", "d"}, 3, {"a", "b", "c"}},  // the last: nothing moves
      {{"a"}, 0, {}},
      {{}, 0, {}},  // an empty playlist: nothing happens
      {{"a", "b"}, 2, {"a", "b"}},
      {{"a", "b"}, -1, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    setPlaylists({{"x"}, c.before});
    p()->removeTrack(1, c.t);
    EXPECT_EQ(paths(1), c.after);
    EXPECT_EQ(paths(0), Paths{"x"});
  }
}

TEST_F(PlaylistModel, RemoveFamilleMovesTheRestDownAndMarksTheVacatedRecord) {
  setPlaylists({{"a1"}, {"b1", "b2"}, {"c1", "c2", "c3"}});
  p()->removeFamille(0);
  EXPECT_EQ(names(), (std::vector<std::string>{"list 1", "list 2"}));
  EXPECT_EQ(paths(0), (Paths{"b1", "b2"}));
  EXPECT_EQ(paths(1), (Paths{"c1", "c2", "c3"}));
  // The record that was the last keeps its name, has no tracks, and its old paths read k2x/none.
  const s_famille& vacated = p()->familles[2];
  EXPECT_EQ(vacated.name, "list 2");
  EXPECT_EQ(vacated.trackCount, 0);
  for (int j = 0; j < 3; j++) EXPECT_EQ(vacated.trackList[j].path, "k2x/none");

  p()->removeFamille(1);  // the last one
  EXPECT_EQ(p()->nbFamilles, 1);
  EXPECT_EQ(p()->familles[1].trackList[0].path, "k2x/none");
  EXPECT_EQ(p()->familles[1].name, "list 2");
  p()->removeFamille(1);  // not below nbFamilles: nothing
  p()->removeFamille(7);
  EXPECT_EQ(names(), std::vector<std::string>{"list 1"});
  EXPECT_EQ(paths(0), (Paths{"b1", "b2"}));
}

TEST_F(PlaylistModel, DeplacerFamilleMovesAPlaylistBeforeTheOneAtTheTarget) {
  struct Case {
    int count, a, b;
    std::vector<std::string> order;  // the first four names after the move
    const char* out;
  } cases[] = {
      {4, 3, 1, {"A", "D", "B", "C"}, "3\n2\n1\n"},
      {4, 0, 3, {"B", "C", "A", "D"}, "3\n"},
      {4, 0, 4, {"B", "C", "D", "A"}, ""},
      {4, 1, 99, {"A", "C", "D", "B"}, ""},  // clamped: last
      {4, 2, -3, {"C", "A", "B", "D"}, "3\n2\n1\n0\n"},
      {4, 4, 0, {"A", "B", "C", "D"}, ""},  // not below nbFamilles: nothing
      // All 50 in use: the same result and lines, through a record outside the 50.
      {50, 3, 1, {"A", "D", "B", "C"}, ""},
      {50, 0, 3, {"B", "C", "A", "D"}, ""},
      {50, 49, 0, {"P49", "A", "B", "C"}, ""},
  };
  const char* letters[] = {"A", "B", "C", "D"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + ": " + std::to_string(c.a) + " to " + std::to_string(c.b));
    std::vector<Paths> lists;
    for (int i = 0; i < c.count; i++) lists.push_back(Paths(i % 3 + 1, "track of " + std::to_string(i)));
    setPlaylists(lists);
    for (int i = 0; i < c.count; i++) p()->familles[i].name = i < 4 ? letters[i] : "P" + std::to_string(i);
    std::string expectedOut = c.out;
    if (c.count == 50) {
      for (int k = 49; k >= std::clamp(c.b, 0, 50); k--) expectedOut += std::to_string(k) + "\n";
    }
    EXPECT_EQ(printed([&] { p()->deplacerFamille(c.a, c.b); }), expectedOut);
    ASSERT_EQ(p()->nbFamilles, c.count);
    for (int i = 0; i < 4; i++) {
      const std::string& name = p()->familles[i].name;
      EXPECT_EQ(name, c.order[i]);
      // The tracks travel with their playlist.
      const int from = name.size() == 1 ? name[0] - 'A' : std::stoi(name.substr(1));
      EXPECT_EQ(paths(i), Paths(from % 3 + 1, "track of " + std::to_string(from)));
    }
  }
}

TEST_F(PlaylistModel, MoveTrackMovesWithinTheFirstPlaylist) {
  struct Case {
    int maxTracks, a, b;
    Paths before, after;
  } cases[] = {
      {50, 3, 1, {"A", "B", "C", "D"}, {"A", "D", "B", "C"}},
      {50, 0, 3, {"A", "B", "C", "D"}, {"B", "C", "A", "D"}},
      {50, 0, 4, {"A", "B", "C", "D"}, {"B", "C", "D", "A"}},
      {50, 1, 30, {"A", "B", "C", "D"}, {"A", "C", "D", "B"}},  // beyond the end: last
      {50, 2, 2, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
      {5, 3, 1, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},  // maxTracks - 1 tracks: refused
      {4, 3, 1, {"A", "B", "C", "D"}, {"A", "D", "B", "C"}},  // a full playlist moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " to " + std::to_string(c.b) + " of " + std::to_string(c.maxTracks));
    app->maxTracks = c.maxTracks;
    setPlaylists({c.before, {"other"}});
    p()->moveTrack(c.a, c.b);
    EXPECT_EQ(paths(0), c.after);
    EXPECT_EQ(paths(1), Paths{"other"});
  }
  // A full playlist of 50 uses the 51st entry for a moment only.
  app->maxTracks = 50;
  Paths full;
  for (int j = 0; j < 50; j++) full.push_back(std::to_string(j));
  setPlaylists({full});
  p()->moveTrack(49, 0);
  EXPECT_EQ(paths(0).front(), "49");
  EXPECT_EQ(paths(0).back(), "48");
  EXPECT_EQ(p()->familles[0].trackCount, 50);
}

TEST_F(PlaylistModel, CreateNewFamilleAppendsAnEmptyPlaylistUntilTheFiftieth) {
  setPlaylists(std::vector<Paths>(49, Paths{"v"}));
  p()->createNewFamille();
  EXPECT_EQ(p()->nbFamilles, 50);
  EXPECT_EQ(p()->familles[49].name, "");
  EXPECT_EQ(p()->familles[49].trackCount, 0);
  EXPECT_NE(data.dir().read("userdata/playlists.xml").find("<name></name>\n\t</playlist>\n</all>\n"),
            std::string::npos);
  p()->familles[49].name = "kept";
  p()->createNewFamille();  // all 50 in use: nothing
  EXPECT_EQ(p()->nbFamilles, 50);
  EXPECT_EQ(p()->familles[49].name, "kept");
}

TEST_F(PlaylistModel, EditCharLabelsTheKeysOfAnOnScreenKeyboard) {
  struct Case {
    int i;
    const char* label;
  } cases[] = {{0, "a"},  {12, "m"}, {25, "z"},  {26, "_"},  {27, "-"}, {28, "+"}, {29, "*"},
               {30, "0"}, {39, "9"}, {40, "Del"}, {41, "OK"}, {42, ""},  {-1, ""}, {1000, ""}};
  for (const Case& c : cases) EXPECT_EQ(p()->edit_char(c.i), c.label) << c.i;
}

}  // namespace
