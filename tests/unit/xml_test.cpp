// ofXml: reading documents through a current element and "name[i]" paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofLog.h"
#include "ofUtils.h"
#include "ofXml.h"
#include "test_data.h"

namespace {

// The log is silenced for each test so the many parse failures below print nothing, and the
// earlier level is restored afterwards.
class XmlTest : public ::testing::Test {
protected:
  void SetUp() override {
    oldLevel_ = ofGetLogLevel();
    ofSetLogLevel(OF_LOG_SILENT);
  }
  void TearDown() override { ofSetLogLevel(oldLevel_); }
  ofLogLevel oldLevel_ = OF_LOG_NOTICE;
};

// The comment, the track nested inside group and the interleaved effect elements make counting
// harder. Only direct element children of the root with exactly the given name count.
const char* const kMapping =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<all>\n"
    "<effect>50</effect>\n"
    "<track>1</track>\n"
    "<!-- <track>comment</track> -->\n"
    "<effect>51</effect>\n"
    "<group><track>nested</track></group>\n"
    "<track>2</track>\n"
    "<track>3</track>\n"
    "</all>\n";

// loadFromBuffer leaves the current element at the root, all. "name[i]" picks the i-th direct
// child with that name, and a bare name means index 0. A malformed index (negative, signed,
// non-digit, empty, unclosed or trailed by characters) or an empty name yields "" and never falls
// back to another element.
TEST_F(XmlTest, IndexedPathsPickTheIthElementOfThatName) {
  ofXml xml;
  ASSERT_TRUE(xml.loadFromBuffer(kMapping));
  EXPECT_EQ(xml.getName(), "all");
  struct Case { const char* path; const char* value; };
  const Case cases[] = {
      {"track[0]", "1"}, {"track[1]", "2"}, {"track[2]", "3"}, {"track", "1"},
      {"effect[0]", "50"}, {"effect[1]", "51"},
      {"track[3]", ""},      // past the last one
      {"preset[0]", ""},     // no such element
      {"Track[0]", ""},      // names are case-sensitive
      {"trac[0]", ""}, {"track[-1]", ""}, {"track[x]", ""}, {"track[]", ""},
      {"track[1x]", ""}, {"track[+1]", ""}, {"track[0", ""}, {"[0]", ""}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(xml.getValue(c.path), c.value) << c.path;

  // The six are three track, two effect and one group element.
  EXPECT_EQ(xml.getNumChildren(), 6);  // elements only: no text, no comment
  EXPECT_EQ(xml.getNumChildren("track"), 3);
  EXPECT_EQ(xml.getNumChildren("effect"), 2);
  EXPECT_EQ(xml.getNumChildren("preset"), 0);
  EXPECT_EQ(xml.getNumChildren("trac"), 0);
}

// Twelve tracks are interleaved with other elements. Two-digit indices such as "track[10]" must
// therefore be read in full, and only track elements may be counted.
TEST_F(XmlTest, IndexesBuiltWithToStringReachEveryElement) {
  std::string text = "<all>";
  for (int i = 0; i < 12; ++i) text += "<track>t" + ofToString(i) + "</track><other/>";
  text += "</all>";
  ofXml xml;
  ASSERT_TRUE(xml.loadFromBuffer(text));
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(xml.getValue("track[" + ofToString(i) + "]"), "t" + ofToString(i));
  }
}

// getValue returns the text as written with its whitespace kept. Entity and character references
// are decoded once, comments are dropped and CDATA is taken literally; "&amp;amp;" shows the
// decoding is not repeated.
TEST_F(XmlTest, ValuesAreTheWholeTextWithEntitiesDecoded) {
  struct Case { const char* content; const char* value; };
  const Case cases[] = {
      {"  two  words \n\tand a line \n", "  two  words \n\tand a line \n"},
      {"a &amp; b &lt;c&gt; &quot;&apos;", "a & b <c> \"'"},
      {"&amp;amp;", "&amp;"},
      {"../../../data/x &amp; y.mp4", "../../../data/x & y.mp4"},
      {"&#65;&#x42;", "AB"},
      {"a<!-- hidden -->b", "ab"},
      {"<![CDATA[<raw> & ]]>", "<raw> & "},
      {"", ""},
  };
  for (const Case& c : cases) {
    ofXml xml;
    ASSERT_TRUE(xml.loadFromBuffer(std::string("<all><name>") + c.content + "</name></all>"))
        << c.content;
    EXPECT_EQ(xml.getValue("name[0]"), c.value) << c.content;
  }
  // A self-closing element reads as empty, like an element with empty content.
  ofXml empty;
  ASSERT_TRUE(empty.loadFromBuffer("<all><name/></all>"));
  EXPECT_EQ(empty.getValue("name[0]"), "");
}

// In the first case the root is already all, and the current element stays there even though a
// nested all exists, so fps reads 1. In the second, setTo moves down to the all child and reads 2.
// When there is no all, setTo returns false and the position stays on the root, whose own fps
// child is read.
TEST_F(XmlTest, SetToAllFindsTheAllElement) {
  struct Case { const char* text; bool found; const char* name; const char* fps; };
  const Case cases[] = {
      {"<all><fps>1</fps><all><fps>9</fps></all></all>", true, "all", "1"},
      {"<root><fps>9</fps><all><fps>2</fps></all></root>", true, "all", "2"},
      {"<root><fps>3</fps></root>", false, "root", "3"},
      {"<settings><fps>4</fps><fps>5</fps></settings>", false, "settings", "4"},
  };
  for (const Case& c : cases) {
    ofXml xml;
    ASSERT_TRUE(xml.loadFromBuffer(c.text));
    EXPECT_EQ(xml.setTo("all"), c.found) << c.text;
    EXPECT_EQ(xml.getName(), c.name) << c.text;
    EXPECT_EQ(xml.getValue("fps[0]"), c.fps) << c.text;
  }
}

// setTo moves down, setToParent moves back up, and the root has no parent. The playlists reader
// below depends on this.
TEST_F(XmlTest, FailedSetToKeepsThePositionAndParentStopsAtTheRoot) {
  ofXml xml;
  ASSERT_TRUE(xml.loadFromBuffer(
      "<all><playlist><name>A</name><track>a0</track><track>a1</track></playlist>"
      "<other/><playlist><track>b0</track><name>B</name></playlist></all>"));
  ASSERT_TRUE(xml.setTo("all"));
  EXPECT_FALSE(xml.setToParent());
  EXPECT_EQ(xml.getName(), "all");

  // The playlists reader: one pass per element child of the root.
  std::vector<std::string> read;
  // getNumChildren() counts all three children, other included. Index 2 therefore asks for a third
  // playlist that does not exist; it is recorded as "missing" and the position stays at all.
  for (int i = 0; i < xml.getNumChildren(); ++i) {
    if (!xml.setTo("playlist[" + ofToString(i) + "]")) {
      read.push_back("missing");
      continue;
    }
    std::string entry = xml.getValue("name[0]") + ":";
    for (int j = 0; j < xml.getNumChildren("track"); ++j) {
      entry += xml.getValue("track[" + ofToString(j) + "]") + ",";
    }
    read.push_back(entry);
    // Without this step, the next "playlist[i]" would be looked up inside the current playlist
    // rather than inside all.
    EXPECT_TRUE(xml.setToParent());
  }
  EXPECT_EQ(read, (std::vector<std::string>{"A:a0,a1,", "B:b0,", "missing"}));
  EXPECT_EQ(xml.getName(), "all");
  EXPECT_EQ(xml.getNumChildren(), 3);

  ASSERT_TRUE(xml.setTo("playlist[1]"));
  // The failed setTo leaves the current element where it was, so the reads below still see
  // playlist[1].
  EXPECT_FALSE(xml.setTo("name[1]"));
  EXPECT_EQ(xml.getName(), "playlist");
  EXPECT_EQ(xml.getValue("name"), "B");
  ASSERT_TRUE(xml.setTo("name"));
  // name holds only text, so it has no element children.
  EXPECT_EQ(xml.getNumChildren(), 0);
  EXPECT_TRUE(xml.setToParent());
  EXPECT_TRUE(xml.setToParent());
  EXPECT_FALSE(xml.setToParent());
  EXPECT_EQ(xml.getName(), "all");
}

// Each case first loads a good document and then a bad one. The failed load must discard the
// earlier tree entirely, so every read afterwards returns the empty default and never data from
// the first document.
TEST_F(XmlTest, TextThatDoesNotParseGivesAnEmptyDocument) {
  const std::string cases[] = {
      "",
      "not xml at all",
      "<all><fps>1</fps>",
      "<all><fps>1</fps></alll>",
      "<all><fps>1 & 2</fps></all>",
      "<all><fps>\xFF</fps></all>",                     // not UTF-8
      "<all><fps>1</fps></all><all><fps>2</fps></all>",  // two roots
      std::string("<all><fps>1") + '\0' + "</fps></all>",
  };
  for (const std::string& text : cases) {
    ofXml xml;
    ASSERT_TRUE(xml.loadFromBuffer("<all><fps>7</fps><x><fps>8</fps></x></all>"));
    EXPECT_FALSE(xml.loadFromBuffer(text)) << text;
    EXPECT_EQ(xml.getName(), "") << text;
    EXPECT_FALSE(xml.setTo("all")) << text;
    EXPECT_FALSE(xml.setTo("x")) << text;
    EXPECT_FALSE(xml.setToParent()) << text;
    EXPECT_EQ(xml.getNumChildren(), 0) << text;
    EXPECT_EQ(xml.getNumChildren("fps"), 0) << text;
    EXPECT_EQ(xml.getValue("fps[0]"), "") << text;
  }
}

// Wraps inside in depth levels of <e>, which builds documents at or past the depth limit.
std::string nested(int depth, const std::string& inside) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  text += inside;
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Beyond the limits a document does not parse; at them it does, and its text reads
// without recursion however it nests.
TEST_F(XmlTest, DocumentsBeyondTheLimitsDoNotParse) {
  // longest is the byte limit for one piece of markup. The comment cases sit exactly on it: "<!--"
  // and "-->" add 7 bytes, so longest - 7 characters make a comment of exactly longest bytes, and
  // longest - 6 makes one byte too many.
  const size_t longest = ofXml::kMaxMarkupBytes;
  struct Case {
    const char* what;
    std::string text;
    bool parses;
  };
  // ofXml::kMaxDepth open levels parse and one more does not. Empty elements add no depth, and
  // long text or many entities do not count as markup. In the quoted cases, 255 levels plus all
  // make kMaxDepth and parse. 256 plus all fail, so a '/' inside quotes does not make a tag
  // self-closing. kMaxMarkups - 2 empty elements plus the opening and closing all tags reach the
  // tag limit exactly.
  const Case cases[] = {
      {"256 levels", nested(ofXml::kMaxDepth, "deep"), true},
      {"257 levels", nested(ofXml::kMaxDepth + 1, "deep"), false},
      {"90,000 levels", nested(90000, "deep"), false},
      {"unclosed levels", repeated("<e>", 100000), false},
      {"empty elements do not nest", "<all>" + repeated("<e/>", 1000) + nested(255, "") + "</all>", true},
      {"'>' inside a quoted value", "<all>" + repeated("<e a='>'>", 255) + repeated("</e>", 255) + "</all>", true},
      {"a tag ending in '/' inside quotes", "<all>" + repeated("<e a=\"/\">", 256) + repeated("</e>", 256) + "</all>",
       false},
      {"comment at the limit", "<all><!--" + std::string(longest - 7, 'c') + "--></all>", true},
      {"comment past it", "<all><!--" + std::string(longest - 6, 'c') + "--></all>", false},
      {"unterminated comment", "<all><!--" + std::string(100, 'c'), false},
      {"long attribute", "<all><e a=\"" + std::string(longest, 'v') + "\"/></all>", false},
      {"long processing instruction", "<all><?pi " + std::string(longest, 'p') + "?></all>", false},
      {"long CDATA", "<all><![CDATA[" + std::string(longest, 'd') + "]]></all>", false},
      {"long entity name", "<all>&" + std::string(longest, 'n') + ";</all>", false},
      {"long text is no markup", "<all>" + std::string(4 * longest, 't') + "</all>", true},
      {"many entities", "<all>" + repeated("&amp;", 2 * ofXml::kMaxMarkups) + "</all>", true},
      {"as many tags as allowed", "<all>" + repeated("<e/>", ofXml::kMaxMarkups - 2) + "</all>", true},
      {"one tag more", "<all>" + repeated("<e/>", ofXml::kMaxMarkups - 1) + "</all>", false},
      {"document type", "<!DOCTYPE all [<!ENTITY a \"x\">]><all>&a;</all>", false},
      {"UTF-16", std::string("<\0a\0l\0l\0/\0>\0", 12), false},
  };
  for (const Case& c : cases) {
    ofXml xml;
    EXPECT_EQ(xml.loadFromBuffer(c.text), c.parses) << c.what;
  }

  ofXml xml;
  // kMaxDepth - 2 levels, plus all, plus x inside the innermost one reach the depth limit. The
  // value of e[0] joins the text of all its descendants in order: x's text is included, the
  // comment dropped and the CDATA kept, giving "abcd".
  ASSERT_TRUE(xml.loadFromBuffer("<all>" + nested(ofXml::kMaxDepth - 2, "a<x>b</x>c<!--no--><![CDATA[d]]>") + "</all>"));
  EXPECT_EQ(xml.getValue("e[0]"), "abcd");
}

// Text comes back as UTF-8 whatever the declared encoding.
TEST_F(XmlTest, DeclaredEncodingsAndByteOrderMark) {
  struct Case { std::string text; const char* name; };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<all>\n<name>caf\xE9</name>\n</all>\n",
       "caf\xC3\xA9"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><all><name>\xFF</name></all>", "\xC3\xBF"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n\t<name>caf\xC3\xA9</name>\n</all>\n",
       "caf\xC3\xA9"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all><name>bom</name></all>\n",
       "bom"},
      {"\xEF\xBB\xBF<all><name>bom, no declaration</name></all>", "bom, no declaration"},
      {"<all><name>no declaration</name></all>", "no declaration"},
  };
  for (const Case& c : cases) {
    ofXml xml;
    ASSERT_TRUE(xml.loadFromBuffer(c.text)) << c.text;
    // The result is not checked because every root here is already all.
    xml.setTo("all");
    EXPECT_EQ(xml.getValue("name[0]"), c.name) << c.text;
  }
}

// A document type declaration that names the root, as editors add, and UTF-16 after its
// byte-order mark are read; what could make the parser read more than the text, or grow
// it, is still refused.
TEST_F(XmlTest, DocumentTypesAndUtf16AreReadAndEntitiesAndExternalReferencesRefused) {
  // Every case that parses must read back exactly this UTF-8 string, the body's text with its
  // three references decoded. The UTF-16 cases therefore also check that a character beyond the
  // BMP survives as a surrogate pair converted back.
  const std::string name = "caf\xC3\xA9 \xF0\x9F\x8E\xB5 <&>";  // one character beyond the BMP
  const std::string body = "<all><name>caf\xC3\xA9 \xF0\x9F\x8E\xB5 &lt;&amp;&gt;</name></all>";
  const std::string utf16Declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body;
  struct Case {
    const char* what;
    std::string text;
    bool parses;
  } cases[] = {
      {"document type", "<!DOCTYPE all>" + body, true},
      {"document type after the declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE all>\n" + body, true},
      {"document type with an internal subset", "<!DOCTYPE all [<!ELEMENT all ANY><!-- ] > -->]>" + body, true},
      {"UTF-16 LE", utf16WithByteOrderMark(body, false), true},
      {"UTF-16 BE", utf16WithByteOrderMark(body, true), true},
      {"UTF-16 LE declared", utf16WithByteOrderMark(utf16Declared, false), true},
      {"UTF-16 BE with a document type", utf16WithByteOrderMark("<!DOCTYPE all>" + body, true), true},
      {"entity declaration", "<!DOCTYPE all [<!ENTITY a \"x\">]><all><name>&a;</name></all>", false},
      {"entity declared, not used", "<!DOCTYPE all [<!ENTITY a \"x\">]>" + body, false},
      {"entity declaration in UTF-16", utf16WithByteOrderMark("<!DOCTYPE all [<!ENTITY a \"x\">]>" + body, false),
       false},
      {"parameter entity", "<!DOCTYPE all [<!ENTITY % p \"\">%p;]>" + body, false},
      {"external subset", "<!DOCTYPE all SYSTEM \"all.dtd\">" + body, false},
      {"public external subset", "<!DOCTYPE all PUBLIC \"-//x//y\" \"all.dtd\">" + body, false},
      {"undeclared entity", "<!DOCTYPE all><all><name>&a;</name></all>", false},
      {"declaration outside a document type", "<!ENTITY a \"x\">" + body, false},
      {"unterminated document type", "<!DOCTYPE all [" + std::string(100, ' '), false},
      {"UTF-16 of an odd length", utf16WithByteOrderMark(body, false) + "x", false},
      {"UTF-16 with a lone surrogate", utf16WithByteOrderMark(body, true) + std::string("\xD8\x00", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ofXml xml;
    ASSERT_EQ(xml.loadFromBuffer(c.text), c.parses);
    // Refused documents have nothing to read, so only the ones that parse are checked.
    if (!c.parses) continue;
    EXPECT_EQ(xml.getName(), "all");
    EXPECT_EQ(xml.getValue("name[0]"), name);
  }
}

}  // namespace
