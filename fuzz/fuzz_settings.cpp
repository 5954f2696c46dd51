// userdata/settings.xml as the start-up reads it, with any bytes in it.
#include <climits>
#include <string>
#include "fuzz_app.h"
#include "ofAppLoop.h"
#include "options.h"
#include "userFiles.h"

namespace {

const char* const kPath = "userdata/settings.xml";

struct Settings {
  int displayFramerate, framerate, displayUI, maxTracks;
  bool operator==(const Settings& o) const {
    return displayFramerate == o.displayFramerate && framerate == o.framerate && displayUI == o.displayUI &&
           maxTracks == o.maxTracks;
  }
};

Settings read(ofApp& app) {
  // What the reader keeps for the elements the file leaves out: the start-up values.
  c_options& o = *app.options;
  // These are the start-up values, except maxTracks: it is set to 0 instead of 50, so the 50 a
  // refused file must give can only come from the reader.
  o.displayFramerate = 0;
  o.setFramerate(25);
  o.displayUI = 1;
  app.maxTracks = 0;
  o.lireXML();
  return {o.displayFramerate, o.framerate, o.displayUI, app.maxTracks};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ofApp& app = fuzzApp();
  fuzzClearUserdata();
  fuzzWrite(kPath, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Settings first = read(app);

  ofXml xml;
  // The reader must refuse the file exactly when it is over kSettingsMaxBytes or ofXml cannot
  // parse it.
  const bool parses = size <= kSettingsMaxBytes && xml.loadFromBuffer(bytes);
  if (!parses) {
    fuzzCheckKeptAside(kPath, data, size);
    fuzzCheck(first == (Settings{0, 25, 1, 50}), "a file kept aside gave values other than the defaults");
    return 0;
  }
  // Reading must not rewrite a file it accepts.
  fuzzCheck(fuzzRead(kPath) == bytes, "a file that parses was changed by reading it");
  fuzzCheck(0 <= first.maxTracks && first.maxTracks <= 50, "the clip limit is outside 0 to 50");
  // Whatever rate the file asks for, the loop's target after the read must lie in 1 to 120.
  const int rate = ofAppLoop::targetFrameRate();
  fuzzCheck(1 <= rate && rate <= 120, "the loop's rate is outside 1 to 120");

  // The first save may normalise the file, so what is read back must equal the first read, and
  // saving it again must reproduce the saved bytes exactly.
  app.options->saveXML();
  const std::string saved = fuzzRead(kPath);
  fuzzCheck(read(app) == first, "the values read back from the saved file differ");
  app.options->saveXML();
  fuzzCheck(fuzzRead(kPath) == saved, "saving what was read back gives another file");
  return 0;
}
