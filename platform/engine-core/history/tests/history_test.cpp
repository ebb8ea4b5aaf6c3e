// History managers through the module services, with DOM trees as the recorded objects.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qe/dom.h"
#include "qe/history.h"

namespace {

constexpr int32_t kListenerType = 9100;
QeModuleContext* gContext = nullptr;
std::vector<std::string> gEvents;

#define EVENT(name) [](QeModuleContext*, void*) { gEvents.push_back(name); }
const QeTransactionListener kListener = {
    EVENT("begin"),
    [](QeModuleContext*, void*, int32_t quiet) { gEvents.push_back(quiet ? "end quietly" : "end"); },
    EVENT("end quietly"),
    EVENT("group("),
    EVENT(")group"),
    EVENT("suspend"),
    EVENT("resume"),
};
#undef EVENT

const void* listenerInterface(QeModuleContext*, int32_t id) {
  return id == QE_ITransactionListener ? &kListener : nullptr;
}
uint32_t listenerSize() { return sizeof(QeObjectHeader); }
int32_t construct(QeModuleContext*, void*) { return 1; }
void destroy(QeModuleContext*, void*) {}
extern const QeTypeDescriptor kListenerDescriptor;
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kListenerDescriptor};
const QeClassRecord kClass = {listenerSize, &kMethods, &kConstructors, listenerInterface, nullptr, nullptr};
const QeTypeDescriptor kListenerDescriptor = {QE_KIND_TYPE, 0, kListenerType, QE_UserObjectBase, -1, &kClass,
                                              nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t registerListener(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return qeServices(gContext)->types->registerType(gContext, &kListenerDescriptor);
}
int32_t enumerate(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
const QeModuleDescriptor kListenerModule = {QE_MODULE_MAGIC, "HistoryListener", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                            enumerate,       nullptr,           registerListener,  {0, 0}};

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&kListenerModule};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    services = qeServices(gContext);
    history = services->history;
    dom = services->dom;
    api = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
    gEvents.clear();
  }
  void TearDown() override {
    for (_qeReference* r : references) qeReleaseObject(engine, r);
    for (void* object : held) services->holds->releaseObject(gContext, object);
    qeDestroyEngine(engine);
  }
  void* hold(void* object) {
    if (object) held.push_back(services->holds->holdNewObject(gContext, object));
    return object;
  }
  void* newHistory() { return hold(services->types->createObject(gContext, QE_HistoryManager)); }
  // A tree whose edits the history records; the element "root" is its document element.
  void* newTree(void* into) {
    QeDomTreeParameters block{0, 0};
    void* tree = hold(services->types->createObjectWithParams(gContext, QE_DomTree, &block, sizeof block));
    EXPECT_EQ(dom->setHistory(gContext, tree, into), 1);
    roots.push_back(dom->createElement(gContext, tree, "root"));
    EXPECT_EQ(dom->appendChild(gContext, dom->documentNode(gContext, tree), roots.back()), 1);
    return tree;
  }
  // One committed edit: an element appended to the tree's root.
  void edit(void* tree, QeDomNode* root, void* in) {
    ASSERT_EQ(history->beginTransaction(gContext, in), 1);
    ASSERT_EQ(dom->appendChild(gContext, root, dom->createElement(gContext, tree, "e")), 1);
    ASSERT_EQ(history->commitTransaction(gContext, in, 0, 0), 1);
  }
  int32_t children(QeDomNode* root) { return dom->countChildElements(gContext, root, nullptr); }
  // The client's view of a history, for its counts.
  _qeReference* reference(void* object) {
    _qeReference* r = services->references->newReference(gContext, object, 0);
    references.push_back(r);
    return r;
  }

  _qeReference* engine = nullptr;
  const QeServiceDirectory* services = nullptr;
  const QeHistoryServices* history = nullptr;
  const QeDomServices* dom = nullptr;
  const QeIHistoryManager* api = nullptr;
  std::vector<void*> held;
  std::vector<QeDomNode*> roots;
  std::vector<_qeReference*> references;
};

TEST_F(History, DepthLimitDropsTheOldestCommits) {
  void* h = newHistory();
  void* tree = newTree(h);
  _qeReference* client = reference(h);
  ASSERT_EQ(api->setMaximumUndoStackDepth(engine, client, 3), 1);
  for (int i = 0; i < 5; ++i) edit(tree, roots[0], h);
  EXPECT_EQ(api->getUndoStackDepth(engine, client), 3);
  ASSERT_EQ(api->setMaximumUndoStackDepth(engine, client, 1), 1);
  EXPECT_EQ(api->getUndoStackDepth(engine, client), 1);
  EXPECT_EQ(api->setMaximumUndoStackDepth(engine, client, -1), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  // Only the last edit can still be undone.
  ASSERT_EQ(api->undo(engine, client), 1);
  EXPECT_EQ(children(roots[0]), 5 - 1);
  EXPECT_EQ(api->undo(engine, client), 0);
}

TEST_F(History, PurgeFactorTrimsAShareAtOnce) {
  struct Case {
    float factor;
    int32_t afterOverflow;
  };
  for (const Case& c : {Case{0.0f, 10}, Case{0.5f, 5}, Case{0.25f, 8}, Case{1.0f, 1}}) {
    void* h = newHistory();
    void* tree = newTree(h);
    _qeReference* client = reference(h);
    ASSERT_EQ(api->preventUndo(engine, client), 1);  // the tree's set-up
    ASSERT_EQ(api->setMaximumUndoStackDepth(engine, client, 10), 1);
    ASSERT_EQ(api->setAutoPurgeFactor(engine, client, c.factor), 1);
    for (int i = 0; i < 10; ++i) edit(tree, roots.back(), h);
    EXPECT_EQ(api->getUndoStackDepth(engine, client), 10) << c.factor;
    edit(tree, roots.back(), h);
    EXPECT_EQ(api->getUndoStackDepth(engine, client), c.afterOverflow) << c.factor;
  }
}

TEST_F(History, ChildCommitsJoinTheParentsTransaction) {
  void* document = newHistory();
  void* page = newHistory();
  void* pageTree = newTree(page);
  _qeReference* documentClient = reference(document);
  _qeReference* pageClient = reference(page);
  const int32_t pageDepth = api->getUndoStackDepth(engine, pageClient);  // the tree's set-up
  ASSERT_EQ(history->setParent(gContext, page, document), 1);
  EXPECT_EQ(history->setParent(gContext, document, page), 0);  // no cycles

  const uint64_t version = history->version(gContext, document);
  ASSERT_EQ(history->beginTransaction(gContext, document), 1);
  edit(pageTree, roots[0], page);
  edit(pageTree, roots[0], page);
  EXPECT_NE(history->version(gContext, document), version);
  ASSERT_EQ(history->commitTransaction(gContext, document, 0, 5), 1);

  EXPECT_EQ(api->getUndoStackDepth(engine, documentClient), 1);
  EXPECT_EQ(api->getUndoStackDepth(engine, pageClient), pageDepth);
  ASSERT_EQ(api->undo(engine, documentClient), 1);
  EXPECT_EQ(children(roots[0]), 0);
  ASSERT_EQ(api->redo(engine, documentClient), 1);
  EXPECT_EQ(children(roots[0]), 2);

  // Without an open parent transaction, the child keeps its own commits.
  edit(pageTree, roots[0], page);
  EXPECT_EQ(api->getUndoStackDepth(engine, pageClient), pageDepth + 1);
}

TEST_F(History, RollbackUndoesOnlyTheInnermostTransaction) {
  void* h = newHistory();
  void* tree = newTree(h);
  ASSERT_EQ(history->beginTransaction(gContext, h), 1);
  ASSERT_EQ(dom->appendChild(gContext, roots[0], dom->createElement(gContext, tree, "kept")), 1);
  ASSERT_EQ(history->beginTransaction(gContext, h), 1);
  QeDomNode* parent = dom->createElement(gContext, tree, "parent");
  ASSERT_EQ(dom->appendChild(gContext, roots[0], parent), 1);
  ASSERT_EQ(dom->appendChild(gContext, parent, dom->createElement(gContext, tree, "child")), 1);
  ASSERT_EQ(history->rollbackTransaction(gContext, h), 1);
  EXPECT_EQ(children(roots[0]), 1);
  EXPECT_EQ(dom->forEachMatch(gContext, tree, nullptr, nullptr, nullptr, "//child"), 0);
  ASSERT_EQ(history->commitTransaction(gContext, h, 0, 0), 1);
  EXPECT_EQ(children(roots[0]), 1);
}

TEST_F(History, ListenersHearTransactionsGroupsAndSuspension) {
  void* h = newHistory();
  void* tree = newTree(h);
  void* listener = hold(services->types->createObject(gContext, kListenerType));
  ASSERT_EQ(history->setModel(gContext, h, listener, 0), 1);
  EXPECT_EQ(history->setModel(gContext, h, listener, 0), 0);  // once only

  ASSERT_EQ(history->beginTransaction(gContext, h), 1);
  ASSERT_EQ(history->beginTransaction(gContext, h), 1);  // nested: no second begin
  ASSERT_EQ(history->commitTransaction(gContext, h, 0, 0), 1);
  ASSERT_EQ(history->commitTransaction(gContext, h, 0, 0), 1);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"begin", "end"}));

  gEvents.clear();
  history->suspendListeners(gContext, h, 1);
  edit(tree, roots[0], h);
  history->suspendListeners(gContext, h, 0);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"suspend", "resume"}));

  ASSERT_EQ(history->setModel(gContext, h, listener, 1), 1);
  gEvents.clear();
  edit(tree, roots[0], h);
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(History, LogGroupsReachTheListeners) {
  void* h = newHistory();
  void* listener = hold(services->types->createObject(gContext, kListenerType));
  ASSERT_EQ(history->setModel(gContext, h, listener, 0), 1);
  void* log = hold(services->types->createObject(gContext, QE_DomTreeHistory));
  ASSERT_NE(log, nullptr) << qeGetErrorMessage(engine);
  ASSERT_EQ(history->attachLog(gContext, log, h), 1);
  history->beginGroup(gContext, log);
  history->endGroup(gContext, log, 0, 0);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"group(", ")group"}));
}

TEST_F(History, ModelLockIsRecursiveAndHeldAgainstOtherThreads) {
  void* h = newHistory();
  history->lock(gContext, h);
  history->lock(gContext, h);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    history->lock(gContext, h);
    entered = true;
    history->unlock(gContext, h);
  });
  history->unlock(gContext, h);
  EXPECT_FALSE(entered);  // still held once by this thread
  history->unlock(gContext, h);
  other.join();
  EXPECT_TRUE(entered);
}

// The queries a document module relies on: a history's parent, whether it is in use, and the hand-over of
// the version counter to a history that replaces another.
TEST_F(History, ParentInUseAndHandOver) {
  void* document = newHistory();
  void* page = newHistory();
  EXPECT_EQ(history->parentOf(gContext, page), nullptr);
  ASSERT_EQ(history->setParent(gContext, page, document), 1);
  EXPECT_EQ(history->parentOf(gContext, page), document);

  EXPECT_EQ(history->isBusy(gContext, page), 0);
  ASSERT_EQ(history->beginTransaction(gContext, page), 1);
  EXPECT_EQ(history->isBusy(gContext, page), 1);
  ASSERT_EQ(history->commitTransaction(gContext, page, 0, 0), 1);
  EXPECT_EQ(history->isBusy(gContext, page), 0);
  // The model lock counts when another thread holds it, not for its own holder.
  history->lock(gContext, page);
  EXPECT_EQ(history->isBusy(gContext, page), 0);
  int32_t seen = -1;
  std::thread([&] { seen = history->isBusy(gContext, page); }).join();
  EXPECT_EQ(seen, 1);
  history->unlock(gContext, page);

  void* tree = newTree(document);
  edit(tree, roots.back(), document);
  edit(tree, roots.back(), document);
  void* replacing = newHistory();
  ASSERT_EQ(history->handOver(gContext, document, replacing), 1);
  EXPECT_GT(history->version(gContext, replacing), history->version(gContext, document));
  EXPECT_EQ(history->handOver(gContext, document, tree), 0);
}

}  // namespace
