#pragma once
// What the file-reader targets share: the whole application, made once on the test
// driver (no display needed) in a temporary data folder, and plain file access that
// goes around the code under test.
#include <cstddef>
#include <cstdint>
#include <string>
#include "ofApp.h"

// The application after its start-up, with no MIDI server to reach and its output
// silenced: the lines about files kept aside would flood the fuzzer's own.
ofApp& fuzzApp();

// Files of the data folder, by their path in it.
std::string fuzzRead(const std::string& path);
void fuzzWrite(const std::string& path, const uint8_t* data, size_t size);
bool fuzzExists(const std::string& path);
// Empties data/userdata.
void fuzzClearUserdata();

// Ends the run with a message when a property does not hold: libFuzzer keeps the input.
void fuzzCheck(bool holds, const char* what);

// A file the reader refused must be found whole under its first keep-aside name, and
// nothing must be left at its own path.
void fuzzCheckKeptAside(const std::string& path, const uint8_t* data, size_t size);
