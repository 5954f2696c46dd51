// userdata/playlists.xml as the start-up reads it, with any bytes in it.
#include <string>
#include <vector>
#include "fuzz_app.h"
#include "playlist.h"
#include "userFiles.h"

namespace {

const char* const kPath = "userdata/playlists.xml";

struct List {
  std::string name;
  std::vector<std::string> paths;
  bool operator==(const List& o) const { return name == o.name && paths == o.paths; }
};

std::vector<List> read(ofApp& app) {
  c_playlist& p = *app.playlist;
  // Set to 3 first, so a reader that keeps the count without reading the file yields three lists
  // and fails the empty-result check for a refused file.
  p.nbFamilles = 3;  // visibly not from the file
  p.lireXML();
  std::vector<List> lists;
  for (int i = 0; i < p.nbFamilles; i++) {
    List list{p.familles[i].name, {}};
    for (int j = 0; j < p.familles[i].trackCount; j++) list.paths.push_back(p.familles[i].trackList[j].path);
    lists.push_back(list);
  }
  return lists;
}

// What the writer makes of a path: each "../../../data" becomes "data", left to right.
std::string rewritten(std::string path) {
  const std::string from = "../../../data", to = "data";
  // Searching resumes after the inserted text, so a result is not scanned again:
  // ../../../../../../data matches at 9 and becomes ../../../data, which is left as it is.
  for (size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + to.size()))
    path.replace(at, from.size(), to);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ofApp& app = fuzzApp();
  // Sets the clip limit to 50, the same bound the checks below use for the playlist and clip
  // counts.
  app.maxTracks = 50;
  fuzzClearUserdata();
  fuzzWrite(kPath, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<List> first = read(app);

  ofXml xml;
  // The reader must accept the file exactly when it fits within kPlaylistsMaxBytes and ofXml
  // parses it; otherwise the file goes aside and no playlist remains.
  const bool parses = size <= kPlaylistsMaxBytes && xml.loadFromBuffer(bytes);
  if (!parses) {
    fuzzCheckKeptAside(kPath, data, size);
    fuzzCheck(first.empty(), "a file kept aside gave playlists");
    return 0;
  }
  fuzzCheck(fuzzRead(kPath) == bytes, "a file that parses was changed by reading it");
  fuzzCheck(first.size() <= 50, "more than 50 playlists");
  for (const List& list : first) fuzzCheck(list.paths.size() <= 50, "more than 50 clips in a playlist");

  app.playlist->saveXML();
  // The saved file holds each path rewritten and each name unchanged, so the lists read back are
  // compared with that rewriting applied.
  std::vector<List> expected = first;
  for (List& list : expected)
    for (std::string& path : list.paths) path = rewritten(path);
  fuzzCheck(read(app) == expected, "the playlists read back from the saved file differ");
  return 0;
}
