#include "ofXml.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>
#include <Poco/Exception.h>
#include <Poco/SAX/XMLReader.h>

#include <exception>

#include "ofLog.h"

using Poco::XML::Element;
using Poco::XML::Node;

namespace {

// "name" or "name[i]" split into the name and the index; false when malformed.
bool parsePath(const std::string& path, std::string& name, int& index) {
  size_t open = path.find('[');
  if (open == std::string::npos) {
    name = path;
    index = 0;
    return !name.empty();
  }
  if (open == 0 || path.back() != ']' || open + 2 > path.size() - 1) return false;
  index = 0;
  for (size_t i = open + 1; i + 1 < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9' || index > 100000000) return false;
    index = index * 10 + (path[i] - '0');
  }
  name = path.substr(0, open);
  return true;
}

bool isElement(const Node* node) { return node->nodeType() == Node::ELEMENT_NODE; }

// The index-th element child of parent named name, or null.
Element* findChild(const Element* parent, const std::string& path) {
  std::string name;
  int index = 0;
  if (parent == nullptr || !parsePath(path, name, index)) return nullptr;
  for (Node* node = parent->firstChild(); node != nullptr; node = node->nextSibling()) {
    if (isElement(node) && node->nodeName() == name && index-- == 0) {
      return static_cast<Element*>(node);
    }
  }
  return nullptr;
}

}  // namespace

struct ofXml::Impl {
  Poco::AutoPtr<Poco::XML::Document> document;  // null when empty
  Element* root = nullptr;     // owned by document
  Element* current = nullptr;  // owned by document
};

ofXml::ofXml() : impl_(std::make_unique<Impl>()) {}

ofXml::~ofXml() = default;

bool ofXml::loadFromBuffer(const std::string& text) {
  impl_ = std::make_unique<Impl>();
  if (text.empty()) return false;
  try {
    Poco::XML::DOMParser parser;
    // Names are matched as written; a prefix needs no namespace declaration.
    parser.setFeature(Poco::XML::XMLReader::FEATURE_NAMESPACES, false);
    parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
    impl_->document = parser.parseMemory(text.data(), text.size());  // takes ownership
  } catch (const Poco::Exception& e) {
    ofLogWarning("ofXml") << "cannot parse: " << e.displayText();
    impl_->document = nullptr;
  } catch (const std::exception& e) {
    ofLogWarning("ofXml") << "cannot parse: " << e.what();
    impl_->document = nullptr;
  }
  if (impl_->document.isNull()) return false;
  impl_->root = impl_->document->documentElement();
  impl_->current = impl_->root;
  return impl_->root != nullptr;
}

bool ofXml::setTo(const std::string& path) {
  // Readers ask for "all" first; on a root named all that is the root itself, so the
  // same reader works whether or not another root wraps the "all" element.
  if (path == "all" && impl_->current != nullptr && impl_->current == impl_->root &&
      impl_->root->nodeName() == "all") {
    return true;
  }
  Element* child = findChild(impl_->current, path);
  if (child == nullptr) return false;
  impl_->current = child;
  return true;
}

bool ofXml::setToParent() {
  if (impl_->current == nullptr || impl_->current == impl_->root) return false;
  impl_->current = static_cast<Element*>(impl_->current->parentNode());
  return true;
}

int ofXml::getNumChildren() const {
  if (impl_->current == nullptr) return 0;
  int count = 0;
  for (Node* node = impl_->current->firstChild(); node != nullptr; node = node->nextSibling()) {
    if (isElement(node)) ++count;
  }
  return count;
}

int ofXml::getNumChildren(const std::string& name) const {
  if (impl_->current == nullptr) return 0;
  int count = 0;
  for (Node* node = impl_->current->firstChild(); node != nullptr; node = node->nextSibling()) {
    if (isElement(node) && node->nodeName() == name) ++count;
  }
  return count;
}

std::string ofXml::getValue(const std::string& path) const {
  const Element* child = findChild(impl_->current, path);
  return child == nullptr ? std::string() : child->innerText();
}

std::string ofXml::getName() const {
  return impl_->current == nullptr ? std::string() : impl_->current->nodeName();
}
