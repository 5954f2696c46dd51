#pragma once
// The text of the files the program keeps in userdata/, as it writes them, for tests to
// put in place or compare with.
#include <ostream>
#include <string>
#include <vector>

// One playlist of playlists.xml: its name and its tracks in order.
struct PlaylistOnFile {
  std::string name;
  std::vector<std::string> tracks;
};
bool operator==(const PlaylistOnFile& a, const PlaylistOnFile& b);
std::ostream& operator<<(std::ostream& out, const PlaylistOnFile& p);

// playlists.xml holding these playlists, byte for byte as the editor writes it.
std::string playlistsFile(const std::vector<PlaylistOnFile>& playlists);

// The row tags of midi.xml after channelIndex, one per row, in the order written: 10
// tracks, 10 effects, 4 presets, 7 blends, then previous, next and toggle.
const std::vector<std::string>& midiRowTags();
// midi.xml as the settings screen writes it: the channel, then the first notes.size()
// rows with those notes.
std::string midiMappingFile(int channel, const std::vector<int>& notes);

// The lines of text that hold word, in order (what a start printed about a file).
std::vector<std::string> linesMentioning(const std::string& text, const std::string& word);
