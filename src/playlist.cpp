/*
 * Edits the playlists: a fixed array of records, each a name and an ordered list of clip paths,
 * read from and written to userdata/playlists.xml, beside a file explorer over the videos folder
 * from which clips and the camera are dragged into track slots. Mouse events store the pointer
 * relative to the centred panel and call keyPressed(0), which does all hit-testing; a click counts
 * as a press only in the first call, after mousePressed sets isMouseDown and before it sets
 * isPressHandled. A drop goes through addTrack, which refuses paths the file cannot keep and clips
 * of other sizes, probing them through a temporary app->movies table. A preview swaps in a
 * one-clip app->movies table that update plays, drawPreview shows and stopPreview releases; while
 * it runs only Escape acts. initPlaylist must run first: it sets app and makes every button the
 * other methods draw and test.
 */
#include "playlist.h"
#include <algorithm>
#include <iostream>
#include "button.h"
#include "movie.h"
#include "ofApp.h"
#include "ttf.h"
#include "userFiles.h"

namespace {

const char* const kPlaylistsPath = "userdata/playlists.xml";
const char* const kExplorerRoot = "videos/";
// draw decrements the timer once per call, so a notification stays up for 50 drawn frames;
// kMaxNameLength caps an edited name at 25 UTF-8 characters, not bytes.
constexpr int kNotificationFrames = 50;
constexpr int kMaxNameLength = 25;

// Panel layout.
constexpr int kRowPitch = 90;
// Clicks on the playlists count only for x below 970; the explorer starts at 990 and its rows take
// clicks only over the first 180 pixels, which keeps them apart from the scroll buttons placed at
// kButtonCorner.x = 1176 (990 + 186).
constexpr int kPlaylistsAreaWidth = 970;
constexpr int kExplorerX = 990;
// The explorer shows 23 entry rows at once; drawing, the row hit-test and the scroll-down limit
// all use this count.
constexpr int kExplorerRows = 23;
constexpr int kExplorerListWidth = 180;
const ofVec3f kButtonCorner(1176, 450, 0);

// Labels.
constexpr size_t kLabelWhole = 16;
// Slot labels of up to 16 characters show whole, longer ones as "..." and 14 characters. Explorer
// names of up to 50 characters show whole, longer ones as "..." and their last 48, so a
// 60-character name shows characters 12 to 59.
constexpr size_t kLabelShown = 14;
constexpr size_t kFileNameWhole = 50;
constexpr size_t kFileNameShown = 48;

// Each button gets its hit rectangle and the texture cell it draws from.
std::unique_ptr<c_button> newSpriteButton(ofApp* app, ofRectangle rect, const ofImage& texture, ofVec3f cell) {
  auto button = std::make_unique<c_button>(app, rect);
  button->setTexture(texture, cell);
  return button;
}

// Copies what a record holds for the list: name, count and the used paths.
void copyRecord(const s_famille& from, s_famille& to) {
  // Only the first trackCount paths move; the slot buttons stay with their records, and paths past
  // the count in the destination keep whatever they held.
  to.name = from.name;
  to.trackCount = from.trackCount;
  for (int j = 0; j < from.trackCount; j++) to.trackList[j].path = from.trackList[j].path;
}

// Accepts code points from 0x20 up except U+FFFE and U+FFFF, plus tab, line feed and carriage
// return.
bool isXmlCharacter(uint32_t c) {
  return (c >= 0x20 && c != 0xFFFE && c != 0xFFFF) || c == '\t' || c == '\n' || c == '\r';
}

// "&", "<" and ">" as their entities, a carriage return as a character reference (a
// parser would read it back as a line feed), characters an XML document cannot hold
// (control characters but tab, line feed and carriage return, U+FFFE and U+FFFF) left
// out, and any byte that is not part of a UTF-8 sequence written as the UTF-8 form of
// its Latin-1 character: the file always parses.
std::string playlistXmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // ofUTF8Next moves at past the character before any test, so the continue on a dropped character
  // still advances the loop.
  for (size_t at = 0; at < text.size();) {
    const size_t begin = at;
    bool valid = true;
    const uint32_t c = ofUTF8Next(text, at, &valid);
    if (!isXmlCharacter(c)) continue;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '\r') {
      out += "&#13;";  // written as it is, it would read back as a line feed
    } else if (valid) {
      out.append(text, begin, at - begin);
    } else {
      ofUTF8Append(out, c);
    }
  }
  return out;
}

// A control character (C0, DEL or C1): the file could not keep it as it is.
bool isControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// What keeps a clip path out of the playlists file, which holds UTF-8 without control
// characters, as the notification says it; empty when nothing does. The first folder or
// file name at fault is named.
std::string unkeptPathReason(const std::string& path) {
  // Each piece between slashes is checked in turn; begin reaches size + 1 after the last piece and
  // ends the loop. Only '/' separates folders here, so a backslash stays inside a name. Example:
  // "videos/a\x01.mp4" passes "videos" and returns "file name holds a control character: rename
  // the clip".
  for (size_t begin = 0; begin <= path.size();) {
    size_t end = path.find('/', begin);
    const bool folder = end != std::string::npos;
    if (!folder) end = path.size();
    const std::string part = path.substr(begin, end - begin);
    const char* what = folder ? "folder name" : "file name";
    const char* rename = folder ? "rename the folder" : "rename the clip";
    if (!ofUTF8IsValid(part)) return std::string(what) + " is not UTF-8: " + rename;
    // ofUTF8Next advances at, so a valid part is walked one whole character at a time.
    for (size_t at = 0; at < part.size();)
      if (isControl(ofUTF8Next(part, at))) return std::string(what) + " holds a control character: " + rename;
    begin = end + 1;
  }
  return "";
}

}  // namespace

c_playlist::c_playlist() = default;

// The exit action stops a preview; one still running here only has its clip released.
c_playlist::~c_playlist() {
  if (isPreviewing) deleteClipTable(app->movies, 1);
}

// ---- model ----

int c_playlist::trackLimit() const { return std::clamp(app->maxTracks, 0, kMaxPlaylistTracks); }

void c_playlist::displayNotification(std::string text) {
  notificationTimer = kNotificationFrames;
  notificationText = text;
}

// A negative playlist index is taken as the first row; an index past the last playlist, such as a
// drop below the last row, adds nothing.
void c_playlist::addTrack(std::string path, int f, int s) {
  std::cout << "add track:  " << f << " " << s << " " << path << std::endl;
  if (f < 0) f = 0;
  if (f >= nbFamilles) {
    std::cout << "out" << std::endl;
    return;
  }
  if (path == kCameraPath) {
    std::cout << "add camera feed" << std::endl;
  } else {
    if (const std::string reason = unkeptPathReason(path); !reason.empty()) {
      displayNotification(reason);
      return;
    }
    // The probe takes the clip table for the time of the test only; no other table is
    // in use while a drop can happen, but one would be handed back untouched.
    c_movie** kept = app->movies;
    app->movies = new c_movie*[1];
    app->movies[0] = new c_movie(app);
    app->movies[0]->prepareToLoadMovie(path);
    app->movies[0]->loadMovie();
    const ofVec3f size = app->movies[0]->getDimensions();
    app->movies[0]->close();
    app->movies[0]->deleteMovie();
    delete app->movies[0];
    delete[] app->movies;
    app->movies = kept;
    // Only the two exact sizes pass; a clip that fails to load reports whatever getDimensions
    // returned.
    const bool passes = (size.x == 640 && size.y == 360) || (size.x == 1280 && size.y == 720);
    if (!passes) {
      displayNotification("Dimensions should be 640x360 or 1280x720, this is " + ofToString(size.x) + "x" +
                          ofToString(size.y));
      return;
    }
  }
  s_famille& famille = familles[f];
  if (famille.trackCount >= trackLimit()) {
    displayNotification("cannot add more tracks : " + ofToString(trackLimit()) + " max");
    return;
  }
  // A slot past the last used one becomes an append. Example: 3 clips, s = 1: paths 2 to 3 and 1
  // to 2 shift right, the new path goes in at 1 and the count becomes 4. The limit check above
  // keeps trackList[trackCount] inside the array.
  s = std::clamp(s, 0, famille.trackCount);
  for (int j = famille.trackCount - 1; j >= s; j--) famille.trackList[j + 1].path = famille.trackList[j].path;
  famille.trackList[s].path = path;
  famille.trackCount++;
}

// Shifts later paths left over t; the old last path stays in the array past the count, where
// nothing reads it.
void c_playlist::removeTrack(int f, int t) {
  if (f < 0 || f >= kMaxPlaylists) return;
  s_famille& famille = familles[f];
  if (famille.trackCount == 0 || t < 0 || t >= famille.trackCount) return;
  for (int j = t + 1; j < famille.trackCount; j++) famille.trackList[j - 1].path = famille.trackList[j].path;
  famille.trackCount--;
}

// Appends an empty record named newFamilleName and writes the file at once; when the array is full
// nothing changes.
void c_playlist::createNewFamille() {
  if (nbFamilles >= kMaxPlaylists) return;
  familles[nbFamilles].name = newFamilleName;
  familles[nbFamilles].trackCount = 0;
  nbFamilles++;
  saveXML();
}

void c_playlist::saveFamille() { saveXML(); }

// Index kMaxPlaylists maps to the caller's spare record, so the shifts in deplacerFamille and
// removeRecord may reach one past the array.
s_famille& c_playlist::record(int k, s_famille& spare) { return k < kMaxPlaylists ? familles[k] : spare; }

// Shifts the following records left over i, then empties the record that became unused: its paths
// are overwritten and its count set to 0.
void c_playlist::removeRecord(int i, s_famille& spare) {
  if (i < 0 || i >= nbFamilles) return;
  for (int k = i + 1; k < nbFamilles; k++) copyRecord(record(k, spare), record(k - 1, spare));
  nbFamilles--;
  s_famille& vacated = record(nbFamilles, spare);
  for (int j = 0; j < vacated.trackCount; j++) vacated.trackList[j].path = "k2x/none";
  vacated.trackCount = 0;
}

void c_playlist::removeFamille(int i) {
  s_famille spare;
  removeRecord(i, spare);
}

// Inserts a copy before index b, then removes the original. Example with 3 records, a = 2, b = 0:
// records 2, 1 and 0 move up one, the source is now at 3 and is copied to 0, and removing 3 leaves
// old2, old0, old1. With a = 0 and b = 2 the record lands at index 1, just before the record that
// was at b.
void c_playlist::deplacerFamille(int a, int b) {
  if (a < 0 || a >= nbFamilles) return;
  b = std::clamp(b, 0, nbFamilles);
  // With all 50 records in use, the record after the last is this working one.
  s_famille spare;
  for (int k = nbFamilles - 1; k >= b; k--) {
    std::cout << k << std::endl;
    copyRecord(record(k, spare), record(k + 1, spare));
  }
  // The shift moved every record at b or above up by one, so a source at or after b is now at a +
  // 1.
  const int source = a >= b ? a + 1 : a;
  copyRecord(record(source, spare), record(b, spare));
  nbFamilles++;
  removeRecord(source, spare);
}

// Same insert-then-remove move as deplacerFamille, on the current playlist's paths; it needs room
// for one extra path, trackList[trackCount]. Example a = 3, b = 1: the path is copied to 1, the
// original moves to 4 and removeTrack(4) drops it.
void c_playlist::moveTrack(int a, int b) {
  s_famille& famille = familles[currentFamille];
  if (famille.trackCount == app->maxTracks - 1) return;
  if (a < 0 || a >= famille.trackCount) return;
  const std::string kept = famille.trackList[a].path;
  b = std::clamp(b, 0, famille.trackCount);
  for (int j = famille.trackCount - 1; j >= b; j--) famille.trackList[j + 1].path = famille.trackList[j].path;
  famille.trackList[b].path = kept;
  famille.trackCount++;
  removeTrack(currentFamille, b < a ? a + 1 : a);
}

// Label for key index i: 0 to 25 the letters a to z, 30 to 39 the digits, 26 to 29 four symbols,
// 40 "Del", 41 "OK" and an empty string for any other index.
std::string c_playlist::edit_char(int i) {
  if (i >= 0 && i <= 25) return std::string(1, static_cast<char>('a' + i));
  if (i >= 30 && i <= 39) return std::string(1, static_cast<char>('0' + i - 30));
  switch (i) {
    case 26: return "_";
    case 27: return "-";
    case 28: return "+";
    case 29: return "*";
    case 40: return "Del";
    case 41: return "OK";
    default: return "";
  }
}

// ---- file ----

void c_playlist::lireXML() {
  ofXml xml;
  // When loadDocument reports the file left in place, keepPlaylistsFile makes every later saveXML
  // a no-op, so the unread file is not overwritten.
  keepPlaylistsFile = loadDocument(kPlaylistsPath, kPlaylistsMaxBytes, xml) == FileRead::LeftInPlace;
  // Every child of the root counts as a record, up to kMaxPlaylists; later children are not read.
  nbFamilles = std::min(xml.getNumChildren(), kMaxPlaylists);
  const int limit = trackLimit();
  for (int i = 0; i < nbFamilles; i++) {
    s_famille& famille = familles[i];
    famille.name.clear();
    famille.trackCount = 0;
    // A child of the root that is not a playlist still counts: its index reads empty.
    if (!xml.setTo("playlist[" + ofToString(i) + "]")) continue;
    famille.name = xml.getValue("name[0]");
    // Tracks past the current limit are not read, and the next save drops them from the file.
    famille.trackCount = std::min(xml.getNumChildren("track"), limit);
    for (int j = 0; j < famille.trackCount; j++) {
      famille.trackList[j].path = xml.getValue("track[" + ofToString(j) + "]");
    }
    xml.setToParent();
  }
}

void c_playlist::saveXML() {
  // The file is written by hand rather than through ofXml; every name and path goes through
  // playlistXmlText, so no character can break the document.
  if (keepPlaylistsFile) return;
  ofFile file(kPlaylistsPath, ofFile::WriteOnly);
  file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n";
  for (int i = 0; i < nbFamilles; i++) {
    const s_famille& famille = familles[i];
    file << "\t<playlist>\n\t\t<name>" << playlistXmlText(famille.name) << "</name>\n";
    for (int j = 0; j < famille.trackCount; j++) {
      std::string path = famille.trackList[j].path;
      // Every "../../../data" in the path is written as "data"; the record in memory keeps the
      // original path.
      ofStringReplace(path, "../../../data", "data");
      file << "\t\t<track>" << playlistXmlText(path) << "</track>\n";
    }
    file << "\t</playlist>\n";
  }
  file << "</all>\n";
  reportSave(file, kPlaylistsPath);
}

// ---- screen ----

void c_playlist::initPlaylist(ofApp* owner, ofImage texture) {
  app = owner;
  uiTexture = texture;
  // Centres the panel once; the mouse handlers subtract these offsets to get panel coordinates.
  offsetX = static_cast<float>((ofGetWindowWidth() - kPanelWidth) / 2);
  offsetY = static_cast<float>((ofGetWindowHeight() - kPanelHeight) / 2);

  currentFamille = 0;
  newFamilleName = "";
  nbFiles = 0;
  isDragging = 0;
  explorerRow = 0;
  mouseY = 0;
  mouseX = 0;
  isMouseDown = 0;
  isPressHandled = 0;
  notificationTimer = 0;
  notificationText = "";
  isDropTracking = false;
  dropPath = "";
  dropTrack = dropFamille = -1;
  editFamilleIndex = 0;
  trackSlotWidth = 90;
  trackSlotGap = 6;

  // Buttons are made for trackLimit() slots at this moment; drawing and hit-testing never go past
  // slotButtons, even if app->maxTracks changes later.
  slotButtons = trackLimit();
  for (s_famille& famille : familles) {
    for (int j = 0; j < slotButtons; j++) {
      famille.trackList[j].btnPreview = newSpriteButton(app, ofRectangle(2, 18, 20, 20), uiTexture, ofVec3f(1, 49, 0));
      famille.trackList[j].btnRemove =
          newSpriteButton(app, ofRectangle(trackSlotWidth - 22, 18, 20, 20), uiTexture, ofVec3f(2, 25, 0));
    }
    famille.btnEditName = newSpriteButton(app, ofRectangle(3, 3, 20, 20), uiTexture, ofVec3f(2, 74, 0));
  }

  isPreviewing = 0;
  editedName = "";
  isEditingName = false;

  // readDir("") appends a slash, so explorerPath becomes "videos/", equal to kExplorerRoot, and
  // the back header is hidden.
  explorerPath = "videos";
  readDir("");

  btnScrollUp = newSpriteButton(app, ofRectangle(0, 0, 24, 24), uiTexture, ofVec3f(24, 24, 0));
  btnScrollDown = newSpriteButton(app, ofRectangle(0, 24, 24, 24), uiTexture, ofVec3f(48, 24, 0));
  btnCamera = newSpriteButton(app, ofRectangle(-186, 72, 72, 24), uiTexture, ofVec3f(24, 72, 0));

  // Only the first listed device's name is kept for the camera label.
  if (app->nbCameras > 0) {
    const std::vector<ofVideoDevice> devices = app->grabber.listDevices();
    if (!devices.empty()) cameraName = devices[0].deviceName;
  }
}

// Clears any drop left from an earlier visit and returns the explorer to its first row.
void c_playlist::enter() {
  isDropTracking = false;
  dropPath = "";
  dropTrack = dropFamille = -1;
  resetScroll();
}

// Saves before the preview stops and the cursor is shown again.
void c_playlist::exit() {
  saveXML();
  stopPreview();
  ofShowCursor();
}

void c_playlist::draw(ofImage texture) {
  ofSetHexColor(0xFFFFFF);
  // A running preview replaces the whole screen, with no panel, drag or notification drawn.
  if (isPreviewing) {
    drawPreview();
    return;
  }
  ofScopedMatrix matrix;
  ofTranslate(offsetX, offsetY, 0);
  drawPlayslists(texture);
  drawFilesExplorer(texture);
  if (isDragging) drawDrag(mouseX, mouseY);
  // The timer counts down only while draw runs, so the notification's life is measured in drawn
  // frames.
  if (notificationTimer != 0) {
    notificationTimer--;
    drawShade();
    ofSetHexColor(0xFF0000);
    ofDrawRectangle(0, -30, 1200, 30);
    ofSetHexColor(0xFFFFFF);
    app->ttf->s(notificationText, 50, -10, 0);
  }
  if (isEditingName) drawEditName(texture);
}

void c_playlist::drawShade() {
  ofScopedBlendMode blend(OF_BLENDMODE_ALPHA);
  ofScopedColor shade(0, 0, 0, 150);
  ofDrawRectangle(0, 0, 1200, 600);
}

// Up to 16 characters whole; from 18 on, "..." and the 14 characters that start 18
// before the end. 17 characters, which have no such start, show "..." and their first 14.
// The name is that of getShortName, found from the end of the path: back to the
// extension's dot, then at most 18 characters back, so that a path of any length costs
// no more than its extension every frame.
std::string c_playlist::slotLabel(const std::string& path) {
  // Example: "videos/clip.mp4": the last of '.', '/' and '\\' is the dot at 11, so end = 11, the
  // walk back stops at the slash after 4 characters and the label is "clip".
  const std::string_view whole = path;
  const size_t mark = whole.find_last_of("./\\");
  // The extension is cut only when the final separator mark is a dot; in "a.b/name" the last mark
  // is the slash and the whole name is kept.
  const size_t end = mark != std::string_view::npos && whole[mark] == '.' ? mark : whole.size();
  const auto nameGoesOn = [&](size_t at) { return at > 0 && whole[at - 1] != '/' && whole[at - 1] != '\\'; };
  size_t start = end, length = 0;
  for (; length < 18 && nameGoesOn(start); length++) {
    // Back to the first byte of the character: its continuation bytes are 10xxxxxx.
    const size_t last = start - 1;
    // Steps back one byte, then over continuation bytes, at most 3 and never across a separator,
    // so each pass takes one character of up to 4 bytes. Example: "é" (C3 A9) moves back to A9,
    // then to C3, and counts 1.
    do start--;
    while (last - start < 3 && (static_cast<unsigned char>(whole[start]) & 0xC0) == 0x80 && nameGoesOn(start));
  }
  const std::string tail(whole.substr(start, end - start));
  if (length <= kLabelWhole) return tail;
  return "..." + ofUTF8Substring(tail, 0, kLabelShown);
}

// Rows are drawn at (5, 5 + 90i) and slots at (5 + 96j, 40) inside them, panel positions (10 +
// 96j, 45 + 90i) that keyPressed uses for its hit-test.
void c_playlist::drawPlayslists(ofImage) {
  app->ttf->texte("playlists", 10, -14, app->colorPink, 0);
  ofSetHexColor(app->colorPanel);
  ofDrawRectangle(0, 0, 975, 500);
  const int slotPitch = trackSlotWidth + trackSlotGap;
  // Rows and slots that lie wholly outside the window change no pixel: with 50 playlists
  // of 50 clips most of them do, and drawing them would cost most of the frame.
  const int visibleWidth = ofGetWindowWidth() - static_cast<int>(offsetX);
  const int visibleHeight = ofGetWindowHeight() - static_cast<int>(offsetY);
  // The slot count is ceil((visibleWidth - 10) / slotPitch), capped by the limit and the buttons
  // made. Example: visibleWidth 1106 and slotPitch 96 give (1106 - 10 + 95) / 96 = 12 slots.
  const int slots = std::min({trackLimit(), slotButtons, std::max(0, (visibleWidth - 10 + slotPitch - 1) / slotPitch)});
  const int rows = std::min(nbFamilles, std::max(0, (visibleHeight - 5 + kRowPitch - 1) / kRowPitch));
  for (int i = 0; i < rows; i++) {
    s_famille& famille = familles[i];
    ofScopedMatrix row;
    ofTranslate(5, static_cast<float>(5 + kRowPitch * i), 0);
    ofSetHexColor(app->colorPink);
    ofDrawRectangle(0, 0, 965, 85);
    ofSetHexColor(app->colorPanel);
    ofDrawRectangle(1, 25, 963, 59);
    ofSetHexColor(0xFFFFFF);
    famille.btnEditName->draw();
    app->ttf->drawString(famille.name, 35, 15, app->colorWhite, 0);
    for (int j = 0; j < slots; j++) {
      s_track& track = famille.trackList[j];
      const bool used = j < famille.trackCount;
      // Used slots are black and empty ones dark grey; the slot under a drag is lighter.
      int fill = used ? 0x000000 : 0x202020;
      if (isDropTracking && dropTrack == j && dropFamille == i) fill = 0x606060;
      ofScopedMatrix slot;
      ofTranslate(static_cast<float>(5 + slotPitch * j), 40, 0);
      ofSetHexColor(fill);
      ofDrawRectangle(0, 0, static_cast<float>(trackSlotWidth), 40);
      if (used) {
        ofSetHexColor(0xFFFFFF);
        track.btnRemove->draw();
        track.btnPreview->draw();
        app->ttf->drawString(slotLabel(track.path), 2, 10, app->colorWhite, 0);
      }
    }
  }
  ofSetHexColor(0x000000);
  ofDrawRectangle(0, 500, 975, 50);
}

void c_playlist::drawDrag(int x, int y) {
  app->ttf->texteFilled(draggedItem.label, x, y, app->colorWhite, 0, app->colorPink);
}

void c_playlist::drawEditName(ofImage) {
  drawShade();
  ofSetHexColor(0x000000);
  ofDrawRectangle(355, 185, 250, 30);
  ofSetHexColor(0xFFFFFF);
  app->ttf->s("edit the playlist name", 365, 205, 0);
  ofSetHexColor(app->colorPink);
  ofDrawRectangle(355, 225, 250, 50);
  ofSetHexColor(0xFFFFFF);
  app->ttf->s({editedName, "_"}, 365, 255, 1);
}

// ---- file explorer ----

void c_playlist::readDir(std::string name) {
  // ".." cuts the trailing slash and then the last name: "videos/a/" becomes "videos/a", then
  // "videos/". Any other name is appended with a slash. The entry kinds are re-read to match the
  // new listing.
  explorerDir.close();
  if (name == "..") {
    const size_t last = explorerPath.find_last_of('/');
    explorerPath = last == std::string::npos ? "" : explorerPath.substr(0, last);
    const size_t parent = explorerPath.find_last_of('/');
    explorerPath = parent == std::string::npos ? "" : explorerPath.substr(0, parent + 1);
  } else {
    explorerPath += name + "/";
  }
  explorerDir.open(explorerPath);
  nbFiles = static_cast<int>(explorerDir.listDir());
  entryKinds.resize(static_cast<size_t>(nbFiles));
  for (size_t i = 0; i < entryKinds.size(); i++)
    entryKinds[i] = kindOf(explorerDir.getFile(i), explorerDir.isDirectory(i));
}

// Folders first; otherwise a clip only for the lowercase extensions "mp4" and "h264", anything
// else is greyed.
c_playlist::EntryKind c_playlist::kindOf(const ofFile& entry, bool folder) {
  if (folder) return kFolderEntry;
  const std::string extension = entry.getExtension();
  return extension == "mp4" || extension == "h264" ? kClipEntry : kOtherEntry;
}

// Runs only when kindReading reports due, and re-checks only the rows on screen, so files changed
// on disk show their new kind without a re-listing.
void c_playlist::rereadShownKinds() {
  if (!kindReading.due()) return;
  const int last = std::min(nbFiles, explorerScroll + kExplorerRows);
  for (int i = std::max(0, explorerScroll); i < last; i++) {
    const ofFile entry = explorerDir.getFile(static_cast<size_t>(i));
    entryKinds[static_cast<size_t>(i)] = kindOf(entry, entry.isDirectory());
  }
}

// Checks the file on disk at click time rather than the cached kind, which may be stale.
bool c_playlist::isPlayable(int index) {
  if (index < 0 || index >= nbFiles) return false;
  const ofFile entry = explorerDir.getFile(static_cast<size_t>(index));
  return kindOf(entry, entry.isDirectory()) == kClipEntry;
}

// Drops the folders and the last extension: "videos/a.b.mp4" gives "a.b".
std::string c_playlist::getShortName(std::string path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void c_playlist::resetScroll() { explorerScroll = 0; }

void c_playlist::drawFilesExplorer(ofImage texture) {
  // The icons and the buttons are drawn blended over the panel.
  ofScopedBlendMode blend(OF_BLENDMODE_ALPHA);
  {
    ofScopedMatrix matrix;
    ofTranslate(kExplorerX, 0, 0);
    app->ttf->texte("files explorer", 10, -14, app->colorPink, 0);
    ofSetHexColor(0x404040);
    ofDrawRectangle(0, 0, 210, 500);
    ofSetHexColor(0x303030);
    ofDrawRectangle(0, 0, 210, 20);
    ofSetHexColor(app->colorPink);
    ofDrawRectangle(0, 20, 210, 1);
    if (explorerPath != kExplorerRoot) {
      ofSetHexColor(0xFFFFFF);
      texture.drawSubsection(2, 0, 24, 24, 192, 0);
      app->ttf->drawString(explorerPath, 25, 14, app->colorBlue, 0);
      app->ttf->drawString(".. back", 170, 14, app->colorBlue, 0);
    }
    // The header takes the first 20 pixels and each row adds 20 before drawing, so visible row k
    // sits at y = 40 + 20k, the layout keyPressed reads back as (mouseY - 40) / 20.
    ofTranslate(0, 20, 0);
    for (int i = explorerScroll; i < nbFiles && i <= explorerScroll + kExplorerRows - 1; i++) {
      ofTranslate(0, 20, 0);
      if (i % 2 == 0) {
        ofSetHexColor(0x303030);
        ofDrawRectangle(0, 0, 185, 20);
      }
      ofSetHexColor(0xFFFFFF);
      const ofFile entry = explorerDir.getFile(static_cast<size_t>(i));
      std::string name = entry.getFileName();
      const size_t length = ofUTF8Length(name);
      // Truncation counts UTF-8 characters, so a multi-byte character is never cut.
      if (length > kFileNameWhole) name = "..." + ofUTF8Substring(name, length - kFileNameShown, kFileNameShown);
      const EntryKind kind = entryKinds[static_cast<size_t>(i)];
      if (kind == kFolderEntry) {
        texture.drawSubsection(2, 0, 24, 24, 0, 0);
        app->ttf->drawString(name, 25, 14, app->colorBlue, 0);
      } else if (kind == kClipEntry) {
        texture.drawSubsection(2, 0, 24, 24, 24, 0);
        app->ttf->drawString(name, 25, 14, app->colorWhite, 0);
      } else {
        app->ttf->drawString(name, 25, 14, 0x808080, 0);
      }
    }
  }
  ofSetHexColor(0xFFFFFF);

  ofScopedMatrix matrix;
  ofTranslate(kButtonCorner.x, kButtonCorner.y, 0);
  btnScrollUp->draw();
  btnScrollDown->draw();
  // The camera button is drawn and, in keyPressed, taken only when a camera exists.
  if (app->nbCameras == 0) {
    app->ttf->drawString("no camera detected", -185, 110, app->colorWhite, 0);
  } else {
    app->ttf->drawString(cameraName, -185, 110, app->colorWhite, 0);
    btnCamera->draw();
  }
}

// ---- preview ----

void c_playlist::startPreview(std::string path) {
  // A running preview is stopped first, so its table is released before a new one replaces
  // app->movies.
  if (path.empty()) return;
  if (isPreviewing) stopPreview();
  isPreviewing = 1;
  // The clip is only prepared here; update loads and plays it on the following frames.
  app->movies = new c_movie*[1];
  app->movies[0] = new c_movie(app);
  app->movies[0]->prepareToLoadMovie(path);
}

// Entry kinds are re-read even while a preview runs.
void c_playlist::update() {
  rereadShownKinds();
  if (!isPreviewing) return;
  c_movie* movie = app->movies[0];
  // Calls play after each update while the movie still reports needsLoad, so playback starts once
  // the load completes.
  if (movie->needsLoad) {
    movie->update();
    movie->play();
  } else {
    movie->update();
  }
}

void c_playlist::drawPreview() {
  c_movie* movie = app->movies[0];
  if (!movie->isLoaded) return;
  // A camera frame goes through an RGB texture drawn at the camera size; a clip goes through RGBA
  // and is stretched to the window.
  if (movie->isCamera) {
    if (app->nbCameras == 0) return;
    const unsigned char* pixels = movie->getData();
    if (pixels == nullptr) return;
    if (!previewTexture.isAllocated()) previewTexture.allocate(640, 360, GL_RGB);
    previewTexture.loadData(pixels, movie->width, movie->height, GL_RGB);
    previewTexture.draw(0, 0, kCameraDrawWidth, kCameraDrawHeight);
    return;
  }
  const unsigned char* pixels = movie->getData();
  if (pixels != nullptr) {
    if (!previewTexture.isAllocated()) previewTexture.allocate(movie->width, movie->height, GL_RGBA);
    previewTexture.loadData(pixels, movie->width, movie->height, GL_RGBA);
    previewTexture.draw(0, 0, static_cast<float>(ofGetWindowWidth()), static_cast<float>(ofGetWindowHeight()));
  }
  ofSetHexColor(0xFFFFFF);
  const int frame = movie->getCurrentFrame();
  const int total = movie->getTotalFrames();
  const std::string size = ofToString(movie->width) + "x" + ofToString(movie->height);
  app->ttf->s({movie->moviePath, "\n\n", size}, 30, 30, 0);
  app->ttf->s(ofToString(frame) + "/" + ofToString(total), 30, 80, 0);
  // The position is taken as a percent: at 50 on a 1280-pixel window the bar is 640 pixels wide.
  const int progress = ofGetWindowWidth() * movie->getPosition() / 100;
  ofDrawRectangle(0, 3, static_cast<float>(progress), 1);
}

// Does nothing unless a preview runs; a movie that never loaded skips the player calls, but its
// table is still released.
void c_playlist::stopPreview() {
  if (!isPreviewing) return;
  isPreviewing = 0;
  if (previewTexture.isAllocated()) previewTexture.clear();
  c_movie* movie = app->movies[0];
  if (movie->isLoaded) {
    movie->pause();
    movie->rewind();
    movie->close();
    movie->deleteMovie();
  }
  deleteClipTable(app->movies, 1);
  ofLogNotice() << "stopPreview";
}

// ---- input ----

int c_playlist::isMouseXYIn(int x, int y, int w, int h) {
  // Both edges are inclusive, so a 20-pixel box answers for 21 pixels on each axis.
  return x <= mouseX && mouseX <= x + w && y <= mouseY && mouseY <= y + h ? 1 : 0;
}

void c_playlist::mouseMoved(int x, int y) {
  if (isPreviewing) return;
  mouseX = static_cast<int>(x - offsetX);
  mouseY = static_cast<int>(y - offsetY);
}

// Each drag event re-runs the hit-test with no press, which moves the drop target under the
// pointer.
void c_playlist::mouseDragged(int x, int y) {
  if (isPreviewing) return;
  mouseX = static_cast<int>(x - offsetX);
  mouseY = static_cast<int>(y - offsetY);
  keyPressed(0);
}

void c_playlist::mousePressed(int x, int y) {
  if (isPreviewing) return;
  // isMouseDown is set before keyPressed and isPressHandled after, so only this call sees a press;
  // drag events that follow cannot click a button again.
  isMouseDown = 1;
  mouseX = static_cast<int>(x - offsetX);
  mouseY = static_cast<int>(y - offsetY);
  keyPressed(0);
  isPressHandled = 1;
}

// Both flags are cleared before keyPressed, and keyPressed treats that state as a release and
// drops a running drag through stopDrag.
void c_playlist::mouseReleased(int x, int y) {
  if (isMouseDown == 0) return;
  isMouseDown = 0;
  isPressHandled = 0;
  // The release of the click that opened a preview only ends the click.
  if (!isPreviewing) {
    mouseX = static_cast<int>(x - offsetX);
    mouseY = static_cast<int>(y - offsetY);
    keyPressed(0);
  }
  isDragging = 0;
}

void c_playlist::editNameKey(int key) {
  switch (key) {
    case OF_KEY_ESC: isEditingName = false; return;
    // Return writes the name into the record only; it reaches the file on the next save.
    case OF_KEY_RETURN:
      familles[editFamilleIndex].name = editedName;
      isEditingName = false;
      return;
    case OF_KEY_BACKSPACE:
    // Removes the last UTF-8 character, not the last byte.
    case OF_KEY_DEL: ofUTF8PopBack(editedName); return;
    default: break;
  }
  // Only characters a name can hold: a tab and the Latin-1 characters, which are the
  // key codes 32 to 255, held as UTF-8 like every text.
  const bool character = key == OF_KEY_TAB || (key >= 32 && key <= 255);
  if (character && ofUTF8Length(editedName) < kMaxNameLength) ofUTF8Append(editedName, static_cast<uint32_t>(key));
}

void c_playlist::keyPressed(int key) {
  // While the preview covers the screen only Escape acts: nothing may reach the hidden
  // buttons, nor replace the clip table the preview plays from.
  if (isPreviewing) {
    if (key == OF_KEY_ESC) stopPreview();
    return;
  }
  if (isEditingName) {
    editNameKey(key);
    return;
  }
  if (key == OF_KEY_ESC) {
    app->nextState = STATE_HOME;
    return;
  }
  // press is true only in the mousePressed call of a click; the state after a release with a drag
  // running ends that drag here.
  const bool press = isMouseDown != 0 && isPressHandled == 0;
  if (isPressHandled == 0 && isMouseDown == 0 && isDragging != 0) stopDrag();

  const int slotPitch = trackSlotWidth + trackSlotGap;
  if (isMouseXYIn(0, 0, kPlaylistsAreaWidth, kPanelHeight)) {
    // While a drag runs, the target is taken from the pointer: mouseX 300 and mouseY 200 give slot
    // 300 / 96 = 3 in row 200 / 90 = 2.
    if (isDropTracking) {
      dropTrack = mouseX / slotPitch;
      dropFamille = mouseY / kRowPitch;
    }
    if (press) {
      for (int i = 0; i < nbFamilles; i++) {
        s_famille& famille = familles[i];
        const ofVec3f row(mouseX - 5, mouseY - (5 + kRowPitch * i), 0);
        // Pointer positions are moved to each row's and slot's origin before asking its buttons,
        // matching where drawPlayslists drew them.
        if (famille.btnEditName->isMouseOver(row)) {
          editFamilleIndex = i;
          editedName = famille.name;
          isEditingName = true;
        }
        for (int j = 0; j < famille.trackCount && j < slotButtons; j++) {
          s_track& track = famille.trackList[j];
          const ofVec3f slot(mouseX - (10 + slotPitch * j), mouseY - (45 + kRowPitch * i), 0);
          if (track.btnPreview->isMouseOver(slot)) startPreview(track.path);
          if (track.btnRemove->isMouseOver(slot)) removeTrack(i, j);
        }
      }
    }
  }

  if (isMouseXYIn(kExplorerX, 0, 210, 20) && press && explorerPath != kExplorerRoot) {
    readDir("..");
    resetScroll();
  }

  if (isMouseXYIn(kExplorerX, 0, kExplorerListWidth, kPanelHeight)) {
    // Row 0 is the first entry at y 40; n adds the scroll to index the listing.
    explorerRow = (mouseY - 40) / 20;
    const int n = explorerRow + explorerScroll;
    if (press && explorerRow >= 0 && explorerRow <= kExplorerRows - 1 && n < nbFiles) {
      const ofFile entry = explorerDir.getFile(static_cast<size_t>(n));
      if (entry.isDirectory()) {
        readDir(entry.getFileName());
        resetScroll();
        return;
      }
      if (!isDropTracking && isPlayable(n)) {
        // The dragged path is the explorer folder plus the file name, so it carries the folder
        // prefix relative to the data folder.
        startDrag(entry.getFileName(), explorerDir.path() + entry.getFileName());
        return;
      }
    }
  }

  if (isMouseXYIn(kExplorerX, 0, 210, kPanelHeight) && press) {
    const ofVec3f corner(mouseX - kButtonCorner.x, mouseY - kButtonCorner.y, 0);
    if (btnScrollUp->isMouseOver(corner)) {
      if (explorerScroll > 0) explorerScroll--;
      return;
    }
    if (btnScrollDown->isMouseOver(corner)) {
      // Scrolls down only while more than 23 entries lie at or below the top row, so the last page
      // stays full.
      if (nbFiles - explorerScroll > kExplorerRows) explorerScroll++;
      return;
    }
  }

  // The camera button lies below the panel, so this test reaches down to y 600.
  if (isMouseXYIn(kExplorerX, 0, 210, 600) && press && app->nbCameras > 0) {
    const ofVec3f corner(mouseX - kButtonCorner.x, mouseY - kButtonCorner.y, 0);
    if (btnCamera->isMouseOver(corner)) startDrag(kCameraPath, kCameraPath);
  }
}

// An empty label starts nothing; the target is reset to -1 so that stopDrag falls back to the
// pointer if no drag event follows.
void c_playlist::startDrag(std::string label, std::string path) {
  if (label.empty()) return;
  isDropTracking = true;
  dropPath = path;
  isDragging = 1;
  dropTrack = dropFamille = -1;
  draggedItem.label = label;
}

void c_playlist::stopDrag() {
  isDropTracking = false;
  isDragging = 0;
  // A release outside the playlists area, or with a negative explorerRow, ends the drag with
  // nothing added.
  if (explorerRow < 0 || !isMouseXYIn(0, 0, kPlaylistsAreaWidth, kPanelHeight)) return;
  // A release with no drag event seen inside the area lands where the pointer is.
  if (dropTrack < 0 || dropFamille < 0) {
    dropTrack = mouseX / (trackSlotWidth + trackSlotGap);
    dropFamille = mouseY / kRowPitch;
  }
  // addTrack clamps the slot and rejects a row past the last playlist, so an estimated target is
  // enough.
  addTrack(dropPath, dropFamille, dropTrack);
}
