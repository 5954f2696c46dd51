// String helpers, data-folder paths and the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <string>

#include "ofLog.h"
#include "ofUtils.h"

namespace {

// Each case runs one in-place replacement on a copy of the subject. The results show a
// left-to-right scan that resumes after each inserted replacement, so "aaa" with "aa" gives "ba",
// and "xx" with "x"→"xx" gives "xxxx" instead of growing forever. An empty search leaves the
// subject unchanged.
TEST(StringReplace, ReplacesEveryOccurrenceLeftToRight) {
  struct Case { const char* subject; const char* search; const char* replacement; const char* result; };
  const Case cases[] = {
      {"a&b&&c", "&", "&amp;", "a&amp;b&amp;&amp;c"},
      {"x<y>z", "<", "&lt;", "x&lt;y>z"},
      {"../../../data/videos/x.mp4", "../../../data", "data", "data/videos/x.mp4"},
      {"../../../data/a/../../../data/b", "../../../data", "data", "data/a/data/b"},
      {"videos/a.mp4", "../../../data", "data", "videos/a.mp4"},
      {"aaa", "aa", "b", "ba"},
      {"xx", "x", "xx", "xxxx"},
      {"abcb", "b", "", "ac"},
      {"abc", "", "x", "abc"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    std::string subject = c.subject;
    ofStringReplace(subject, c.search, c.replacement);
    EXPECT_EQ(subject, c.result) << c.subject << " / " << c.search;
  }
}

// Floats use the stream's default format, so whole values such as 1920.0f print with no decimal
// point, and INT_MIN checks the most negative int.
TEST(ToString, IntsAndFloatsAsTheStandardStreamPrintsThem) {
  EXPECT_EQ(ofToString(-5), "-5");
  EXPECT_EQ(ofToString(0), "0");
  EXPECT_EQ(ofToString(49), "49");
  EXPECT_EQ(ofToString(1000000), "1000000");
  EXPECT_EQ(ofToString(INT_MIN), "-2147483648");
  EXPECT_EQ(ofToString(1920.0f), "1920");
  EXPECT_EQ(ofToString(360.0f), "360");
  EXPECT_EQ(ofToString(0.0f), "0");
  EXPECT_EQ(ofToString(0.5f), "0.5");
}

// With a decimals argument the value is rounded to that many places and trailing zeros are kept:
// 29.96 at one decimal rounds up to "30.0".
TEST(ToString, FixedDecimals) {
  EXPECT_EQ(ofToString(25.0f, 1), "25.0");
  EXPECT_EQ(ofToString(29.84f, 1), "29.8");
  EXPECT_EQ(ofToString(29.96f, 1), "30.0");
  EXPECT_EQ(ofToString(0.0f, 1), "0.0");
  EXPECT_EQ(ofToString(59.94, 2), "59.94");
}

// The root is stored with exactly one trailing slash whether or not it was given. Relative paths,
// the empty one included, are appended to it, and a path starting with '/' comes back unchanged.
// The earlier root is restored at the end so later tests see it as before.
TEST(DataPath, RelativePathsGoIntoTheDataFolderAbsoluteOnesStay) {
  const std::string saved = ofGetDataPathRoot();
  for (const char* root : {"/tmp/corvanel-root", "/tmp/corvanel-root/"}) {
    ofSetDataPathRoot(root);
    EXPECT_EQ(ofGetDataPathRoot(), "/tmp/corvanel-root/") << root;
    EXPECT_EQ(ofToDataPath("userdata/settings.xml"), "/tmp/corvanel-root/userdata/settings.xml");
    EXPECT_EQ(ofToDataPath("videos/"), "/tmp/corvanel-root/videos/");
    EXPECT_EQ(ofToDataPath(""), "/tmp/corvanel-root/");
    EXPECT_EQ(ofToDataPath("/media/usb/clip.mp4"), "/media/usb/clip.mp4");
  }
  ofSetDataPathRoot(saved);
}

// Everything written to file descriptor 2 while alive.
class StderrCapture {
public:
  // Both the C++ and the C streams are flushed before descriptor 2 is redirected, so text buffered
  // earlier still reaches the real stderr and is not captured. saved_ holds a duplicate of the
  // original descriptor for restore().
  StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) {
    std::cerr.flush();
    std::fflush(stderr);
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() {
    restore();
    std::fclose(file_);
  }
  // Restoring first flushes pending output into the file, and the file is then read from its
  // start. Capture therefore ends at the first call.
  std::string text() {
    restore();
    std::string out;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

private:
  // A saved_ of -1 marks that stderr is already restored. The destructor can then follow text()
  // without a second dup2, and the saved descriptor is closed only once.
  void restore() {
    if (saved_ < 0) return;
    std::cerr.flush();
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// In each case the level is set before the capture starts. A notice appears only at verbose and
// notice, and an error appears at every level but silent. The second part checks that silent
// suppresses every level, fatal and silent itself included.
TEST(Log, WritesOnlyAtOrAboveTheLevelAndNothingWhenSilent) {
  struct Case { ofLogLevel level; bool notice; bool error; };
  const Case cases[] = {
      {OF_LOG_VERBOSE, true, true},
      {OF_LOG_NOTICE, true, true},
      {OF_LOG_WARNING, false, true},
      {OF_LOG_SILENT, false, false},
  };
  const ofLogLevel saved = ofGetLogLevel();
  for (const Case& c : cases) {
    ofSetLogLevel(c.level);
    StderrCapture capture;
    ofLogNotice("new state") << "notice-text " << 3;
    ofLogError() << "error-text";
    const std::string text = capture.text();
    EXPECT_EQ(text.find("notice-text 3") != std::string::npos, c.notice) << c.level << ": " << text;
    EXPECT_EQ(text.find("error-text") != std::string::npos, c.error) << c.level << ": " << text;
  }

  ofSetLogLevel(OF_LOG_SILENT);
  StderrCapture capture;
  ofLogVerbose() << "v";
  ofLogNotice() << "MAX_TRACKS: " << 10;
  ofLogWarning("ofXml") << "w";
  ofLogError("ofFile") << "e";
  ofLog(OF_LOG_FATAL_ERROR) << "f";
  ofLog(OF_LOG_SILENT) << "s";
  EXPECT_EQ(capture.text(), "");
  ofSetLogLevel(saved);
}

}  // namespace
