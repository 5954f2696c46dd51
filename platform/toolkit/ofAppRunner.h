#pragma once
// Window, main loop and frame pacing.
#include <functional>
#include <string>
#include "ofBaseApp.h"
#include "ofConstants.h"

// Opens the window (SDL2, GL ES 2.0). GL is usable once this returns, unless no
// window could be opened: then ofRunApp says why.
void ofSetupOpenGL(int width, int height, ofWindowMode mode);

// Takes ownership of the app, calls setup once and runs the loop until ofExit or a
// termination signal (SIGINT, SIGTERM, or SIGHUP unless it was ignored at the start),
// then calls the app's exit and deletes the app. Returns the status given to ofExit. When
// no window is open, prints one line to standard error with the reason and returns 1.
int ofRunApp(ofBaseApp* app);

// The window's title, now or when it opens.
void ofSetWindowTitle(const std::string& title);

// The fastest rate the loop keeps.
constexpr int kMaxFrameRate = 120;
// Frames per second the loop keeps, at most kMaxFrameRate; 0 or below leaves the rate
// unchanged.
void ofSetFrameRate(int fps);
float ofGetFrameRate();
// Seconds on the loop's clock: the intervals between the frames so far, added up as the
// loop measures them (the test driver's frames are 1/fps apart). It stands still within
// a frame and between frames.
double ofGetLoopTimef();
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

// Hands `work` to the main thread, which runs it between frames together with the
// window's input events, all in the order they arrived (after the frame's draw, like
// input). Safe to call from any thread; the owner key cancels what has not run yet.
void ofRunOnMainThread(const void* owner, std::function<void()> work);
void ofCancelMainThreadWork(const void* owner);

// Work the kits do every frame right after the app's update (a video player's
// pending restart, for instance). The owner key removes it again.
void ofAddUpdateHook(const void* owner, std::function<void()> hook);
void ofRemoveUpdateHook(const void* owner);
