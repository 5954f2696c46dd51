#include "userFiles.h"
#include <iostream>

void keepUnreadable(const std::string& path, const std::string& bytes) {
  std::string copy = path + ".unreadable";
  for (int n = 1; ofFile::doesFileExist(copy); n++) copy = path + ".unreadable." + ofToString(n);
  ofFile out(copy, ofFile::WriteOnly);
  out << bytes;
  if (out.close()) {
    std::cout << "warning: " << path << " is not readable XML, its content is kept in " << copy << std::endl;
  } else {
    std::cout << "warning: " << path << " is not readable XML, and its content could not be kept in " << copy
              << std::endl;
  }
}

void loadDocument(const std::string& path, ofXml& xml) {
  ofFile file;
  const bool opened = file.open(path, ofFile::ReadOnly);
  const std::string text = file.readToBuffer().getText();
  file.close();
  if (!xml.loadFromBuffer(text) && opened && !text.empty()) keepUnreadable(path, text);
  xml.setTo("all");
}

void reportSave(ofFile& file, const std::string& path) {
  if (!file.close()) std::cout << "warning: " << path << " could not be saved, the values stay in memory" << std::endl;
}
