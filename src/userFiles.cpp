/*
 * Reads the userdata XML files and reports failed saves. A file that cannot be opened, is over its
 * size limit, cannot be read whole or does not parse goes to keepAside, which renames it to a free
 * name or leaves it in place. loadDocument makes "all" current whatever the outcome.
 */
#include "userFiles.h"
#include <filesystem>
#include <iostream>

namespace {

// path.unreadable, then path.unreadable.1 to .99.
constexpr int kAsideNames = 100;

// Renames the file to the first free name for it and prints where it went, or that it
// stays.
FileRead keepAside(const std::string& path, const std::string& why) {
  // Reference mode opens nothing, so the rename needs no permission to read the file.
  const ofFile file(path, ofFile::Reference);
  std::string aside = path + ".unreadable";
  for (int n = 1; n <= kAsideNames; n++) {
    if (file.renameTo(aside)) {
      std::cout << "warning: " << path << " " << why << ", it is kept as " << aside << std::endl;
      return FileRead::KeptAside;
    }
    // The rename failed while the name is free, so another name would fail too; at most 100 names
    // are tried.
    if (!ofFile::doesFileExist(aside)) break;  // the rename failed for another reason
    aside = path + ".unreadable." + ofToString(n);
  }
  std::cout << "warning: " << path << " " << why << " and cannot be moved aside, it is left as it is and not saved over"
            << std::endl;
  return FileRead::LeftInPlace;
}

FileRead readDocument(const std::string& path, size_t maxBytes, ofXml& xml) {
  if (!ofFile::doesFileExist(path)) return FileRead::Missing;
  ofFile file;
  if (!file.open(path, ofFile::ReadOnly)) {
    std::error_code ec;
    // Only picks the message; the error_code form does not throw, and an error counts as not
    // regular.
    const bool regular = std::filesystem::is_regular_file(ofToDataPath(path), ec);
    return keepAside(path, regular ? "cannot be opened" : "is not a regular file");
  }
  // Checked before reading, so an oversized file is never loaded into memory.
  if (file.getSize() > maxBytes) return keepAside(path, "is larger than " + ofToString(maxBytes) + " bytes");
  const std::string text = file.readToBuffer().getText();
  if (text.size() != file.getSize()) return keepAside(path, "cannot be read whole");
  file.close();
  if (!xml.loadFromBuffer(text)) return keepAside(path, "is not readable XML");
  return FileRead::Parsed;
}

}  // namespace

FileRead loadDocument(const std::string& path, size_t maxBytes, ofXml& xml) {
  xml.loadFromBuffer("");
  const FileRead read = readDocument(path, maxBytes, xml);
  xml.setTo("all");
  return read;
}

void reportSave(ofFile& file, const std::string& path) {
  const ofFile::LinkFault fault = file.getLinkFault();
  if (file.close()) return;
  std::cout << "warning: " << path;
  if (fault == ofFile::DanglingLink) std::cout << " is a link that leads nowhere, it is left as it is and";
  if (fault == ofFile::LinkLoop) std::cout << " is a link that loops, it is left as it is and";
  if (fault == ofFile::NoLinkFault) std::cout << " could not be saved,";
  std::cout << " the values stay in memory" << std::endl;
}

void removeLeftoverSaves() { ofFile::removeLeftoverTemporaries("userdata"); }
