/*
 * Builds the exact text of playlists.xml and midi.xml that tests write or compare with, and picks
 * lines out of printed output. playlistsFile puts each playlist's name and tracks, tab-indented,
 * under one <all> element. midiMappingFile pairs the given notes with midiRowTags in order.
 * midiRowTags builds its tag list on the first call and returns that same vector on every later
 * call.
 */
#include "user_files.h"
#include <sstream>

// Tracks must match in the same order, as std::vector's == compares them element by element.
bool operator==(const PlaylistOnFile& a, const PlaylistOnFile& b) { return a.name == b.name && a.tracks == b.tracks; }

std::ostream& operator<<(std::ostream& out, const PlaylistOnFile& p) {
  out << "{" << p.name << ":";
  for (const std::string& t : p.tracks) out << " " << t;
  return out << "}";
}

std::string playlistsFile(const std::vector<PlaylistOnFile>& playlists) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n";
  for (const PlaylistOnFile& p : playlists) {
    text += "\t<playlist>\n\t\t<name>" + p.name + "</name>\n";
    for (const std::string& t : p.tracks) text += "\t\t<track>" + t + "</track>\n";
    text += "\t</playlist>\n";
  }
  return text + "</all>\n";
}

const std::vector<std::string>& midiRowTags() {
  // The lambda runs only on the first call: 10 track, 10 effect, 4 preset and 7 blend tags, then
  // the three single tags, 34 in all.
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> t;
    for (const char* tag : {"track", "effect"})
      for (int i = 0; i < 10; i++) t.push_back(tag);
    for (int i = 0; i < 4; i++) t.push_back("preset");
    for (int i = 0; i < 7; i++) t.push_back("blend");
    for (const char* tag : {"previousTrack", "nextTrack", "toggleActiveLayer"}) t.push_back(tag);
    return t;
  }();
  return tags;
}

std::string midiMappingFile(int channel, const std::vector<int>& notes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<all>\n<channelIndex>" +
                     std::to_string(channel) + "</channelIndex>\n";
  const std::vector<std::string>& tags = midiRowTags();
  // Notes past the 34th tag are dropped, and fewer notes write fewer rows; with two notes, only
  // the first two track rows are written.
  for (size_t i = 0; i < notes.size() && i < tags.size(); i++)
    text += "<" + tags[i] + ">" + std::to_string(notes[i]) + "</" + tags[i] + ">\n";
  return text + "</all>\n";
}

std::vector<std::string> linesMentioning(const std::string& text, const std::string& word) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(word) != std::string::npos) found.push_back(line);
  return found;
}
