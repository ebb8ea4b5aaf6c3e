// Fields and active areas of a page's content through the content element's table.
#include <cstring>
#include <string>

#include "content/content.h"
#include "doc_engine.h"
#include "qe/dom.h"

namespace doctest {
namespace {

class ContentModelTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    const std::string path = (root / "c.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    _qeReference* d = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(d, nullptr);
    _qeReference* page = keep(docs->addPage(engine, d));
    _qeReference* contentRef = keep(pages->getContent2(engine, page));
    ASSERT_NE(contentRef, nullptr);
    content = qeServices(context)->references->resolveReference(context, contentRef);
    t = static_cast<const QeContentElementTable*>(
        qeServices(context)->objects->queryInterface(context, content, QE_IContentPriv));
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override {
    for (auto it = held.rbegin(); it != held.rend(); ++it) qeServices(context)->holds->releaseObject(context, *it);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  void* kept(void* o) {
    if (o) held.push_back(o);
    return o;
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  // The content element as XML.
  std::string xml() {
    const QeDomServices* dom = qeServices(context)->dom;
    QeDomNode* node = dom->nodeOfObject(context, content);
    char* text = dom->writeXml(context, dom->ownerTree(context, node), node, nullptr);
    std::string result = text ? text : "";
    qeServices(context)->memory->freeMemory(context, text);
    return result;
  }
  std::string idOf(void* field) {
    const QeDomServices* dom = qeServices(context)->dom;
    QeDomNode* node = field ? dom->nodeOfObject(context, field) : nullptr;
    QeDomNode* a = node ? dom->getAttributeNode(context, node, "id") : nullptr;
    return a ? dom->nodeText(context, a) : "";
  }

  void* content = nullptr;
  const QeContentElementTable* t = nullptr;
  std::vector<_qeReference*> owned;
  std::vector<void*> held;
};

TEST_F(ContentModelTest, AddingFields) {
  ASSERT_NE(kept(t->addNewField(context, content, QE_FIELD_TEXT, "a1/f1")), nullptr) << message();
  EXPECT_EQ(xml(), "<content><activeArea id=\"a1\"><textField id=\"f1\"/></activeArea></content>");
  EXPECT_EQ(t->addNewField(context, content, QE_FIELD_TEXT, "a1/f1"), nullptr);
  EXPECT_EQ(message(), ": tried to add an already existing field 'f1'");
  EXPECT_EQ(t->addNewField(context, content, QE_FIELD_TEXT, "a/b/c"), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(t->addNewField(context, content, 6, "g"), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  // A field id is not an area.
  ASSERT_NE(kept(t->addNewField(context, content, QE_FIELD_SHAPE, "s")), nullptr);
  EXPECT_EQ(t->addNewField(context, content, QE_FIELD_SHAPE, "s/x"), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(xml(),
            "<content><activeArea id=\"a1\"><textField id=\"f1\"/></activeArea><shapeField id=\"s\"/></content>");
}

TEST_F(ContentModelTest, TheContentOfAFieldAndHeldEntries) {
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* contentNode = dom->nodeOfObject(context, content);
  void* inArea = kept(t->addNewField(context, content, QE_FIELD_TEXT, "a1/f1"));
  void* direct = kept(t->addNewField(context, content, QE_FIELD_MATH, "m"));
  ASSERT_TRUE(inArea && direct);
  EXPECT_EQ(doc::content::contentOfField(context, dom->nodeOfObject(context, inArea)), contentNode);
  EXPECT_EQ(doc::content::contentOfField(context, dom->nodeOfObject(context, direct)), contentNode);
  EXPECT_EQ(doc::content::contentOfField(context, nullptr), nullptr);
  QeDomNode* loose = dom->createElement(context, dom->ownerTree(context, contentNode), "textField");
  EXPECT_EQ(doc::content::contentOfField(context, loose), nullptr) << "no parent";
  dom->freeNode(context, loose);
  // Erasing entries lets their references go and keeps the others in order.
  doc::content::HeldEntry entries[3] = {{nullptr, nullptr, qeServices(context)->holds->retainObject(context, inArea)},
                                        {nullptr, nullptr, qeServices(context)->holds->retainObject(context, direct)},
                                        {nullptr, nullptr, qeServices(context)->holds->retainObject(context, content)}};
  uint32_t count = 3;
  doc::content::eraseEntry(context, entries, &count, 3);
  EXPECT_EQ(count, 3u) << "past the end: nothing";
  doc::content::eraseEntry(context, entries, &count, 1);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(entries[0].held, inArea);
  EXPECT_EQ(entries[1].held, content);
  doc::content::eraseEntry(context, entries, &count, 0);
  doc::content::eraseEntry(context, entries, &count, 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(ContentModelTest, FieldsAreCountedInPlace) {
  for (const char* path : {"t1", "a/t2", "t3"}) ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_TEXT, path)));
  ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_MATH, "a/m")));
  EXPECT_EQ(t->getFieldCount(context, content, QE_FIELD_TEXT), 3);
  EXPECT_EQ(t->getFieldCount(context, content, QE_FIELD_MATH), 1);
  EXPECT_EQ(t->getFieldCount(context, content, 9), -1);
  EXPECT_EQ(idOf(kept(t->getFieldAt(context, content, QE_FIELD_TEXT, 1))), "t2");
  EXPECT_EQ(idOf(kept(t->getFieldAt(context, content, QE_FIELD_TEXT, 2))), "t3");
  EXPECT_EQ(t->getFieldAt(context, content, QE_FIELD_TEXT, 3), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(idOf(kept(t->getField(context, content, "a/m"))), "m");
  EXPECT_EQ(t->getField(context, content, "b/m"), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_TRUE(t->removeField(context, content, "a/m"));
  EXPECT_EQ(t->getFieldCount(context, content, QE_FIELD_MATH), 0);
  EXPECT_FALSE(t->removeField(context, content, "a/m"));
}

TEST_F(ContentModelTest, RenamingFields) {
  ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_TEXT, "a1/f1")));
  ASSERT_TRUE(kept(t->addActiveArea(context, content, nullptr, "a2")));
  EXPECT_TRUE(t->renameField(context, content, "a1/f1", "a1/f2")) << message();
  EXPECT_TRUE(t->renameField(context, content, "a1/f2", "a2/f1")) << message();
  EXPECT_TRUE(t->renameField(context, content, "a2/f1", "f3")) << message();
  EXPECT_EQ(xml(), "<content><activeArea id=\"a1\"/><activeArea id=\"a2\"/><textField id=\"f3\"/></content>");
  ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_TEXT, "a1/f1")));
  ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_TEXT, "a1/f2")));
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const Case refusals[] = {
      {"a1/f1", "a9/f1", "no active area to receive a9/f1 was found"},
      {"a1/f1", "a1/f2", "a1/f2 already exists"},
      {"a1/x", "a1/y", "no field corresponding to a1/x was found"},
      {"a/b/c", "f", "a/b/c contains more than one slash delimiter"},
  };
  const std::string before = xml();
  for (const Case& c : refusals) {
    EXPECT_FALSE(t->renameField(context, content, c.from, c.to)) << c.from;
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(xml(), before) << c.from;
  }
}

TEST_F(ContentModelTest, ActiveAreas) {
  const QeExtent extent{1, 2, 3, 4.5f};
  ASSERT_TRUE(kept(t->addActiveArea(context, content, &extent, "a")));
  EXPECT_EQ(t->addActiveArea(context, content, nullptr, "x/y"), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(t->addActiveArea(context, content, nullptr, "a"), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_DRAWING, "d")));
  ASSERT_TRUE(kept(t->addActiveArea(context, content, nullptr, "b")));
  EXPECT_EQ(t->getActiveAreaCount(context, content), 2);
  EXPECT_EQ(idOf(kept(t->getActiveAreaAt(context, content, 1))), "b");
  EXPECT_EQ(t->getActiveAreaAt(context, content, 2), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(t->getActiveArea(context, content, "d"), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(xml(),
            "<content><activeArea id=\"a\" xmin=\"1\" ymin=\"2\" xmax=\"3\" ymax=\"4.5\"/><drawingField id=\"d\"/>"
            "<activeArea id=\"b\"/></content>");
  EXPECT_TRUE(t->removeActiveArea(context, content, "a"));
  EXPECT_FALSE(t->removeActiveArea(context, content, "d"));
  EXPECT_EQ(xml(), "<content><drawingField id=\"d\"/><activeArea id=\"b\"/></content>");
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

TEST_F(ContentModelTest, AreasOrderAndExtent) {
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(kept(t->addActiveArea(context, content, nullptr, id)));
  void* b = kept(t->getActiveArea(context, content, "b"));
  const auto* area = static_cast<const QeActiveAreaTable*>(qeServices(context)->objects->queryInterface(context, b, QE_IActiveArea));
  ASSERT_NE(area, nullptr);
  char buffer[50];
  EXPECT_STREQ(area->getId(context, b, buffer), "b");
  EXPECT_EQ(area->getIndex(context, b), 1);
  EXPECT_FALSE(area->setIndex(context, b, 3));
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_TRUE(area->setIndex(context, b, 2)) << message();
  EXPECT_EQ(xml(), "<content><activeArea id=\"a\"/><activeArea id=\"c\"/><activeArea id=\"b\"/></content>");
  EXPECT_TRUE(area->setIndex(context, b, 0)) << message();
  EXPECT_EQ(xml(), "<content><activeArea id=\"b\"/><activeArea id=\"a\"/><activeArea id=\"c\"/></content>");
  EXPECT_TRUE(area->setIndex(context, b, 1)) << message();
  EXPECT_EQ(xml(), "<content><activeArea id=\"a\"/><activeArea id=\"b\"/><activeArea id=\"c\"/></content>");
  QeExtent e{9, 9, 9, 9};
  EXPECT_TRUE(area->getExtent(context, b, &e));
  EXPECT_EQ(e.xmax, 0.0f);
  const QeExtent set{1, 2, 3, 4};
  EXPECT_TRUE(area->setExtent(context, b, &set));
  EXPECT_TRUE(area->getExtent(context, b, &e));
  EXPECT_EQ(e.ymax, 4.0f);
  ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_MUSIC, "b/m")));
  EXPECT_EQ(area->getFieldCount(context, b, QE_FIELD_MUSIC), 1);
  EXPECT_NE(kept(area->getFieldAt(context, b, QE_FIELD_MUSIC, 0)), nullptr);
  EXPECT_EQ(area->getFieldAt(context, b, QE_FIELD_MUSIC, 1), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
}

TEST_F(ContentModelTest, GestureConfiguration) {
  QeGestureConfiguration r{};
  r.bundle = "x";
  EXPECT_TRUE(t->getGestureConfiguration(context, content, nullptr, &r));
  EXPECT_EQ(r.bundle, nullptr);
  EXPECT_EQ(r.value, nullptr);
  QeGestureConfiguration in{};
  in.bundle = "en_US";
  in.name = "gestures";
  in.value = "v1";
  EXPECT_TRUE(t->setGestureConfiguration(context, content, nullptr, &in)) << message();
  EXPECT_EQ(xml(), "<content><gesture><conf bundle=\"en_US\" name=\"gestures\">v1</conf></gesture></content>");
  in.value = "v2";
  EXPECT_TRUE(t->setGestureConfiguration(context, content, nullptr, &in));
  EXPECT_TRUE(t->getGestureConfiguration(context, content, nullptr, &r));
  EXPECT_STREQ(r.bundle, "en_US");
  EXPECT_STREQ(r.name, "gestures");
  EXPECT_STREQ(r.value, "v2");
  // Without bundle: the names go, the element stays; without value the text goes.
  const QeGestureConfiguration none{};
  EXPECT_TRUE(t->setGestureConfiguration(context, content, nullptr, &none));
  EXPECT_EQ(xml(), "<content><gesture><conf/></gesture></content>");
  ASSERT_TRUE(kept(t->addNewField(context, content, QE_FIELD_TEXT, "f")));
  EXPECT_TRUE(t->setGestureConfiguration(context, content, "f", &in));
  EXPECT_TRUE(t->getGestureConfiguration(context, content, "f", &r));
  EXPECT_STREQ(r.value, "v2");
  EXPECT_FALSE(t->setGestureConfiguration(context, content, "nope", &in));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace doctest
