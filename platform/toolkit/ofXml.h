#pragma once
// A read-only XML document (Poco DOM) with a current element and "name[i]" paths.
#include <memory>
#include <string>

class ofXml {
public:
  ofXml();
  ~ofXml();
  ofXml(const ofXml&) = delete;
  ofXml& operator=(const ofXml&) = delete;

  // Parses the text; the root becomes current. On failure the document is empty.
  bool loadFromBuffer(const std::string& text);

  // "name" or "name[i]": the i-th element child of that name of the current element.
  // "all" on a root named all stays on the root. Returns false, current unchanged, when
  // there is no such element.
  bool setTo(const std::string& path);
  // Back to the parent element; never above the root.
  bool setToParent();

  // Element children of the current element (all, or those of the name).
  int getNumChildren() const;
  int getNumChildren(const std::string& name) const;
  // Text inside the child element of the path ("name" or "name[i]"), whole, entities
  // decoded; "" when there is none.
  std::string getValue(const std::string& path) const;
  std::string getName() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
