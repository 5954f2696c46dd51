/*
 * Stream-style logging: a temporary such as ofLogWarning("ofImage") << "x"; collects its pieces
 * and writes the line when it is destroyed at the end of the statement.
 */
#pragma once
// Log lines written to standard error at or above the current level; OF_LOG_SILENT
// silences everything.
#include <sstream>
#include <string>
#include "ofConstants.h"

void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();

class ofLog {
public:
  explicit ofLog(ofLogLevel level = OF_LOG_NOTICE, const std::string& module = "");
  ~ofLog();
  // Not copyable: a copy would write the line a second time.
  ofLog(const ofLog&) = delete;
  ofLog& operator=(const ofLog&) = delete;

  template <class T>
  ofLog& operator<<(const T& value) {
    // An inactive line formats nothing.
    if (active_) stream_ << value;
    return *this;
  }

private:
  bool active_;
  ofLogLevel level_;
  std::string module_;
  std::ostringstream stream_;
};

// Each fixes the level; the argument names the module.
struct ofLogVerbose : ofLog { explicit ofLogVerbose(const std::string& m = "") : ofLog(OF_LOG_VERBOSE, m) {} };
struct ofLogNotice : ofLog { explicit ofLogNotice(const std::string& m = "") : ofLog(OF_LOG_NOTICE, m) {} };
struct ofLogWarning : ofLog { explicit ofLogWarning(const std::string& m = "") : ofLog(OF_LOG_WARNING, m) {} };
struct ofLogError : ofLog { explicit ofLogError(const std::string& m = "") : ofLog(OF_LOG_ERROR, m) {} };
