/*
 * Creates a uniquely named folder under the system temporary directory with mkdtemp and removes it
 * recursively on destruction. Removal errors go into an error_code, so the destructor never
 * throws.
 */
#include "temp_dir.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "corvanel-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why the writable buffer from data() is passed.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void TempDir::write(const std::string& name, const std::string& text) const {
  fs::path p = file(name);
  // Missing parent folders are created first, so a name like "data/userdata/x" works in a fresh
  // folder.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
