// userdata/midi.xml as the start-up reads it, with any bytes in it.
#include <algorithm>
#include <string>
#include <vector>
#include "fuzz_app.h"
#include "midiInput.h"
#include "options.h"
#include "userFiles.h"

namespace {

const char* const kPath = "userdata/midi.xml";

// The port index, then every row's note in file order.
std::vector<int> read(ofApp& app) {
  // Track and effect rows get -1 first, so a reader that leaves them untouched shows in the result
  // instead of passing for 0 or for the previous input's notes.
  c_options& o = *app.options;
  for (c_midiInput** group : {o.tracks, o.effects}) {
    for (int i = 0; i < 10; i++) group[i]->pitch = -1;  // visibly not from the file
  }
  o.lireMidiXML();
  // The port index comes first, then every row's note; a refused file must give exactly 35 values,
  // all 0.
  std::vector<int> values = {o.midiChannel};
  for (c_midiInput* r : o.tracks) values.push_back(r->pitch);
  for (c_midiInput* r : o.effects) values.push_back(r->pitch);
  for (c_midiInput* r : o.presets) values.push_back(r->pitch);
  for (c_midiInput* r : o.blends) values.push_back(r->pitch);
  for (c_midiInput* r : o.others) values.push_back(r->pitch);
  return values;
}

// A row in use is marked exactly when its note is not 0 and another row in use has it.
void checkConflicts(const c_options& o) {
  // Only rows below each group's count are in use.
  std::vector<c_midiInput*> rows;
  for (int i = 0; i < o.nbTracks; i++) rows.push_back(o.tracks[i]);
  for (int i = 0; i < o.nbEffects; i++) rows.push_back(o.effects[i]);
  for (int i = 0; i < o.nbPresets; i++) rows.push_back(o.presets[i]);
  for (int i = 0; i < o.nbBlends; i++) rows.push_back(o.blends[i]);
  for (int i = 0; i < o.nbOthers; i++) rows.push_back(o.others[i]);
  for (c_midiInput* row : rows) {
    // The count includes the row itself, so more than 1 means another row in use shares its note;
    // note 0 is never marked, however many rows hold it.
    const auto same = std::count_if(rows.begin(), rows.end(), [&](c_midiInput* r) { return r->pitch == row->pitch; });
    fuzzCheck(row->conflict == (row->pitch != 0 && same > 1), "a conflict mark is wrong");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ofApp& app = fuzzApp();
  // Removes the previous input's files, its kept-aside copy included, so the checks below see only
  // what this input left.
  fuzzClearUserdata();
  fuzzWrite(kPath, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<int> first = read(app);
  checkConflicts(*app.options);

  ofXml xml;
  // The reader must accept the file exactly when it fits within kSettingsMaxBytes and ofXml parses
  // it.
  const bool parses = size <= kSettingsMaxBytes && xml.loadFromBuffer(bytes);
  if (!parses) {
    fuzzCheckKeptAside(kPath, data, size);
    fuzzCheck(first == std::vector<int>(35, 0), "a file kept aside gave values other than 0");
    return 0;
  }
  fuzzCheck(fuzzRead(kPath) == bytes, "a file that parses was changed by reading it");

  // The first save may reshape the file, so reading it back must give the same values and marks,
  // and a second save must then write the very same bytes.
  app.options->saveMidiXML();
  const std::string saved = fuzzRead(kPath);
  fuzzCheck(read(app) == first, "the values read back from the saved file differ");
  checkConflicts(*app.options);
  app.options->saveMidiXML();
  fuzzCheck(fuzzRead(kPath) == saved, "saving what was read back gives another file");
  return 0;
}
