// Layers and groups of a page layout through QE_ILayoutGroup on their node objects.
#include <cstring>
#include <string>

#include "doc_engine.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace doctest {
namespace {

class LayoutGroupTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    const std::string path = (root / "l.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    _qeReference* d = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(d, nullptr);
    page = keep(docs->addPage(engine, d));
    _qeReference* layoutRef = keep(pages->getLayout2(engine, page));
    ASSERT_NE(layoutRef, nullptr);
    layout = dom()->nodeOfObject(context, qeServices(context)->references->resolveReference(context, layoutRef));
    tree = dom()->ownerTree(context, layout);
    // layers/layer: group, stroke item, group, group(detached)
    QeDomNode* layers = dom()->getOrCreateChild(context, layout, "layers", 1);
    layer = dom()->getOrCreateChild(context, layers, "layer", 1);
    for (const char* name : {"group", "strokes", "group", "group"}) {
      QeDomNode* e = dom()->createElement(context, tree, name);
      ASSERT_TRUE(e && dom()->appendChild(context, layer, e));
    }
    last = dom()->childElementAt(context, layer, "group", 2);
    ASSERT_TRUE(dom()->setTextAttribute(context, last, "detached", "1"));
    const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
    history = versionable->getHistoryManager(engine, page);
    histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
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
  void* object(QeDomNode* node) {
    void* o = dom()->nodeObject(context, tree, node);
    if (o) held.push_back(o);
    return o;
  }
  void* kept(void* o) {
    if (o) held.push_back(o);
    return o;
  }
  const QeDomServices* dom() { return qeServices(context)->dom; }
  const QeLayoutGroupTable* table(void* o) {
    return static_cast<const QeLayoutGroupTable*>(qeServices(context)->objects->queryInterface(context, o, QE_ILayoutGroup));
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }

  _qeReference* page = nullptr;
  _qeReference* history = nullptr;
  const QeIHistoryManager* histories = nullptr;
  QeDomNode* layout = nullptr;
  QeDomNode* layer = nullptr;
  QeDomNode* last = nullptr;
  void* tree = nullptr;
  std::vector<_qeReference*> owned;
  std::vector<void*> held;
};

TEST_F(LayoutGroupTest, ParentsAndIndexes) {
  void* l = object(layer);
  const QeLayoutGroupTable* t = table(l);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->isLayer(context, l), 1);
  EXPECT_EQ(t->getChildGroupCount(context, l), 3);
  EXPECT_EQ(t->getParentGroup(context, l), nullptr);
  EXPECT_EQ(qeGetError(engine), 0);
  EXPECT_EQ(t->getIndexInParentGroup(context, l), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);

  void* first = kept(t->getChildGroupAt(context, l, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(t->isLayer(context, first), 0);
  void* parent = kept(t->getParentGroup(context, first));
  EXPECT_EQ(t->getNode(context, parent), layer);
  EXPECT_EQ(t->getTree(context, parent), tree);
  EXPECT_EQ(t->getIndexInParentGroup(context, first), 0);
  // Only groups count: the stroke item between them does not.
  void* second = kept(t->getChildGroupAt(context, l, 1));
  EXPECT_EQ(t->getIndexInParentGroup(context, second), 1);
  EXPECT_EQ(t->getChildGroupAt(context, l, 3), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);

  void* detached = object(last);
  EXPECT_EQ(t->getParentGroup(context, detached), nullptr);
  EXPECT_EQ(qeGetError(engine), 0);
  EXPECT_EQ(t->getIndexInParentGroup(context, detached), -1);
  EXPECT_EQ(message(), "detached group has no parent");
}

TEST_F(LayoutGroupTest, RemovedGroupsAreNotValid) {
  void* group = object(dom()->childElementAt(context, layer, "group", 0));
  const QeLayoutGroupTable* t = table(group);
  ASSERT_TRUE(dom()->detach(context, dom()->nodeOfObject(context, group)));
  EXPECT_EQ(t->getParentGroup(context, group), nullptr);
  EXPECT_EQ(message(), "group is not valid anymore");
  EXPECT_EQ(t->getIndexInParentGroup(context, group), -1);
  EXPECT_EQ(message(), "group is not valid anymore");
  EXPECT_EQ(t->getChildGroupCount(context, group), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
}

TEST_F(LayoutGroupTest, BoxesAreWrittenOnlyWhenChanged) {
  void* group = object(dom()->childElementAt(context, layer, "group", 0));
  const QeLayoutGroupTable* t = table(group);
  float v[4] = {1, 1, 1, 1};
  EXPECT_TRUE(t->getBox(context, group, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(std::vector<float>(v, v + 4), std::vector<float>(4, 0.0f));
  const int32_t before = histories->getUndoStackDepth(engine, history);
  EXPECT_TRUE(t->setBox(context, group, 0, 0, 0, 0));
  EXPECT_EQ(histories->getUndoStackDepth(engine, history), before);
  EXPECT_TRUE(t->setBox(context, group, 1.5f, 2, 30, 40)) << message();
  EXPECT_EQ(histories->getUndoStackDepth(engine, history), before + 1);
  EXPECT_TRUE(t->getBox(context, group, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1.5f, 2, 30, 40}));
  EXPECT_TRUE(t->setBox(context, group, 1.5f, 2, 30, 40));
  EXPECT_EQ(histories->getUndoStackDepth(engine, history), before + 1);
}

}  // namespace
}  // namespace doctest
