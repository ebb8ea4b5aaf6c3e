// A page replays recorded changes of its content from a start version: steps follow on from each other,
// steps from before the start are passed over only when they changed nothing.
#include <string>
#include <vector>

#include "content/change_set.h"
#include "doc_engine.h"
#include "page/page.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace doctest {
namespace {

using doc::changeset::ChangeSet;
using doc::changeset::Methods;

class PageChangeReplayTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    const std::string path = (root / "r.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    document = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    ASSERT_NE(document, nullptr);
    pageRef = docs->addPage(engine, document);
    ASSERT_NE(pageRef, nullptr);
    page = qeServices(context)->references->resolveReference(context, pageRef);
    ASSERT_TRUE(doc::page::methodsOf(page)->ensureLoaded(context, page, nullptr, &tree));
    const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    contentRef = pages->getContent2(engine, pageRef);
    ASSERT_NE(contentRef, nullptr);
    content = dom()->nodeOfObject(context, qeServices(context)->references->resolveReference(context, contentRef));
    ASSERT_NE(content, nullptr);
    const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
    history = versionable->getHistoryManager(engine, pageRef);
    histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
    ASSERT_NE(history, nullptr);
  }
  void TearDown() override {
    for (auto it = held.rbegin(); it != held.rend(); ++it) qeServices(context)->holds->releaseObject(context, *it);
    if (history) qeReleaseObject(engine, history);
    if (contentRef) qeReleaseObject(engine, contentRef);
    if (pageRef) qeReleaseObject(engine, pageRef);
    if (document) qeReleaseObject(engine, document);
    DocEngineTest::TearDown();
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  void* keep(void* object) {
    if (object) held.push_back(qeServices(context)->holds->retainObject(context, object));
    return object;
  }
  // Change records come held for the caller.
  void* recorded() {
    void* change = dom()->recordChange(context, tree, content);
    if (change) held.push_back(change);
    return change;
  }
  // A recorded step that sets attribute `name` on the content element; the page is left without it.
  void* setsAttribute(const char* name) {
    void* change = recorded();
    const QeDomValue one{0, QE_DOM_VALUE_TEXT, {"1"}};
    EXPECT_TRUE(dom()->setAttribute(context, content, name, &one));
    EXPECT_TRUE(dom()->endChange(context, change));
    EXPECT_TRUE(dom()->removeAttribute(context, content, name));
    return change;
  }
  // A recorded step that removes a child the page no longer has in that place.
  void* removesAGoneChild() {
    QeDomNode* child = dom()->createElement(context, tree, "gone");
    EXPECT_TRUE(dom()->appendChild(context, content, child));
    void* change = recorded();
    EXPECT_TRUE(dom()->detach(context, child));
    EXPECT_TRUE(dom()->endChange(context, change));
    return change;
  }
  struct Step {
    uint64_t version;
    uint64_t leadsTo;
    void* dom;
    void* ink;
  };
  void* changeSet(const char* label, const std::vector<Step>& steps) {
    const QePageChangeSetParameters block{nullptr, 0};
    auto* set = static_cast<ChangeSet*>(
        keep(qeServices(context)->types->createObjectWithParams(context, QE_PageChangeSet, &block, sizeof block)));
    set->label = qeServices(context)->text->duplicate(context, label, -1);
    const auto* m = static_cast<const Methods*>(set->header.methods);
    for (const Step& s : steps)
      EXPECT_TRUE(m->addEntry(context, set, static_cast<uint32_t>(s.version), static_cast<uint32_t>(s.version >> 32),
                              static_cast<uint32_t>(s.leadsTo), static_cast<uint32_t>(s.leadsTo >> 32), s.dom,
                              nullptr, s.ink));
    return set;
  }
  int32_t replay(void* set, int64_t start, uint8_t* incomplete, uint8_t* remapped) {
    using Word = int32_t (*)(QeModuleContext*, void*, int64_t, void*, uint8_t*, uint8_t*);
    auto word = reinterpret_cast<Word>(const_cast<void*>(doc::page::methodsOf(page)->associationWords29to35[33 - 29]));
    return word(context, page, start, set, incomplete, remapped);
  }
  bool has(const char* name) const { return dom()->getAttribute(context, content, name) != nullptr; }
  int32_t depth() { return histories->getUndoStackDepth(engine, history); }

  _qeReference* document = nullptr;
  _qeReference* pageRef = nullptr;
  _qeReference* history = nullptr;
  _qeReference* contentRef = nullptr;
  const QeIHistoryManager* histories = nullptr;
  void* page = nullptr;
  void* tree = nullptr;
  QeDomNode* content = nullptr;
  std::vector<void*> held;
};

TEST_F(PageChangeReplayTest, StepsFollowOnFromTheStartVersion) {
  void* ink = keep(qeServices(context)->types->createObject(context, QE_InkChangeLog));
  ASSERT_NE(ink, nullptr);
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool a, b;
    uint8_t incomplete;
  };
  void* a = setsAttribute("a");
  void* b = setsAttribute("b");
  const Case cases[] = {
      {"both follow on", {{5, 7, a, nullptr}, {7, 9, b, nullptr}}, true, true, 0},
      {"a gap after the first", {{5, 7, a, nullptr}, {8, 9, b, nullptr}}, true, false, 1},
      {"an older step with an ink change", {{3, 5, nullptr, ink}, {5, 7, a, nullptr}}, false, false, 1},
      {"an older step without changes", {{3, 5, nullptr, nullptr}, {5, 7, b, nullptr}}, false, true, 0},
      {"the first step is newer", {{6, 7, a, nullptr}}, false, false, 1},
      {"only older steps that changed something", {{3, 4, a, nullptr}}, false, false, 1},
  };
  for (const Case& c : cases) {
    const int32_t before = depth();
    uint8_t incomplete = 9, remapped = 9;
    EXPECT_EQ(replay(changeSet("./page/content", c.steps), 5, &incomplete, &remapped), 1) << c.name;
    EXPECT_EQ(has("a"), c.a) << c.name;
    EXPECT_EQ(has("b"), c.b) << c.name;
    EXPECT_EQ(incomplete, c.incomplete) << c.name;
    EXPECT_EQ(remapped, 0) << c.name;
    // One transaction when a step was applied: one undo takes every applied step back.
    const bool applied = c.a || c.b;
    EXPECT_EQ(depth(), before + (applied ? 1 : 0)) << c.name;
    if (applied) {
      ASSERT_TRUE(histories->undo(engine, history)) << c.name;
    }
    EXPECT_FALSE(has("a") || has("b")) << c.name;
  }
}

TEST_F(PageChangeReplayTest, AStepThatNoLongerFitsEndsTheWalkAndEarlierStepsStay) {
  void* a = setsAttribute("a");
  void* gone = removesAGoneChild();
  uint8_t incomplete = 0, remapped = 9;
  EXPECT_EQ(replay(changeSet("./page/content", {{5, 7, a, nullptr}, {7, 9, gone, nullptr}}), 5, &incomplete, &remapped), 1);
  EXPECT_TRUE(has("a"));
  EXPECT_EQ(incomplete, 1);
  // An ink change log carries nothing this ink could replay: the step is left for processing again.
  void* ink = keep(qeServices(context)->types->createObject(context, QE_InkChangeLog));
  void* b = setsAttribute("b");
  EXPECT_EQ(replay(changeSet("./page/content", {{5, 7, b, nullptr}, {7, 9, a, ink}}), 5, &incomplete, &remapped), 1);
  EXPECT_TRUE(has("b"));
  EXPECT_EQ(incomplete, 1);
}

TEST_F(PageChangeReplayTest, ALabelThatIsNotOneElementTouchesNothing) {
  void* a = setsAttribute("a");
  for (const char* label : {"./page/*", "./page/nothing", ""}) {
    const int32_t before = depth();
    uint8_t incomplete = 9, remapped = 9;
    EXPECT_EQ(replay(changeSet(label, {{5, 7, a, nullptr}}), 5, &incomplete, &remapped), 0) << label;
    EXPECT_EQ(incomplete, 0) << label;
    EXPECT_EQ(remapped, 0) << label;
    EXPECT_FALSE(has("a")) << label;
    EXPECT_EQ(depth(), before) << label;
  }
  // Without steps: an empty transaction is committed.
  uint8_t incomplete = 9, remapped = 9;
  EXPECT_EQ(replay(changeSet("./page/content", {}), 5, &incomplete, &remapped), 1);
  EXPECT_EQ(incomplete, 0);
}

}  // namespace
}  // namespace doctest
