// Content checks of the sanitizer over a real page: fields sharing tag ids, overlapping typeset tags,
// a field's input tag, soft-hyphen glyphs and tag attributes, and the field reset.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doc_engine.h"
#include "page/page.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ink.h"

namespace doctest {
namespace {

class SanitizerContentTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    api = static_cast<const QeIDocumentSanitizer*>(qeGetInterface(engine, QE_IDocumentSanitizer));
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    ASSERT_NE(api, nullptr);
    const std::string path = (root / "s.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    document = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(document, nullptr);
    pageRef = keep(docs->addPage(engine, document));
    ASSERT_NE(pageRef, nullptr);
    contentRef = keep(pages->getContent2(engine, pageRef));
    ASSERT_NE(contentRef, nullptr);
    content = dom()->nodeOfObject(context, resolve(contentRef));
    tree = dom()->ownerTree(context, content);
    void* page = resolve(pageRef);
    ink = doc::page::methodsOf(page)->getInk(context, page);
    inkRef = keep(qeServices(context)->references->newReference(context, ink, 0));
    for (int k = 0; k < 3; ++k) strokeAt(100.0f * float(k), 0);
    sanitizer = keep(qeCreateObject(engine, QE_DocumentSanitizer));
    ASSERT_NE(sanitizer, nullptr);
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  void* resolve(_qeReference* reference) const {
    return qeServices(context)->references->resolveReference(context, reference);
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  void* history() { return qeServices(context)->history->historyOf(context, resolve(pageRef)); }
  void store(const std::function<void()>& edit) {
    ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, history()));
    edit();
    ASSERT_TRUE(qeServices(context)->history->commitTransaction(context, history(), 0, 0));
  }
  QeDomNode* element(QeDomNode* parent, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    QeDomNode* node = dom()->createElement(context, tree, name);
    for (const auto& [key, value] : texts) dom()->setTextAttribute(context, node, key, value);
    dom()->appendChild(context, parent, node);
    return node;
  }
  void add(_qeReference* item) { ASSERT_TRUE(inks->addStroke(engine, inkRef, item)) << std::hex << error(); }
  void strokeAt(float x, float y) {
    const auto* formats =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* channel : {"X", "Y"}) {
      const _qeString c{channel, 1};
      ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &c));
    }
    _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
    const QeInkStrokeBuilderParameters block{format};
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block));
    for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, builder, x + k, y + 2.0f * k);
    add(keep(builders->createStroke(engine, builder)));
  }
  void glyph(const char* label, uint32_t bytes, float x) {
    const QeGlyphAlternate alternate{label, bytes, 1.0f};
    QeGlyphStoredParameters block{};
    block.alternateCount = 1;
    block.alternates = &alternate;
    block.parallelogram = {x, 0, 8, 0, 0, 10};
    add(keep(qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block)));
  }
  // A tag over whole raw strokes first..last.
  int64_t tagOver(uint32_t first, uint32_t last, const char* name = "T", uint16_t lastSample = 9) {
    const InkSegment s = {{QE_INK_START_INCLUSIVE, 0, 0, first}, {QE_INK_END_INCLUSIVE, 255, lastSample, last}};
    const QeInkSegmentParameters block = {ink, &s, 1, 0};
    _qeReference* segment = keep(qeServices(context)->references->newReference(
        context, qeServices(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block), 0));
    const _qeString text{name, static_cast<int32_t>(std::strlen(name))};
    return inks->addTag(engine, inkRef, nullptr, &text, segment, nullptr);
  }
  bool hasTag(int64_t tag) {
    _qeReference* segment = inks->getTagSegment(engine, inkRef, tag);
    if (segment) qeReleaseObject(engine, segment);
    return segment != nullptr;
  }
  std::string messages() {
    std::string text(1024, '\0');
    _qeString out{text.data(), static_cast<int32_t>(text.size())};
    EXPECT_TRUE(api->getMessages(engine, sanitizer, nullptr, &out));
    return std::string(text.c_str());
  }
  std::string tagText(int64_t tag) { return std::to_string(tag); }
  int32_t undo() {
    _qeReference* reference = keep(qeServices(context)->references->newReference(context, history(), 0));
    const auto* histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
    return histories->undo(engine, reference);
  }
  // The reset fields an iterator lists, by node.
  std::vector<QeDomNode*> listed(_qeReference* iterator) {
    const auto* fields = static_cast<const QeIContentFieldIterator*>(qeGetInterface(engine, QE_IContentFieldIterator));
    std::vector<QeDomNode*> out;
    while (fields->isAtEnd(engine, iterator) == 0) {
      _qeReference* field = fields->getField(engine, iterator);
      out.push_back(dom()->nodeOfObject(context, resolve(field)));
      qeReleaseObject(engine, field);
      if (!fields->next(engine, iterator)) break;
    }
    return out;
  }
  _qeReference* fieldHandle(QeDomNode* node) {
    return keep(qeServices(context)->references->newReference(context, dom()->nodeObject(context, tree, node),
                                                               QE_REFERENCE_ADOPT));
  }

  const QeIPage* pages = nullptr;
  const QeIDocumentSanitizer* api = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  std::vector<_qeReference*> owned;
  _qeReference* document = nullptr;
  _qeReference* pageRef = nullptr;
  _qeReference* contentRef = nullptr;
  _qeReference* inkRef = nullptr;
  _qeReference* sanitizer = nullptr;
  QeDomNode* content = nullptr;
  void* tree = nullptr;
  void* ink = nullptr;
};

TEST_F(SanitizerContentTest, FieldsSharingTagsAreReset) {
  const int64_t a = tagOver(0, 0), b = tagOver(1, 1), c = tagOver(2, 2);
  ASSERT_GE(c, 0);
  QeDomNode *shape = nullptr, *text = nullptr, *result = nullptr, *conf = nullptr, *structure = nullptr;
  store([&] {
    QeDomNode* area = element(content, "activeArea", {{"id", "a"}});
    // Twice one tag in a shape field: accepted.
    shape = element(area, "shapeField", {{"id", "s"}});
    element(element(shape, "shapeResult"), "item", {{"tag", tagText(a).c_str()}});
    element(element(shape, "shapeResult"), "item", {{"tag", tagText(a).c_str()}});
    // Twice one tag in a text field: reset, listed once; a text with trailing letters is no tag.
    text = element(area, "textField", {{"id", "t"}});
    conf = element(text, "conf", {{"tag", tagText(b).c_str()}});
    element(text, "input", {{"tag", "77"}});
    result = element(text, "textResult", {{"lang", "en"}});
    element(result, "word", {{"tag", tagText(b).c_str()}});
    element(result, "word", {{"tag", tagText(b).c_str()}});
    element(result, "word", {{"tag", (tagText(a) + "a").c_str()}});
    structure = element(text, "textStructure", {{"migrate", "1"}, {"tag", tagText(c).c_str()}, {"x", "1"}});
    element(structure, "item");
  });
  int32_t code = -2;
  _qeReference* iterator = keep(api->verifyContent(engine, sanitizer, contentRef, &code));
  ASSERT_NE(iterator, nullptr) << std::hex << error();
  EXPECT_EQ(code, 8);
  EXPECT_EQ(listed(iterator), std::vector<QeDomNode*>{text});
  EXPECT_EQ(messages(), "corruption type 8: found content fields sharing same tag ID\n");
  // The results emptied and their tags gone; conf kept; the input's unknown tag dropped; the text structure
  // keeps only "migrate".
  EXPECT_EQ(dom()->firstChild(context, result), nullptr);
  EXPECT_EQ(dom()->attributeCount(context, result), 0);
  EXPECT_FALSE(hasTag(b));
  EXPECT_TRUE(hasTag(a)) << "the shape field's tag stays";
  EXPECT_FALSE(hasTag(c));
  EXPECT_EQ(dom()->getInt64Attribute(context, conf, "tag", -1), b);
  EXPECT_EQ(dom()->getInt64Attribute(context, dom()->firstChildElement(context, text, "input"), "tag", -1), -1);
  EXPECT_EQ(dom()->firstChild(context, structure), nullptr);
  EXPECT_EQ(dom()->attributeCount(context, structure), 1);
  EXPECT_EQ(dom()->getInt64Attribute(context, structure, "migrate", -1), 1);
  EXPECT_NE(dom()->firstChild(context, dom()->firstChildElement(context, shape, "shapeResult")), nullptr);
  // One undo brings the field back.
  ASSERT_TRUE(undo()) << std::hex << error();
  EXPECT_NE(dom()->firstChild(context, result), nullptr);

  // Two fields sharing one tag: both reset, in the order met.
  QeDomNode *math = nullptr, *music = nullptr;
  const int64_t d = tagOver(0, 1);
  store([&] {
    QeDomNode* area = element(content, "activeArea", {{"id", "b"}});
    math = element(area, "mathField", {{"id", "m"}});
    element(element(math, "mathResult"), "n", {{"tag", tagText(d).c_str()}});
    music = element(area, "musicField", {{"id", "u"}});
    element(element(music, "musicResult"), "n", {{"tag", tagText(d).c_str()}});
  });
  _qeReference* second = keep(api->verifyContent(engine, sanitizer, contentRef, &code));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(code, 8);
  const std::vector<QeDomNode*> reset = listed(second);
  ASSERT_GE(reset.size(), 2u);
  EXPECT_EQ(std::vector<QeDomNode*>(reset.end() - 2, reset.end()), (std::vector<QeDomNode*>{math, music}));
  EXPECT_FALSE(hasTag(d));
}

TEST_F(SanitizerContentTest, ACleanContentIsValid) {
  const int64_t a = tagOver(0, 0);
  store([&] {
    QeDomNode* field = element(element(content, "activeArea", {{"id", "a"}}), "textField", {{"id", "t"}});
    element(field, "input", {{"tag", tagText(a).c_str()}});
    element(content, "loose", {{"tag", tagText(a).c_str()}});  // outside any field: not counted
  });
  int32_t code = -2;
  _qeReference* iterator = keep(api->verifyContent(engine, sanitizer, contentRef, &code));
  ASSERT_NE(iterator, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(listed(iterator).empty());
  EXPECT_EQ(messages(), "");
  // Arguments: a null result address, something that is no node.
  EXPECT_EQ(api->verifyContent(engine, sanitizer, contentRef, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(api->verifyContent(engine, sanitizer, inkRef, &code), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, inkRef), -1);
  EXPECT_EQ(api->resetContentField(engine, sanitizer, inkRef), 0);
  EXPECT_EQ(qeServices(context)->objects->getType(context, resolve(sanitizer)), QE_DocumentSanitizer);
}

TEST_F(SanitizerContentTest, OverlappingTypesetTagsAreDeleted) {
  const int64_t first = tagOver(0, 1, "TYPESET_STRING");
  const int64_t overlapping = tagOver(1, 2, "TYPESET_STRING");
  const int64_t apart = tagOver(2, 2, "OTHER");
  ASSERT_GE(apart, 0);
  int32_t code = -2;
  ASSERT_NE(keep(api->verifyContent(engine, sanitizer, contentRef, &code)), nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hasTag(first));
  EXPECT_FALSE(hasTag(overlapping));
  EXPECT_TRUE(hasTag(apart)) << "not a typeset tag";
}

TEST_F(SanitizerContentTest, AFieldIsCheckedAgainstItsInput) {
  const auto* contents = static_cast<const QeContentElementTable*>(
      qeServices(context)->objects->queryInterface(context, resolve(contentRef), QE_IContentPriv));
  void* made = contents->addNewField(context, resolve(contentRef), QE_FIELD_DRAWING, "a/d");
  ASSERT_NE(made, nullptr);
  _qeReference* field = keep(qeServices(context)->references->newReference(context, made, QE_REFERENCE_ADOPT));
  QeDomNode* node = dom()->nodeOfObject(context, made);
  // No input: no tag attribute is acceptable, none at all is valid.
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 0);
  const int64_t input = tagOver(0, 1), inside = tagOver(1, 1), outside = tagOver(2, 2);
  QeDomNode* result = nullptr;
  store([&] { result = element(node, "result", {{"tag", tagText(inside).c_str()}}); });
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 10);
  EXPECT_EQ(messages(), "corruption type 10.3: found invalid tag attribute in field type 5\n");
  // With an input tag, tags that meet its ink are fine, others are not.
  QeDomNode* in = nullptr;
  store([&] { in = element(node, "input", {{"tag", tagText(input).c_str()}}); });
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 0);
  store([&] { dom()->setInt64Attribute(context, result, "tag", outside); });
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 10);
  store([&] { dom()->setInt64Attribute(context, result, "tag", 999); });
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 10);
  // An input tag the ink does not have.
  store([&] { dom()->setInt64Attribute(context, in, "tag", 4711); });
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 10);
  EXPECT_EQ(messages(), "corruption type 10.3: found invalid tag attribute in field type 5\n"
                        "corruption type 10.3: found invalid tag attribute in field type 5\n"
                        "corruption type 10.3: found invalid tag attribute in field type 5\n"
                        "corruption type 10.1: found invalid input tag\n");
}

TEST_F(SanitizerContentTest, SoftHyphenGlyphsAreErased) {
  glyph("\xC2\xAD", 2, 10);  // raw 3
  glyph("x", 1, 20);         // raw 4
  glyph("\xC2\xAD", 2, 30);  // raw 5
  const int64_t input = tagOver(3, 5, "INPUT", 3);  // a glyph has four points
  ASSERT_GE(input, 0);
  const auto* contents = static_cast<const QeContentElementTable*>(
      qeServices(context)->objects->queryInterface(context, resolve(contentRef), QE_IContentPriv));
  void* made = contents->addNewField(context, resolve(contentRef), QE_FIELD_DRAWING, "a/d");
  ASSERT_NE(made, nullptr);
  _qeReference* field = keep(qeServices(context)->references->newReference(context, made, QE_REFERENCE_ADOPT));
  store([&] { element(dom()->nodeOfObject(context, made), "input", {{"tag", tagText(input).c_str()}}); });
  const auto* set = static_cast<const QeZOreIntervalsApi*>(qeGetInterface(engine, QE_ZOreIntervals));
  auto glyphsLeft = [&] {
    _qeReference* segment = inks->getTagSegment(engine, inkRef, input);
    _qeExtent box{};
    const bool any = segment && set->getIntervalCount(engine, segment) > 0 && set->getExtent(engine, segment, &box);
    if (segment) qeReleaseObject(engine, segment);
    return any ? std::make_pair(box.xMin, box.xMax) : std::make_pair(-1.0f, -1.0f);
  };
  EXPECT_EQ(glyphsLeft().first, 10.0f);
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 10);
  EXPECT_EQ(messages(), "corruption type 11: found invalid glyph label\n");
  // Only the lettered glyph is left under the tag.
  const auto left = glyphsLeft();
  EXPECT_EQ(left.first, 20.0f);
  EXPECT_EQ(left.second, 28.0f);
  EXPECT_EQ(api->sanitizeContentField(engine, sanitizer, field), 0);
}

TEST_F(SanitizerContentTest, ResettingOneField) {
  const int64_t a = tagOver(0, 0), b = tagOver(1, 1);
  QeDomNode *field = nullptr, *guides = nullptr, *result = nullptr;
  store([&] {
    field = element(element(content, "activeArea", {{"id", "a"}}), "shapeField", {{"id", "s"}});
    element(field, "input", {{"tag", tagText(a).c_str()}});
    guides = element(field, "guides");
    element(guides, "g", {{"tag", tagText(b).c_str()}});
    result = element(field, "shapeResult", {{"score", "1"}});
    element(result, "shape", {{"tag", tagText(b).c_str()}});
  });
  EXPECT_EQ(api->resetContentField(engine, sanitizer, fieldHandle(field)), 1) << std::hex << error();
  EXPECT_EQ(dom()->firstChild(context, result), nullptr);
  EXPECT_EQ(dom()->attributeCount(context, result), 0);
  EXPECT_NE(dom()->firstChild(context, guides), nullptr) << "guides are kept";
  EXPECT_FALSE(hasTag(b));
  EXPECT_TRUE(hasTag(a)) << "the input keeps a tag the ink has";
  EXPECT_EQ(dom()->getInt64Attribute(context, dom()->firstChildElement(context, field, "input"), "tag", -1), a);
  ASSERT_TRUE(undo()) << std::hex << error();
  EXPECT_NE(dom()->firstChild(context, result), nullptr);
}

TEST_F(SanitizerContentTest, EveryFailedAllocation) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  QeDomNode *area = nullptr, *result = nullptr;
  int64_t tag = -1;
  _qeReference* iterator = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        if (iterator) qeReleaseObject(engine, iterator);
        iterator = nullptr;
        tag = tagOver(1, 1);
        store([&] {
          if (area) {
            dom()->detach(context, area);
            dom()->freeNode(context, area);
          }
          area = element(content, "activeArea", {{"id", "a"}});
          result = element(element(area, "textField", {{"id", "t"}}), "textResult");
          element(result, "w", {{"tag", tagText(tag).c_str()}});
          element(result, "w", {{"tag", tagText(tag).c_str()}});
        });
      },
      [&] {
        int32_t code = -2;
        iterator = api->verifyContent(engine, sanitizer, contentRef, &code);
        return iterator && code == 8;
      },
      [&](bool ok, uint64_t failAt) {
        if (!ok) {
          EXPECT_NE(error(), 0) << failAt;
          EXPECT_NE(dom()->firstChild(context, result), nullptr) << "rolled back, " << failAt;
          EXPECT_TRUE(hasTag(tag)) << failAt;
        } else {
          EXPECT_EQ(dom()->firstChild(context, result), nullptr) << failAt;
          EXPECT_FALSE(hasTag(tag)) << failAt;
        }
      });
  if (iterator) qeReleaseObject(engine, iterator);
  EXPECT_GT(walk.failedRuns, 0u);
}

}  // namespace
}  // namespace doctest
