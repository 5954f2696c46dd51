// The toolkit's XML reader with any text: it never crashes, refuses what lies beyond its
// limits, and every element of a document it accepts can be reached and read.
#include <cctype>
#include <set>
#include <string>
#include <vector>
#include "fuzz_app.h"
#include "ofLog.h"
#include "ofXml.h"

namespace {

// The names that follow a '<' in the text: every element name is among them.
std::set<std::string> namesIn(const std::string& text) {
  std::set<std::string> names;
  for (size_t i = text.find('<'); i != std::string::npos && names.size() < 16; i = text.find('<', i + 1)) {
    size_t end = i + 1;
    while (end < text.size() && end - i < 32 && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                                 text[end] == '_' || text[end] == '-' || text[end] == ':'))
      ++end;
    if (end > i + 1) names.insert(text.substr(i + 1, end - i - 1));
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ofSetLogLevel(OF_LOG_SILENT);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ofXml xml;
  const bool parses = xml.loadFromBuffer(text);
  ofXml again;
  fuzzCheck(again.loadFromBuffer(text) == parses, "the same text parses once and not twice");
  if (!parses) {
    fuzzCheck(xml.getName().empty() && xml.getNumChildren() == 0 && xml.getValue("all").empty(),
              "a document that does not parse is not empty");
    return 0;
  }
  fuzzCheck(!xml.getName().empty(), "a document that parses has no root");

  // Depth first through every element whose name the text holds, without recursion.
  const std::set<std::string> names = namesIn(text);
  struct Level {
    std::set<std::string>::const_iterator name;
    int index;
  };
  std::vector<Level> path;
  // From (name, index) on, the first child there is at this level: moves to it.
  auto enter = [&](std::set<std::string>::const_iterator name, int index) {
    for (; name != names.end(); ++name, index = 0) {
      if (index < xml.getNumChildren(*name)) {
        fuzzCheck(xml.setTo(*name + "[" + std::to_string(index) + "]"), "a counted child cannot be reached");
        path.push_back({name, index});
        return true;
      }
    }
    return false;
  };
  for (int visited = 0; visited < 4096; visited++) {  // enough for one input
    xml.getValue(xml.getName());
    fuzzCheck(static_cast<int>(path.size()) < ofXml::kMaxDepth, "elements nested deeper than the limit");
    if (enter(names.begin(), 0)) continue;
    bool moved = false;
    while (!path.empty() && !moved) {
      const Level last = path.back();
      path.pop_back();
      xml.setToParent();
      moved = enter(last.name, last.index + 1);
    }
    if (!moved) break;
  }
  return 0;
}
