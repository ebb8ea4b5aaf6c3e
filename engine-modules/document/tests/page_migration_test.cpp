// Pages stored in older page formats are upgraded when they bind.
#include <cstring>
#include <string>

#include "doc_engine.h"
#include "package/document.h"
#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ink.h"
#include "page/page.h"

namespace doctest {
namespace {

#define PAGE_OPEN(v) "<page xmlns=\"" QE_PAGE_NAMESPACE "\" version=\"" v "\">"

class PageMigrationTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    ASSERT_NE(docs, nullptr);
    ASSERT_NE(pages, nullptr);
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  void release(_qeReference*& reference) {
    std::erase(owned, reference);
    qeReleaseObject(engine, reference);
    reference = nullptr;
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  _qeReference* open() {
    const std::string path = (root / "m.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    return keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
  }
  // A document whose one page holds `tree` as stored; answers it opened again, its page not yet loaded.
  // The page ink holds `strokes` strokes of ten points; `tags` names tags made over stroke k (LAYOUT_STROKES).
  _qeReference* documentWithPage(const std::string& tree, int strokes = 0, std::vector<int64_t>* tags = nullptr,
                                 bool glyph = false) {
    // A new notebook each time (the caller has released the one before).
    fs::remove_all(root / "t");
    fs::remove(root / "m.mirra");
    _qeReference* d = open();
    if (!d) return nullptr;
    int32_t policy = 0;
    EXPECT_TRUE(qeSetProperty(engine, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &policy, sizeof policy));
    _qeReference* page = keep(docs->addPage(engine, d));
    if (strokes) addStrokes(page, strokes, tags);
    if (glyph) addGlyph(page);
    char id[16] = {};
    _qeString out{id, sizeof id};
    EXPECT_TRUE(pages->getId(engine, page, nullptr, &out));
    release(page);
    EXPECT_TRUE(docs->saveToTemp2(engine, d)) << message();
    spit(root / "t" / "m.mirra-files" / "pages" / id / "page.xml", tree);
    release(d);
    return open();
  }
  void addGlyph(_qeReference* page) {
    void* object = qeServices(context)->references->resolveReference(context, page);
    void* ink = doc::page::methodsOf(object)->getInk(context, object);
    _qeReference* inkRef = keep(qeServices(context)->references->newReference(context, ink, 0));
    const QeGlyphAlternate alternate{" ", 1, 1.0f};
    QeGlyphStoredParameters block{};
    block.alternateCount = 1;
    block.alternates = &alternate;
    block.parallelogram = {0, 0, 8, 0, 0, 10};
    _qeReference* glyph = keep(qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block));
    ASSERT_NE(glyph, nullptr);
    ASSERT_TRUE(static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv))->addStroke(engine, inkRef, glyph));
  }
  void addStrokes(_qeReference* page, int strokes, std::vector<int64_t>* tags) {
    void* object = qeServices(context)->references->resolveReference(context, page);
    void* ink = doc::page::methodsOf(object)->getInk(context, object);
    _qeReference* inkRef = keep(qeServices(context)->references->newReference(context, ink, 0));
    const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    const auto* formats =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* channel : {"X", "Y"}) {
      const _qeString name{channel, 1};
      formats->addChannel(engine, formatBuilder, nullptr, &name);
    }
    _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
    for (int k = 0; k < strokes; ++k) {
      const QeInkStrokeBuilderParameters block{format};
      _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block));
      for (int j = 0; j < 10; ++j) builders->addSampleXY(engine, builder, 10.0f * k + j, 5.0f * j);
      _qeReference* stroke = keep(builders->createStroke(engine, builder));
      ASSERT_TRUE(inks->addStroke(engine, inkRef, stroke));
      if (!tags) continue;
      const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, static_cast<uint32_t>(k)},
                                {QE_INK_END_INCLUSIVE, 0, 9, static_cast<uint32_t>(k)}};
      const QeInkSegmentParameters segmentBlock = {ink, &whole, 1, 0};
      _qeReference* segment = keep(qeCreateObjectEx(engine, QE_InkSegment, &segmentBlock, sizeof segmentBlock));
      const _qeString name{"TEXT", 4};
      tags->push_back(inks->addTag(engine, inkRef, nullptr, &name, segment, nullptr));
    }
  }
  // Whether the loaded page's ink holds the tag.
  bool inkHasTag(_qeReference* d, int64_t tag) {
    _qeReference* page = keep(docs->getPageAt(engine, d, 0));
    void* object = qeServices(context)->references->resolveReference(context, page);
    void* ink = doc::page::methodsOf(object)->getInk(context, object);
    _qeReference* inkRef = keep(qeServices(context)->references->newReference(context, ink, 0));
    const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    _qeReference* segment = inks->getTagSegment(engine, inkRef, tag);
    if (segment) qeReleaseObject(engine, segment);
    return segment != nullptr;
  }
  // The page tree as XML once the page is loaded, or "" when it does not load.
  std::string loadedTree(_qeReference* d) {
    _qeReference* page = keep(docs->getPageAt(engine, d, 0));
    _qeReference* content = page ? keep(pages->getContent2(engine, page)) : nullptr;
    if (!content) return {};
    QeDomNode* node = qeServices(context)->dom->nodeOfObject(
        context, qeServices(context)->references->resolveReference(context, content));
    char* xml = qeServices(context)->dom->writeXml(context, qeServices(context)->dom->ownerTree(context, node), nullptr,
                                                   nullptr);
    std::string result = xml ? xml : "";
    qeServices(context)->memory->freeMemory(context, xml);
    const auto at = result.find("<page");
    return at == std::string::npos ? result : result.substr(at);
  }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  std::vector<_qeReference*> owned;
};

TEST_F(PageMigrationTest, EquationFieldsBecomeMathFields) {
  _qeReference* d = documentWithPage(
      PAGE_OPEN("1") "<content><equationField id=\"f\" a=\"1\"><equationResult><equationRuleNode n=\"2\"/>x"
                     "</equationResult></equationField><textField><equationResult/></textField></content>"
                     "<layout/></page>");
  ASSERT_NE(d, nullptr) << message();
  // Only what lies below an equation field of "content" is renamed; attributes, text and order stay.
  EXPECT_EQ(loadedTree(d),
            PAGE_OPEN("5") "<content><mathField id=\"f\" a=\"1\"><mathResult><mathRuleNode n=\"2\"/>x"
                           "</mathResult></mathField><textField><equationResult/></textField></content>"
                           "<layout/></page>")
      << message();
  // The upgrade is not an edit the user can undo.
  _qeReference* page = keep(docs->getPageAt(engine, d, 0));
  const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
  const auto* histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
  _qeReference* history = versionable->getHistoryManager(engine, page);
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(histories->canUndo(engine, history), 0);
}

TEST_F(PageMigrationTest, TextStructuresTakeTheCurrentForm) {
  _qeReference* d = documentWithPage(
      PAGE_OPEN("4") "<content><textField><textResult/></textField>"
                     "<textField><textResult/><textStructure><textItem/><listItem t=\"1\"/><other/>"
                     "<divItem/></textStructure></textField><textField/></content><layout/></page>");
  ASSERT_NE(d, nullptr) << message();
  EXPECT_EQ(loadedTree(d),
            PAGE_OPEN("5") "<content><textField><textResult/><textStructure migrate=\"1\"/></textField>"
                           "<textField><textResult/><textStructure><item type=\"1\"/><item t=\"1\" type=\"2\"/>"
                           "<other/><item type=\"3\"/></textStructure></textField><textField/></content>"
                           "<layout/></page>")
      << message();
}

TEST_F(PageMigrationTest, LayoutObjectsOfOlderPagesAreRecorded) {
  _qeReference* d = documentWithPage(
      PAGE_OPEN("3") "<content/><layout><layers><layer><group><object url=\"objects/a.png\"/></group></layer>"
                     "<layer><object url=\"objects/b.png\"/></layer></layers></layout></page>");
  ASSERT_NE(d, nullptr) << message();
  for (const char* url : {"objects/a.png", "objects/b.png"}) {
    const _qeString u{url, static_cast<int32_t>(std::strlen(url))};
    QeBlob blob{const_cast<char*>("abc"), 3};
    ASSERT_TRUE(docs->addObjectFromMemory(engine, d, nullptr, &u, &blob)) << message();
  }
  ASSERT_NE(loadedTree(d), "") << message();
  auto* document = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
  const auto* methods = static_cast<const doc::document::DocumentMethods*>(
      static_cast<const QeObjectHeader*>(static_cast<void*>(document))->methods);
  for (const char* url : {"objects/a.png", "objects/b.png"}) {
    int32_t count = -1;
    ASSERT_TRUE(methods->getObjectLayoutReferenceCount(context, document, url, -1, &count)) << message();
    EXPECT_EQ(count, 1) << url;
  }
}

TEST_F(PageMigrationTest, PagesThatCannotBeUpgradedDoNotLoad) {
  struct Case {
    const char* tree;
    int32_t error;
  };
  const Case cases[] = {
      {PAGE_OPEN("0") "<content/><layout/></page>", 0x01020000},
      {PAGE_OPEN("6") "<content/><layout/></page>", 0x01020000},
      // Without "content" nothing can be upgraded; no error of the binding's own.
      {PAGE_OPEN("2") "<layout/></page>", 0},
  };
  for (const Case& c : cases) {
    _qeReference* d = documentWithPage(c.tree);
    ASSERT_NE(d, nullptr) << message();
    EXPECT_EQ(loadedTree(d), "") << c.tree;
    if (c.error) {
      EXPECT_EQ(qeGetError(engine), c.error) << c.tree;
    }
    release(d);
  }
}

TEST_F(PageMigrationTest, WordSegmentsTakeTheOriginsOfTheirCharacters) {
  const std::string result =
      "<textField id=\"f\"><textResult>"
      "<charSegmentList><charSegment range=\"[0:0,0:2]\" origin=\"[5:0,5:3]\"/><charSegment range=\"[0:3,0:5]\"/>"
      "<charSegment range=\"[1:0,1:1]\"/></charSegmentList>"
      "<wordSegmentList>"
      "<wordSegment range=\"[0:0,0:5]\"><wordCandidate><char ref=\"[0:0,0:2]\"/><char ref=\"[0:3,0:5]\"/></wordCandidate></wordSegment>"
      "<wordSegment range=\"[1:0,1:1]\"><wordCandidate><char ref=\"[1:0,1:1]\"/></wordCandidate></wordSegment>"
      "</wordSegmentList></textResult></textField>";
  _qeReference* d = documentWithPage(PAGE_OPEN("2") "<content>" + result + "</content><layout/></page>");
  const std::string tree = loadedTree(d);
  ASSERT_NE(tree, "") << message();
  // The union of the one origin and the other character's range.
  EXPECT_NE(tree.find("<wordSegment range=\"[0:0,0:5]\" origin=\"[0:3,0:5]U[5:0,5:3]\">"), std::string::npos) << tree;
  // None of its characters has an origin: none is made.
  EXPECT_NE(tree.find("<wordSegment range=\"[1:0,1:1]\">"), std::string::npos) << tree;
  release(d);
  // A character that refers to no character segment makes the page unusable.
  std::string broken = result;
  broken.replace(broken.find("<char ref=\"[1:0,1:1]\"/>"), 23, "<char ref=\"[7:0,7:1]\"/>");
  d = documentWithPage(PAGE_OPEN("2") "<content>" + broken + "</content><layout/></page>");
  EXPECT_EQ(loadedTree(d), "");
}

TEST_F(PageMigrationTest, MusicRangesMarkTheEndsOfStrokes) {
  _qeReference* d = documentWithPage(
      PAGE_OPEN("2") "<content><musicField id=\"m\"><musicResult><note range=\"[0:0,0:9]\" ref=\"[0:2,0:4]\"/>"
                     "</musicResult></musicField></content><layout/></page>",
      1);
  std::string tree = loadedTree(d);
  release(d);
  EXPECT_NE(tree.find("range=\"[0:0,0:9$]\" ref=\"[0:2,0:4]\""), std::string::npos) << tree;
  // A page that already carries the marks is left as it is, every later field too.
  d = documentWithPage(PAGE_OPEN("2") "<content><musicField id=\"a\"><note range=\"[0:0,0:9$]\"/></musicField>"
                                      "<musicField id=\"b\"><note range=\"[0:0,0:9]\"/></musicField></content><layout/></page>",
                       1);
  tree = loadedTree(d);
  EXPECT_NE(tree.find("<note range=\"[0:0,0:9]\"/>"), std::string::npos) << tree;
  EXPECT_NE(tree.find("version=\"5\""), std::string::npos) << tree;
}

TEST_F(PageMigrationTest, WhiteSpaceSegmentsBecomePositions) {
  const std::string page =
      PAGE_OPEN("3") "<content><textField id=\"f\"><textResult>"
      "<charSegmentList><charSegment range=\"[0:0,0:3]\"><charCandidate>a</charCandidate></charSegment>"
      "<charSegment range=\"[1:2,1:5]\"><charCandidate> </charCandidate></charSegment></charSegmentList>"
      "<wordSegmentList><wordSegment range=\"[1:2,1:5]\"><wordCandidate><char ref=\"[1:2,1:5]\"/></wordCandidate>"
      "</wordSegment></wordSegmentList>"
      "<text><textCandidate><span ref=\"[1:2,1:5]\"/></textCandidate></text>"
      "</textResult></textField></content><layout/></page>";
  _qeReference* d = documentWithPage(page, 2);
  const std::string tree = loadedTree(d);
  ASSERT_NE(tree, "") << message();
  EXPECT_EQ(tree.find("[1:2,1:5]"), std::string::npos) << tree;
  EXPECT_NE(tree.find("<charSegment range=\"[0:0,0:3]\">"), std::string::npos) << "not white space: " << tree;
  // The space's range, its word segment and every reference now name two empty positions.
  const size_t at = tree.find("<charCandidate> </charCandidate>");
  ASSERT_NE(at, std::string::npos);
  const size_t start = tree.rfind("range=\"", at) + 7;
  const std::string positions = tree.substr(start, tree.find('"', start) - start);
  EXPECT_NE(positions, "[1:2,1:5]");
  EXPECT_NE(positions.find("1:2"), std::string::npos) << positions;
  EXPECT_NE(positions.find("1:5"), std::string::npos) << positions;
  EXPECT_NE(tree.find("<wordSegment range=\"" + positions + "\">"), std::string::npos) << tree;
  EXPECT_NE(tree.find("<char ref=\"" + positions + "\"/>"), std::string::npos) << tree;
  EXPECT_NE(tree.find("<span ref=\"" + positions + "\"/>"), std::string::npos) << tree;
}

TEST_F(PageMigrationTest, WhiteSpaceOverATypedItemMovesItsOrigin) {
  // Raw stroke 0 is a glyph: the space's range names it whole, so its origin is converted instead.
  const std::string page =
      PAGE_OPEN("3") "<content><textField id=\"f\"><textResult>"
      "<charSegmentList><charSegment range=\"[0:0,0:3]\" origin=\"[5:2,5:6]\"><charCandidate> </charCandidate>"
      "</charSegment></charSegmentList>"
      "<wordSegmentList><wordSegment range=\"[0:0,0:3]\" origin=\"[5:2,5:6]\"><wordCandidate>"
      "<char ref=\"[0:0,0:3]\"/></wordCandidate></wordSegment></wordSegmentList>"
      "<text><textCandidate><span ref=\"[0:0,0:3]\"/></textCandidate></text>"
      "</textResult></textField></content><layout/></page>";
  _qeReference* d = documentWithPage(page, 0, nullptr, true);
  const std::string tree = loadedTree(d);
  ASSERT_NE(tree, "") << message();
  EXPECT_EQ(tree.find("[5:2,5:6]"), std::string::npos) << tree;
  EXPECT_NE(tree.find("<charSegment range=\"[0:0,0:3]\""), std::string::npos) << "the range stays: " << tree;
  EXPECT_NE(tree.find("<span ref=\"[0:0,0:3]\"/>"), std::string::npos) << tree;
  const size_t at = tree.find("<charSegment range=\"[0:0,0:3]\" origin=\"");
  ASSERT_NE(at, std::string::npos) << tree;
  const size_t start = at + std::strlen("<charSegment range=\"[0:0,0:3]\" origin=\"");
  const std::string positions = tree.substr(start, tree.find('"', start) - start);
  EXPECT_NE(positions.find("5:2"), std::string::npos) << positions;
  EXPECT_NE(positions.find("5:6"), std::string::npos) << positions;
  EXPECT_NE(tree.find("<wordSegment range=\"[0:0,0:3]\" origin=\"" + positions + "\">"), std::string::npos) << tree;
  release(d);
  // No word segment carries the old origin: the page cannot be upgraded.
  std::string broken = page;
  broken.replace(broken.find("<wordSegment range=\"[0:0,0:3]\" origin=\"[5:2,5:6]\">"),
                 std::strlen("<wordSegment range=\"[0:0,0:3]\" origin=\"[5:2,5:6]\">"),
                 "<wordSegment range=\"[0:0,0:3]\">");
  d = documentWithPage(broken, 0, nullptr, true);
  EXPECT_EQ(loadedTree(d), "");
}

TEST_F(PageMigrationTest, InkTagsGiveWayToRanges) {
  std::vector<int64_t> tags;
  const std::string tail = "</content><layout/></page>";
  _qeReference* d = open();
  ASSERT_NE(d, nullptr);
  release(d);
  // Tags over strokes 0 and 1: the structure item names the first, the point segment the second.
  std::string page = PAGE_OPEN("4") "<content><textField id=\"f\"><textResult>"
                     "<charSegmentList><charSegment range=\"]0:3,0:3[\" tag=\"TAG2\"><charCandidate flags=\"1\"/></charSegment>"
                     "</charSegmentList></textResult><textStructure><textItem tag=\"TAG1\"/></textStructure></textField>";
  // The tags are only known once the ink is made: the tree is written after.
  _qeReference* first = documentWithPage(PAGE_OPEN("5") "<content/><layout/></page>", 2, &tags);
  ASSERT_EQ(tags.size(), 2u);
  release(first);
  page.replace(page.find("TAG2"), 4, std::to_string(tags[1]));
  page.replace(page.find("TAG1"), 4, std::to_string(tags[0]));
  // Same strokes and tags again (ids are given in the same order), now under the version 4 tree.
  tags.clear();
  d = documentWithPage(page + tail, 2, &tags);
  const std::string tree = loadedTree(d);
  ASSERT_NE(tree, "") << message();
  EXPECT_EQ(tree.find(" tag="), std::string::npos) << tree;
  EXPECT_NE(tree.find("<item type=\"1\" range=\"[0:0,0:9$]\"/>"), std::string::npos) << tree;
  EXPECT_FALSE(inkHasTag(d, tags[0]));
  EXPECT_FALSE(inkHasTag(d, tags[1]));
}

}  // namespace
}  // namespace doctest
