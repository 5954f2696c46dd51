#pragma once
// Internal to the toolkit layer: the window and the frame step shared by ofRunApp and
// the test driver.
#include <functional>
#include "ofBaseApp.h"

namespace ofAppLoop {

// Opens the window and GL context once; later calls do nothing.
bool openWindow(int width, int height);
void closeWindow();
bool isWindowOpen();

// Where input events come from: the window, or a test feeding its own.
using EventSource = std::function<void(ofBaseApp&)>;

// One frame: clear, app update, update hooks, app draw, optional read-back of the
// frame, buffer swap, then input delivery. frameSeconds is the time since the previous
// frame started on the loop's clock (for the measured frame rate), 0 for a first frame.
void runFrame(ofBaseApp& app, double frameSeconds, const EventSource& events, unsigned char* readBack);

// Delivers the window's pending input events to the app.
void deliverWindowEvents(ofBaseApp& app);

bool exitRequested();
int exitStatus();
void resetExit();
int targetFrameRate();

}  // namespace ofAppLoop
