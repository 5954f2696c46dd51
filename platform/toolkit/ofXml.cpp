#include "ofXml.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>
#include <Poco/Exception.h>
#include <Poco/SAX/XMLReader.h>

#include <cstring>
#include <exception>

#include "ofLog.h"
#include "ofUtf8.h"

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

// Just past the first `terminator` at or after p, or null when there is none within
// the longest markup allowed.
const char* endOfMarkup(const char* p, const char* end, const char* terminator) {
  const size_t length = std::strlen(terminator);
  const char* const last = end - p > static_cast<long>(ofXml::kMaxMarkupBytes) ? p + ofXml::kMaxMarkupBytes : end;
  for (const char* q = p; q + length <= last; ++q) {
    if (std::memcmp(q, terminator, length) == 0) return q + length;
  }
  return nullptr;
}

bool startsWith(const char* p, const char* end, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the document type declaration that starts at p (at "<!DOCTYPE"), or null when it
// is unterminated or longer than the longest markup; why, when it holds what could make
// the parser read anything but the text itself or grow it: an entity declaration, a
// parameter entity reference, an external subset.
const char* endOfDoctype(const char* p, const char* end, const char** why) {
  const char* const last = end - p > static_cast<long>(ofXml::kMaxMarkupBytes) ? p + ofXml::kMaxMarkupBytes : end;
  const char* q = p + 9;
  while (q < last && isSpace(*q)) ++q;
  while (q < last && !isSpace(*q) && *q != '[' && *q != '>') ++q;  // the root's name
  while (q < last && isSpace(*q)) ++q;
  if (startsWith(q, last, "SYSTEM") || startsWith(q, last, "PUBLIC")) {
    *why = "an external reference";
    return nullptr;
  }
  if (q < last && *q == '[') {
    // The internal subset, up to the "]" outside quotes, comments and instructions.
    for (++q; q < last && *q != ']';) {
      if (*q == '"' || *q == '\'') {
        const void* close = std::memchr(q + 1, *q, static_cast<size_t>(last - q - 1));
        q = close == nullptr ? last : static_cast<const char*>(close) + 1;
      } else if (startsWith(q, last, "<!--")) {
        q = endOfMarkup(q + 4, last, "-->");
        if (q == nullptr) return nullptr;
      } else if (startsWith(q, last, "<?")) {
        q = endOfMarkup(q + 2, last, "?>");
        if (q == nullptr) return nullptr;
      } else if (startsWith(q, last, "<!ENTITY")) {
        *why = "an entity declaration";
        return nullptr;
      } else if (*q == '%') {
        *why = "an entity reference";
        return nullptr;
      } else {
        ++q;
      }
    }
  }
  // Anything else before the end is not well-formed, and the parser refuses it.
  const void* close = q < last ? std::memchr(q, '>', static_cast<size_t>(last - q)) : nullptr;
  return close == nullptr ? nullptr : static_cast<const char*>(close) + 1;
}

// Why the text lies beyond the limits of ofXml (null when it does not), found in one
// pass before the parser sees it. This follows XML's lexical structure only as far as
// it needs to: wherever it would read the text otherwise than the parser does, the
// text is not well-formed there, and the parser fails at or before that point, so
// the depth found here is never lower than the parser's.
// Also refused: what in a document type declaration could expand a small file into
// gigabytes or have the parser read other files (see endOfDoctype), and NUL bytes,
// which only encodings other than UTF-8 and ISO-8859-1 hold, in which the bytes looked
// for here would not be '<' and '>' (UTF-16 text is looked at in its UTF-8 form).
const char* beyondLimits(const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (std::memchr(p, '\0', text.size()) != nullptr) return "a NUL byte";
  int depth = 0;
  size_t markups = 0;
  while (p < end) {
    if (*p != '<' && *p != '&') {
      ++p;
      continue;
    }
    const char* next;
    if (*p == '&') {
      next = endOfMarkup(p, end, ";");
    } else {
      if (++markups > ofXml::kMaxMarkups) return "too many elements";
      if (startsWith(p, end, "<!--")) {
        next = endOfMarkup(p + 4, end, "-->");
      } else if (startsWith(p, end, "<![CDATA[")) {
        next = endOfMarkup(p + 9, end, "]]>");
      } else if (startsWith(p, end, "<?")) {
        next = endOfMarkup(p + 2, end, "?>");
      } else if (startsWith(p, end, "<!DOCTYPE")) {
        const char* why = nullptr;
        next = endOfDoctype(p, end, &why);
        if (why != nullptr) return why;
      } else if (startsWith(p, end, "<!")) {
        return "a declaration outside the document type declaration";
      } else {
        // A tag ends at the first '>' outside quotes; attribute values may hold '>'.
        next = nullptr;
        char quote = 0;
        const char* const last = end - p > static_cast<long>(ofXml::kMaxMarkupBytes) ? p + ofXml::kMaxMarkupBytes : end;
        for (const char* q = p + 1; q < last; ++q) {
          if (quote != 0) {
            if (*q == quote) quote = 0;
          } else if (*q == '"' || *q == '\'') {
            quote = *q;
          } else if (*q == '>') {
            next = q + 1;
            break;
          }
        }
        if (next != nullptr) {
          if (p[1] == '/') {
            if (--depth < 0) return "an end tag without its start";
          } else if (next[-2] != '/' && ++depth > ofXml::kMaxDepth) {
            return "elements nested too deeply";
          }
        }
      }
    }
    if (next == nullptr || next - p > static_cast<long>(ofXml::kMaxMarkupBytes)) return "markup too long or unterminated";
    p = next;
  }
  return nullptr;
}

// The text of every text and CDATA node below `element`, in document order: what
// Poco's innerText gives, without its recursion.
std::string textInside(const Element* element) {
  std::string text;
  const Node* node = element->firstChild();
  while (node != nullptr) {
    const unsigned short type = node->nodeType();
    if (type == Node::TEXT_NODE || type == Node::CDATA_SECTION_NODE) text += node->nodeValue();
    if (node->firstChild() != nullptr) {
      node = node->firstChild();
      continue;
    }
    while (node != element && node->nextSibling() == nullptr) node = node->parentNode();
    node = node == element ? nullptr : node->nextSibling();
  }
  return text;
}

// UTF-16 text after its byte-order mark, as UTF-8 (without the mark); false when it
// is not UTF-16: an odd number of bytes, or a surrogate out of its pair.
bool utf16ToUtf8(const std::string& text, bool bigEndian, std::string& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  out.reserve(text.size() / 2 * 3);
  const auto unit = [&](size_t at) {
    const auto a = static_cast<unsigned char>(text[at]), b = static_cast<unsigned char>(text[at + 1]);
    return static_cast<uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (size_t at = 2; at < text.size(); at += 2) {
    uint32_t c = unit(at);
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (at + 2 >= text.size()) return false;
      const uint32_t low = unit(at + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    ofUTF8Append(out, c);
  }
  return true;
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
  // The parser reads UTF-16 after its byte-order mark itself; the limits are looked for
  // in the same text as UTF-8.
  const bool littleEndian = startsWith(text.data(), text.data() + text.size(), "\xFF\xFE");
  const bool bigEndian = startsWith(text.data(), text.data() + text.size(), "\xFE\xFF");
  std::string utf8;
  if ((littleEndian || bigEndian) && !utf16ToUtf8(text, bigEndian, utf8)) {
    ofLogWarning("ofXml") << "cannot parse: text that is not UTF-16";
    return false;
  }
  if (const char* reason = beyondLimits(littleEndian || bigEndian ? utf8 : text)) {
    ofLogWarning("ofXml") << "cannot parse: " << reason;
    return false;
  }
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
  return child == nullptr ? std::string() : textInside(child);
}

std::string ofXml::getName() const {
  return impl_->current == nullptr ? std::string() : impl_->current->nodeName();
}
