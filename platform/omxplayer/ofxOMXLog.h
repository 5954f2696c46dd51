#pragma once
// FFmpeg prints to standard error on its own; the kit routes its messages into the
// toolkit log instead, so that the log level (OF_LOG_SILENT in the program) governs them.

// Installs the routing once per process; later calls do nothing. Thread-safe.
void ofxOMXRouteFfmpegLog();
