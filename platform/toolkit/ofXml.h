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
  // Besides text that is not XML, a document fails when it is beyond what any file
  // this layer reads can hold (see kMaxDepth and the limits beside it): parsing and
  // every later walk of the tree then stay bounded in stack, time and memory.
  bool loadFromBuffer(const std::string& text);

  // Elements nested deeper than this.
  static constexpr int kMaxDepth = 256;
  // A single piece of markup (tag, comment, processing instruction, CDATA section,
  // entity reference) longer than this: the parser's time grows with the square of
  // the longest one.
  static constexpr size_t kMaxMarkupBytes = 64 * 1024;
  // More pieces of markup than this: each becomes a node of the tree.
  static constexpr size_t kMaxMarkups = 64 * 1024;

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
