// Guides of a page's content through the content element's table: their stored form and transforms.
#include <cfloat>
#include <cstring>
#include <string>

#include "doc_engine.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace doctest {
namespace {

class GuidesTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    const std::string path = (root / "g.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    d = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(d, nullptr);
    page = keep(docs->addPage(engine, d));
    _qeReference* contentRef = keep(pages->getContent2(engine, page));
    ASSERT_NE(contentRef, nullptr) << message();
    content = qeServices(context)->references->resolveReference(context, contentRef);
    table = static_cast<const QeContentElementTable*>(
        qeServices(context)->objects->queryInterface(context, content, QE_IContentPriv));
    ASSERT_NE(table, nullptr);
    const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
    history = versionable->getHistoryManager(engine, page);
    histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
    ASSERT_NE(history, nullptr) << message();
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  // The "guides" element as XML, "" when there is none.
  std::string guides() {
    const QeDomServices* dom = qeServices(context)->dom;
    QeDomNode* node = dom->nodeOfObject(context, content);
    QeDomNode* g = dom->firstChildElement(context, node, "guides");
    if (!g) return {};
    char* xml = dom->writeXml(context, dom->ownerTree(context, node), g, nullptr);
    std::string result = xml ? xml : "";
    qeServices(context)->memory->freeMemory(context, xml);
    return result;
  }
  int32_t add(const char* id, const QeGuideData& data, const QeGuidePositioning* positioning = nullptr) {
    return table->addGuideEx(context, content, id, &data, positioning);
  }
  int32_t depth() { return histories->getUndoStackDepth(engine, history); }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  const QeIHistoryManager* histories = nullptr;
  _qeReference* d = nullptr;
  _qeReference* page = nullptr;
  _qeReference* history = nullptr;
  void* content = nullptr;
  const QeContentElementTable* table = nullptr;
  std::vector<_qeReference*> owned;
};

QeGuideData line(int32_t type, int32_t purpose, int32_t count, int32_t first) {
  return {type, purpose, 12.5f, 8.0f, count, first, -FLT_MAX, FLT_MAX};
}

TEST_F(GuidesTest, StoredFormOmitsDefaults) {
  ASSERT_TRUE(add("a", line(QE_HORIZONTAL_LINE_SET, 0, 1, 0))) << message();
  ASSERT_TRUE(add("b", line(QE_HORIZONTAL_LINE_SET, 0, 1, 2))) << message();
  ASSERT_TRUE(add("c", line(QE_HORIZONTAL_LINE_SET, QE_GUIDE_MUSIC_STAFF, 5, 0))) << message();
  ASSERT_TRUE(add("d", line(QE_VERTICAL_LINE_SET, QE_GUIDE_PURPOSE_NONE, 3, 0))) << message();
  EXPECT_EQ(guides(),
            "<guides><horizontalLineSet id=\"a\" y0=\"12.5\"/>"
            "<horizontalLineSet id=\"b\" y0=\"12.5\" dy=\"8\" first=\"2\"/>"
            "<horizontalLineSet id=\"c\" purpose=\"staff\" y0=\"12.5\" dy=\"8\" count=\"5\"/>"
            "<verticalLineSet id=\"d\" x0=\"12.5\" dx=\"8\" count=\"3\"/></guides>");
}

TEST_F(GuidesTest, RefusalsLeaveNoTrace) {
  struct Case {
    const char* what;
    QeGuideData data;
    bool positioned;
    QeGuidePositioning positioning;
    int32_t error;
  };
  const Case cases[] = {
      {"unknown type", line(2, 0, 1, 0), false, {}, QE_INVALID_ARGUMENT},
      {"vertical with a purpose", line(QE_VERTICAL_LINE_SET, QE_GUIDE_TEXT_BASELINE, 1, 0), false, {},
       QE_INVALID_ARGUMENT},
      {"purpose above 5", line(QE_HORIZONTAL_LINE_SET, 6, 1, 0), false, {}, QE_INVALID_ARGUMENT},
      {"negative purpose", line(QE_HORIZONTAL_LINE_SET, -1, 1, 0), false, {}, QE_INVALID_ARGUMENT},
      {"staff of 4", line(QE_HORIZONTAL_LINE_SET, QE_GUIDE_MUSIC_STAFF, 4, 0), false, {}, QE_INVALID_ARGUMENT},
      {"relative begin, unbounded", line(QE_HORIZONTAL_LINE_SET, 0, 1, 0), true, {0, QE_RELATIVE_TO_LEFT, 0},
       QE_INVALID_ARGUMENT},
      {"vertical axis for a horizontal set", line(QE_HORIZONTAL_LINE_SET, 0, 1, 0), true,
       {QE_RELATIVE_TO_LEFT, 0, 0}, QE_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(add("g", c.data, c.positioned ? &c.positioning : nullptr)) << c.what;
    EXPECT_EQ(qeGetError(engine), c.error) << c.what;
    EXPECT_EQ(guides(), "") << c.what;
  }
}

TEST_F(GuidesTest, IdsAreUniqueUntilRemoved) {
  ASSERT_TRUE(add("g", line(QE_HORIZONTAL_LINE_SET, 0, 1, 0)));
  QeGuideData other = line(QE_HORIZONTAL_LINE_SET, 0, 1, 0);
  other.origin = 99;
  EXPECT_FALSE(add("g", other));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  EXPECT_EQ(guides(), "<guides><horizontalLineSet id=\"g\" y0=\"12.5\"/></guides>");
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_TRUE(add("g", other)) << message();
}

TEST_F(GuidesTest, PositionedSetStoresBoundsAndAnchors) {
  QeGuideData data = line(QE_HORIZONTAL_LINE_SET, QE_GUIDE_TEXT_BASELINE, 1, 0);
  data.beginBound = 10;
  const QeGuidePositioning positioning{QE_RELATIVE_TO_TOP, QE_RELATIVE_TO_LEFT, 0};
  ASSERT_TRUE(add("p", data, &positioning)) << message();
  EXPECT_EQ(guides(),
            "<guides><horizontalLineSet id=\"p\" purpose=\"baseline\" y0=\"12.5\" x1=\"10\" zeroIndexedPos=\"1\" "
            "lineBegPos=\"3\" lineEndPos=\"0\"/></guides>");
}

TEST_F(GuidesTest, TransformsMoveAndScaleTheLines) {
  ASSERT_TRUE(add("h", line(QE_HORIZONTAL_LINE_SET, 0, 3, 0)));
  ASSERT_TRUE(add("v", line(QE_VERTICAL_LINE_SET, 0, 1, 0)));
  const int32_t before = depth();
  const QeInkTransform identity{1, 0, 0, 0, 1, 0};
  EXPECT_TRUE(table->transformGuide(context, content, "h", &identity));
  EXPECT_EQ(depth(), before);
  const QeInkTransform move{1, 0, 10, 0, 1, 20};
  EXPECT_TRUE(table->transformGuide(context, content, "h", &move)) << message();
  EXPECT_TRUE(table->transformGuide(context, content, "v", &move)) << message();
  const QeInkTransform scale{2, 0, 0, 0, 2, 0};
  EXPECT_TRUE(table->transformGuide(context, content, "h", &scale)) << message();
  EXPECT_EQ(depth(), before + 3);
  EXPECT_EQ(guides(),
            "<guides><horizontalLineSet id=\"h\" y0=\"65\" dy=\"16\" count=\"3\"/>"
            "<verticalLineSet id=\"v\" x0=\"22.5\"/></guides>");
  const QeInkTransform rotation{0, -1, 0, 1, 0, 0};
  EXPECT_FALSE(table->transformGuide(context, content, "h", &rotation));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_FALSE(table->transformGuide(context, content, "none", &move));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(depth(), before + 3);
}

TEST_F(GuidesTest, GetGuideStandsOnThatGuide) {
  ASSERT_TRUE(add("a", line(QE_HORIZONTAL_LINE_SET, 0, 3, 2)));
  QeGuideData vertical = line(QE_VERTICAL_LINE_SET, 0, 1, 0);
  vertical.beginBound = 5;
  ASSERT_TRUE(add("b", vertical));
  void* it = table->getGuide(context, content, "b");
  ASSERT_NE(it, nullptr) << message();
  const auto* m = static_cast<const QeGuideIteratorMethods*>(static_cast<const QeObjectHeader*>(it)->methods);
  ASSERT_EQ(m->isAtEnd(context, it), 0);
  QeGuideLineSet set{};
  ASSERT_TRUE(m->getLineSet(context, it, &set, 0));
  EXPECT_EQ(set.orientation, 1);
  EXPECT_EQ(set.origin, 12.5f);
  EXPECT_EQ(set.count, 1);
  EXPECT_EQ(set.begin, 5.0f);
  EXPECT_EQ(set.end, FLT_MAX);
  ASSERT_TRUE(m->next(context, it));
  EXPECT_EQ(m->isAtEnd(context, it), 1) << "only the guide asked for";
  EXPECT_FALSE(m->getLineSet(context, it, &set, 0));
  qeServices(context)->holds->releaseObject(context, it);
  // An id that names no guide: an iterator at its end, not an error.
  it = table->getGuide(context, content, "x']");
  ASSERT_NE(it, nullptr) << message();
  EXPECT_EQ(m->isAtEnd(context, it), 1);
  qeServices(context)->holds->releaseObject(context, it);
  it = table->getGuide(context, content, "a");
  ASSERT_TRUE(m->getLineSet(context, it, &set, 0));
  EXPECT_EQ(set.orientation, 0);
  EXPECT_EQ(set.spacing, 8.0f);
  EXPECT_EQ(set.count, 3);
  EXPECT_EQ(set.first, 2);
  EXPECT_EQ(set.begin, -FLT_MAX);
  qeServices(context)->holds->releaseObject(context, it);
}

TEST_F(GuidesTest, NoIdWalksEveryGuideInOrder) {
  // Without an id the iterator is over all guides: the content's getGuides hands that one out.
  ASSERT_TRUE(add("a", line(QE_HORIZONTAL_LINE_SET, 0, 3, 2)));
  ASSERT_TRUE(add("b", line(QE_VERTICAL_LINE_SET, 0, 1, 0)));
  void* it = table->getGuide(context, content, nullptr);
  ASSERT_NE(it, nullptr) << message();
  const auto* m = static_cast<const QeGuideIteratorMethods*>(static_cast<const QeObjectHeader*>(it)->methods);
  std::string order;
  for (QeGuideLineSet set{}; !m->isAtEnd(context, it); m->next(context, it)) {
    ASSERT_TRUE(m->getLineSet(context, it, &set, 0));
    order += set.orientation == 0 ? 'h' : 'v';
  }
  EXPECT_EQ(order, "hv");
  qeServices(context)->holds->releaseObject(context, it);

  const auto* contents = static_cast<const QeIContentPriv*>(qeGetInterface(engine, QE_IContentPriv));
  _qeReference* contentRef = keep(pages->getContent2(engine, page));
  _qeReference* all = contents->getGuides(engine, contentRef);
  ASSERT_NE(all, nullptr) << message();
  void* walked = qeServices(context)->references->resolveReference(context, all);
  ASSERT_NE(walked, nullptr);
  EXPECT_EQ(m->isAtEnd(context, walked), 0);
  qeReleaseObject(engine, all);
}

}  // namespace
}  // namespace doctest
