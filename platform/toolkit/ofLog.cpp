/*
 * Each ofLog gathers one line and writes it to standard error when destroyed, as "[warning]
 * ofImage: could not load x".
 */
#include "ofLog.h"
#include <atomic>
#include <iostream>
#include <mutex>

namespace {
std::atomic<int> currentLevel{OF_LOG_NOTICE};
std::mutex writeMutex;

const char* levelName(ofLogLevel level) {
  switch (level) {
    case OF_LOG_VERBOSE: return "verbose";
    case OF_LOG_NOTICE: return "notice";
    case OF_LOG_WARNING: return "warning";
    case OF_LOG_ERROR: return "error";
    case OF_LOG_FATAL_ERROR: return "fatal";
    default: return "";
  }
}
}  // namespace

void ofSetLogLevel(ofLogLevel level) { currentLevel = level; }
ofLogLevel ofGetLogLevel() { return static_cast<ofLogLevel>(currentLevel.load()); }

ofLog::ofLog(ofLogLevel level, const std::string& module)
    : active_(level != OF_LOG_SILENT && level >= currentLevel.load()), level_(level), module_(module) {}

ofLog::~ofLog() {
  if (!active_) return;
  // The lock keeps whole lines from different threads from mixing.
  std::lock_guard<std::mutex> lock(writeMutex);
  std::cerr << "[" << levelName(level_) << "] ";
  if (!module_.empty()) std::cerr << module_ << ": ";
  std::cerr << stream_.str() << std::endl;
}
