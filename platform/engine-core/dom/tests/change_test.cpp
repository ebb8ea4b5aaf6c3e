// Change records over the real core: recorded below an anchor of one tree, tried and applied at the anchor
// of another, inside that tree's history.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "dom_module_fixture.h"
#include "qe/history.h"

namespace {

class ChangeTest : public DomModuleTest {
 protected:
  void SetUp() override {
    DomModuleTest::SetUp();
    targetReference = qeCreateObject(engine, QE_DomTree);
    ASSERT_NE(targetReference, nullptr);
    target = services->references->resolveReference(context, targetReference);
  }
  void TearDown() override {
    if (change) services->holds->releaseObject(context, change);
    qeReleaseObject(engine, targetReference);
    DomModuleTest::TearDown();
  }

  // Records, below "content" of the source tree: a result with an ink tag put into the field, a state on
  // the content, and the removal of the old note.
  void recordEdits() {
    ASSERT_NE(parse(kShape), nullptr);
    QeDomNode* content = at("/page/content");
    change = dom->recordChange(context, tree, content);
    ASSERT_NE(change, nullptr);
    QeDomNode* result = dom->createElement(context, tree, "result");
    ASSERT_EQ(dom->setInt64Attribute(context, result, "tag", 5), 1);
    ASSERT_EQ(dom->appendChild(context, at("/page/content/field"), result), 1);
    ASSERT_EQ(dom->setTextAttribute(context, content, "state", "done"), 1);
    ASSERT_EQ(dom->detach(context, at("/page/content/note")), 1);
    ASSERT_EQ(dom->setTextAttribute(context, at("/page"), "outside", "1"), 1);  // not below the anchor
    ASSERT_EQ(dom->endChange(context, change), 1);
    ASSERT_EQ(dom->setTextAttribute(context, content, "after", "1"), 1);  // after the end
  }
  int32_t answerAt(const char* path) {
    uint8_t answer = 7;
    if (!dom->canApplyChange(context, target, at(path, target), change, &answer)) return -1;
    return answer;
  }

  static constexpr const char* kShape = "<page><content><field id=\"a\"/><note/></content></page>";
  _qeReference* targetReference = nullptr;
  void* target = nullptr;
  void* change = nullptr;
};

TEST_F(ChangeTest, AppliesAtAnAnchorOfTheSameShapeWithIdsMappedAndRollsBack) {
  recordEdits();
  ASSERT_NE(parse(kShape, target), nullptr);
  const std::string before = xmlOf(target);
  EXPECT_EQ(answerAt("/page/content"), 1);
  EXPECT_EQ(xmlOf(target), before);  // trying leaves the tree as it was

  const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
  const auto* historyApi = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
  _qeReference* history = versionable->getHistoryManager(engine, targetReference);
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(historyApi->startTransaction(engine, history), 1);
  QeDomIdPair pairs[] = {{4, 40}, {5, 50}};
  QeDomIdMap map{pairs, 2, 2};
  ASSERT_EQ(dom->applyChange(context, target, at("/page/content", target), change, &map), 1)
      << qeGetErrorMessage(engine);
  EXPECT_EQ(xmlOf(target), "<page><content state=\"done\"><field id=\"a\"><result tag=\"50\"/></field></content>"
                           "</page>");
  ASSERT_EQ(historyApi->rollback(engine, history), 1);
  EXPECT_EQ(xmlOf(target), before);
  qeReleaseObject(engine, history);
}

TEST_F(ChangeTest, ATargetOfAnotherShapeIsAnsweredNoAndLeftAlone) {
  recordEdits();
  struct Case {
    const char* xml;
    const char* why;
  };
  for (const Case& c : {Case{"<page><content/></page>", "no field"},
                        Case{"<page><content><field/><remark/></content></page>", "another name"},
                        Case{"<page><content><field/></content></page>", "nothing to remove"}}) {
    ASSERT_NE(parse(c.xml, target), nullptr);
    const std::string before = xmlOf(target);
    EXPECT_EQ(answerAt("/page/content"), 0) << c.why;
    EXPECT_EQ(dom->applyChange(context, target, at("/page/content", target), change, nullptr), 0) << c.why;
    EXPECT_EQ(services->memory->getErrorCode(context), QE_INVALID_STATE) << c.why;
  }
}

TEST_F(ChangeTest, RefusesWhatIsNotAChangeRecordOrAnElementAnchor) {
  recordEdits();
  ASSERT_NE(parse(kShape, target), nullptr);
  uint8_t answer = 0;
  EXPECT_EQ(dom->canApplyChange(context, target, at("/page/content", target), target, &answer), 0);
  EXPECT_EQ(services->memory->getErrorCode(context), QE_INVALID_OBJECT);
  EXPECT_EQ(dom->canApplyChange(context, target, at("/page/content"), change, &answer), 0);  // source's node
  EXPECT_EQ(services->memory->getErrorCode(context), QE_INVALID_ARGUMENT);
}

TEST_F(ChangeTest, ARecordOutlivesItsTree) {
  ASSERT_NE(parse(kShape), nullptr);
  change = dom->recordChange(context, tree, at("/page/content"));
  ASSERT_NE(change, nullptr);
  ASSERT_EQ(dom->setTextAttribute(context, at("/page/content"), "state", "done"), 1);
  qeReleaseObject(engine, treeReference);
  treeReference = qeCreateObject(engine, QE_DomTree);
  tree = services->references->resolveReference(context, treeReference);
  ASSERT_NE(parse(kShape, target), nullptr);
  EXPECT_EQ(answerAt("/page/content"), 1);
}

}  // namespace

namespace {

_qeReference* queryIterator(_qeReference* engine, _qeReference* target, const char* format, ...) {
  const auto* api = static_cast<const QeIDomQuery*>(qeGetInterface(engine, QE_IDomQuery));
  va_list arguments;
  va_start(arguments, format);
  _qeReference* it = api->getQueryIteratorV(engine, target, format, arguments);
  va_end(arguments);
  return it;
}

// What module types build on: the node of a node handle, and the current match of a query iterator, which
// a changed tree makes unusable.
TEST_F(ChangeTest, NodeHandlesAndQueryIteratorsAsModulesSeeThem) {
  ASSERT_NE(parse("<page><a/><a/></page>"), nullptr);
  void* handle = object("/page/a[2]");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(dom->nodeOfObject(context, handle), at("/page/a[2]"));
  EXPECT_EQ(dom->nodeOfObject(context, tree), nullptr);
  EXPECT_EQ(services->memory->getErrorCode(context), 0x01020003);

  _qeReference* it = queryIterator(engine, treeReference, "/page/a");
  ASSERT_NE(it, nullptr);
  void* iterator = services->references->resolveReference(context, it);
  EXPECT_EQ(dom->queryIteratorCurrent(context, iterator), at("/page/a[1]"));
  ASSERT_EQ(dom->setTextAttribute(context, at("/page"), "x", "1"), 1);
  EXPECT_EQ(dom->queryIteratorCurrent(context, iterator), nullptr);
  EXPECT_EQ(services->memory->getErrorCode(context), 0x03000000);
  EXPECT_EQ(dom->queryIteratorCurrent(context, tree), nullptr);
  qeReleaseObject(engine, it);
}

}  // namespace
