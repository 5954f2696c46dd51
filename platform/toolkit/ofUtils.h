#pragma once
// Strings, numbers and data-folder paths.
#include <iomanip>
#include <sstream>
#include <string>

template <class T>
std::string ofToString(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Fixed notation with the given number of decimals ("25.0" for 25 with 1).
template <class T>
std::string ofToString(const T& value, int precision) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(precision) << value;
  return out.str();
}

// Replaces every occurrence, going on after each replacement.
void ofStringReplace(std::string& subject, const std::string& search, const std::string& replacement);

// The data folder: the executable's directory followed by "data/", unless set otherwise.
std::string ofGetDataPathRoot();
// Moves the data folder elsewhere (tests use a temporary folder).
void ofSetDataPathRoot(const std::string& root);
// A relative path resolved in the data folder; an absolute path unchanged.
std::string ofToDataPath(const std::string& path);

// Seconds since the toolkit started, from a monotonic clock.
double ofGetElapsedTimef();

// Seeds the C library's rand from the time of day and the process id; the window does
// this once when it opens.
void ofSeedRandom();
// Seeds rand with a known value, for a known sequence of draws.
void ofSeedRandom(unsigned seed);
