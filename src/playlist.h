#pragma once
#include <memory>
#include <string>
#include <vector>
#include "everySecond.h"
#include "ofMain.h"

class ofApp;
class c_button;

// The most playlists the list holds, and the most clips a playlist holds whatever the
// settings' maxTracks says.
constexpr int kMaxPlaylists = 50;
constexpr int kMaxPlaylistTracks = 50;

// One entry of a playlist's track list.
struct s_track {
  std::string path;  // folder path and file name, or kCameraPath (movie.h)
  std::unique_ptr<c_button> btnRemove;
  std::unique_ptr<c_button> btnPreview;
};

// One playlist: its usable entries and one spare for an insertion in progress.
struct s_famille {
  s_track trackList[kMaxPlaylistTracks + 1];
  std::unique_ptr<c_button> btnEditName;
  int trackCount = 0;
  std::string name;
};

// The playlists (read from userdata/playlists.xml at start-up, written when the editor
// screen is left) and the playlist editor screen: the playlists as rows of clip slots,
// the file explorer of the clip folder, drag and drop, the name editor, the clip size
// check and the full-screen clip preview. Names and paths are UTF-8. Main thread only.
class c_playlist {
public:
  struct s_draggedItem {
    std::string label;
  };

  c_playlist();
  // Releases the buttons, and the clip of a preview the exit action did not stop.
  ~c_playlist();
  c_playlist(const c_playlist&) = delete;
  c_playlist& operator=(const c_playlist&) = delete;

  // ---- model ----
  // Probes the clip's frame size and inserts its path at slot s of playlist f.
  void addTrack(std::string path, int f, int s);
  void removeTrack(int f, int t);
  void createNewFamille();
  void saveFamille();
  void removeFamille(int i);
  void deplacerFamille(int a, int b);
  // Moves a track within playlist currentFamille.
  void moveTrack(int a, int b);
  // The label of key i of an on-screen keyboard.
  std::string edit_char(int i);
  // Shows the text in the notification bar for 50 frames.
  void displayNotification(std::string text);

  // ---- file ----
  void lireXML();
  void saveXML();

  // ---- screen ----
  void initPlaylist(ofApp* app, ofImage uiTexture);
  void enter();
  // Leaving the screen: saves the playlists, stops a preview.
  void exit();
  void draw(ofImage uiTexture);
  void drawPlayslists(ofImage uiTexture);
  void drawEditName(ofImage uiTexture);
  void drawDrag(int x, int y);
  // Darkens the panel under the notification bar and the name editor.
  void drawShade();

  // ---- file explorer ----
  void readDir(std::string name);
  bool isPlayable(int index);
  std::string getShortName(std::string path);
  void resetScroll();
  void drawFilesExplorer(ofImage uiTexture);

  // ---- preview ----
  void startPreview(std::string path);
  void update();
  void drawPreview();
  void stopPreview();

  // ---- input ----
  void keyPressed(int key);
  void mouseMoved(int x, int y);
  void mousePressed(int x, int y);
  void mouseReleased(int x, int y);
  void mouseDragged(int x, int y);
  int isMouseXYIn(int x, int y, int w, int h);
  void startDrag(std::string label, std::string path);
  void stopDrag();

  ofApp* app = nullptr;
  ofImage uiTexture;
  ofTexture previewTexture;
  float offsetX = 0;
  float offsetY = 0;
  int nbFamilles = 0;
  s_famille familles[kMaxPlaylists];
  int currentFamille = 0;
  int notificationTimer = 0;
  std::string notificationText;
  int editFamilleIndex = 0;
  bool isEditingName = false;
  std::string editedName;
  int explorerScroll = 0;
  std::string newFamilleName;
  std::string explorerPath;
  ofDirectory explorerDir;
  int nbFiles = 0;
  int isDragging = 0;
  int explorerRow = 0;
  s_draggedItem draggedItem;
  int isPreviewing = 0;
  int trackSlotWidth = 0;
  int trackSlotGap = 0;
  int mouseY = 0;
  int mouseX = 0;
  int isMouseDown = 0;
  int isPressHandled = 0;
  bool isDropTracking = false;
  std::string dropPath;
  int dropTrack = -1;
  int dropFamille = -1;
  std::unique_ptr<c_button> btnScrollUp;
  std::unique_ptr<c_button> btnScrollDown;
  std::unique_ptr<c_button> btnCamera;
  // The name of the first camera, asked of the grabber once at initialisation: listing
  // the devices every frame would block the frame on the device monitor.
  std::string cameraName;

private:
  int trackLimit() const;
  // The file could be neither read nor renamed aside at start-up: saves leave it alone.
  bool keepPlaylistsFile = false;
  int slotButtons = 0;  // entries of each record that have slot buttons
  // Record k of the list, where k = kMaxPlaylists is a working record past the last.
  s_famille& record(int k, s_famille& spare);
  void removeRecord(int i, s_famille& spare);
  void editNameKey(int key);
  std::string slotLabel(const std::string& path);

  // What the explorer shows an entry as.
  enum EntryKind : unsigned char { kOtherEntry, kFolderEntry, kClipEntry };
  static EntryKind kindOf(const ofFile& entry, bool folder);
  // The kind of each listed entry: from the listing, then read again for the rows in view
  // at most once a second by update, so that the draw asks nothing of the file system.
  std::vector<EntryKind> entryKinds;
  c_everySecond kindReading;
  void rereadShownKinds();
};
