#pragma once
// Window, main loop and frame pacing.
#include <functional>
#include "ofBaseApp.h"
#include "ofConstants.h"

// Opens the window (SDL2, GL ES 2.0). GL is usable once this returns.
void ofSetupOpenGL(int width, int height, ofWindowMode mode);

// Takes ownership of the app, calls setup once and runs the loop until ofExit or a
// termination signal, then deletes the app. Returns the status given to ofExit.
int ofRunApp(ofBaseApp* app);

// The fastest rate the loop keeps.
constexpr int kMaxFrameRate = 120;
// Frames per second the loop keeps, at most kMaxFrameRate; 0 or below leaves the rate
// unchanged.
void ofSetFrameRate(int fps);
float ofGetFrameRate();
// Asks for vertical sync; the loop paces frames by its own clock either way.
void ofSetVerticalSync(bool sync);
void ofSetEscapeQuitsApp(bool quits);
// Asks the loop to end after the current frame and returns.
void ofExit(int status = 0);

int ofGetWindowWidth();
int ofGetWindowHeight();
int ofGetScreenWidth();
int ofGetScreenHeight();
void ofHideCursor();
void ofShowCursor();

// Work the kits do every frame right after the app's update (a video player's
// pending restart, for instance). The owner key removes it again.
void ofAddUpdateHook(const void* owner, std::function<void()> hook);
void ofRemoveUpdateHook(const void* owner);
