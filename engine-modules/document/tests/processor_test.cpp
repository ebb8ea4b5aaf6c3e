// The content processor through its function interface: construction and properties, listeners as a
// client registers them, processing of fields on a real page (no recognizer exists here: every request
// ends in an error and the end notifications, never a result), sync, cancel, stop and change sets.
// Fields are math fields: the math module, loaded from the same folder, gives them their field table.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "content/change_set.h"
#include "doc_engine.h"
#include "processor/processor.h"
#include "qe/alloc_walk.h"
#include "qe/config.h"

namespace doctest {
namespace {

struct Heard {
  std::mutex lock;
  std::vector<std::string> events;
  _qeReference* engine = nullptr;
  int32_t configuredAnswer = 1;
  // For listeners that call back into the processor.
  const QeIContentProcessorPriv* api = nullptr;
  _qeReference* processor = nullptr;
  void add(const std::string& event) {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(event);
  }
  std::vector<std::string> taken() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

Heard* heard(void* user) { return static_cast<Heard*>(user); }

std::string idOf(Heard* h, _qeReference* node) {
  const auto* fields = static_cast<const QeIContentFieldPriv*>(qeGetInterface(h->engine, QE_IContentFieldPriv));
  char buffer[64] = {};
  _qeString id{buffer, sizeof buffer - 1};
  if (fields->getId(h->engine, node, nullptr, &id)) return std::string(buffer, static_cast<size_t>(id.byteCount));
  const auto* areas = static_cast<const QeIActiveArea*>(qeGetInterface(h->engine, QE_IActiveArea));
  id = {buffer, sizeof buffer - 1};
  return areas->getId(h->engine, node, nullptr, &id) ? std::string(buffer, static_cast<size_t>(id.byteCount)) : "?";
}

QeIContentProcessorListener fullTable() {
  QeIContentProcessorListener t{};
  t.onAttached = [](void* u, QeRef, QeRef) { heard(u)->add("attached"); };
  t.onDetached = [](void* u, QeRef, QeRef) { heard(u)->add("detached"); };
  t.onConfigured = [](void* u, QeRef, QeRef, QeRef, QeRef) { return heard(u)->configuredAnswer; };
  // A result is applied at once, as the kit's patch thread would; its answer is heard too.
  t.onResultAvailable = [](void* u, QeRef, QeRef, QeRef f, QeRef result) {
    const auto* sets = static_cast<const QeIPageChangeSet*>(qeGetInterface(heard(u)->engine, QE_IPageChangeSet));
    heard(u)->add("result " + idOf(heard(u), f) + " " + std::to_string(sets->apply(heard(u)->engine, result)));
  };
  t.onError = [](void* u, QeRef, QeRef, QeRef f, int32_t code) {
    heard(u)->add("error " + idOf(heard(u), f) + " " + std::to_string(code));
  };
  t.onFieldProcessingStart = [](void* u, QeRef, QeRef, QeRef f) { heard(u)->add("fieldStart " + idOf(heard(u), f)); };
  t.onActiveAreaProcessingStart = [](void* u, QeRef, QeRef, QeRef a) {
    heard(u)->add("areaStart " + idOf(heard(u), a));
  };
  t.onPageProcessingStart = [](void* u, QeRef, QeRef) { heard(u)->add("pageStart"); };
  t.onFieldProcessingEnd = [](void* u, QeRef, QeRef, QeRef f) { heard(u)->add("fieldEnd " + idOf(heard(u), f)); };
  t.onActiveAreaProcessingEnd = [](void* u, QeRef, QeRef, QeRef a) { heard(u)->add("areaEnd " + idOf(heard(u), a)); };
  t.onPageProcessingEnd = [](void* u, QeRef, QeRef) { heard(u)->add("pageEnd"); };
  t.onErrorEx = [](void* u, QeRef, QeRef, QeRef f, int32_t code, QeRef, const char* text) {
    heard(u)->add("errorEx " + idOf(heard(u), f) + " " + std::to_string(code) + " " + text);
  };
  return t;
}

class ProcessorTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    api = static_cast<const QeIContentProcessorPriv*>(qeGetInterface(engine, QE_IContentProcessorPriv));
    contents = static_cast<const QeIContentPriv*>(qeGetInterface(engine, QE_IContentPriv));
    ASSERT_TRUE(api && contents);
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    const std::string path = (root / "p.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    _qeReference* d = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(d, nullptr);
    page = keep(docs->addPage(engine, d));
    content = keep(pages->getContent2(engine, page));
    ASSERT_NE(content, nullptr);
    h.engine = engine;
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
  _qeReference* field(int32_t type, const std::string& id) {
    const _qeString text{id.c_str(), static_cast<int32_t>(id.size())};
    return keep(contents->addNewField(engine, content, type, nullptr, const_cast<_qeString*>(&text)));
  }
  _qeReference* processor(bool stopCancels = false) {
    const QeContentProcessorParameters block{static_cast<uint8_t>(stopCancels ? 1 : 0), {0, 0, 0}, nullptr};
    return keep(qeCreateObjectEx(engine, QE_ContentProcessor, &block, sizeof block));
  }
  _qeReference* listener(Heard* into, const QeIContentProcessorListener* table) {
    const QeUserObjectParameters parameters{into, nullptr};
    _qeReference* user = keep(qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters));
    const auto* priv = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    if (table) priv->registerInterface(engine, user, QE_IContentProcessorListener, table);
    return user;
  }
  // A processor with a full listener, attached.
  _qeReference* listening(bool stopCancels = false) {
    static const QeIContentProcessorListener kTable = fullTable();
    _qeReference* p = processor(stopCancels);
    if (!p || !api->addListener(engine, p, listener(&h, &kTable))) return nullptr;
    h.taken();
    return p;
  }
  void* object(_qeReference* reference) { return qeServices(context)->references->resolveReference(context, reference); }

  const QeIContentProcessorPriv* api = nullptr;
  const QeIContentPriv* contents = nullptr;
  _qeReference* page = nullptr;
  _qeReference* content = nullptr;
  Heard h;
  std::vector<_qeReference*> owned;
};

const char kNoRecognizer[] = "; no recognizer can process fields of type ";

TEST_F(ProcessorTest, ConstructionAndProperties) {
  for (int32_t size : {0, 4, 12}) {
    const unsigned char block[12] = {};
    EXPECT_EQ(qeCreateObjectEx(engine, QE_ContentProcessor, block, size), nullptr) << size;
    EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_CONSTRUCTOR) << size;
  }
  _qeReference* p = keep(qeCreateObject(engine, QE_ContentProcessor));
  ASSERT_NE(p, nullptr) << message();
  EXPECT_EQ(api->isCanceling(engine, p), 0);
  _qeReference* manager = keep(api->getConfigurationManager(engine, p));
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, object(manager), QE_ConfigurationManager));

  // A given manager is the processor's; anything else is refused.
  const QeContentProcessorParameters given{0, {0, 0, 0}, manager};
  _qeReference* withManager = keep(qeCreateObjectEx(engine, QE_ContentProcessor, &given, sizeof given));
  ASSERT_NE(withManager, nullptr);
  _qeReference* same = keep(api->getConfigurationManager(engine, withManager));
  EXPECT_EQ(object(same), object(manager));
  const QeContentProcessorParameters wrong{0, {0, 0, 0}, page};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_ContentProcessor, &wrong, sizeof wrong), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);

  int32_t four = 0;
  int64_t eight = 0;
  uint8_t one = 9;
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_MAX_FIELDS, &four, 4));
  EXPECT_EQ(four, 20);
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_MAX_TEXT_FIELDS, &four, 4));
  EXPECT_EQ(four, 16);
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_IDLE_TIMEOUT, &eight, 8));
  EXPECT_EQ(eight, 30000000);
  EXPECT_FALSE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_IDLE_TIMEOUT, &four, 4));
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_CHECK_TEXT_STRUCTURE, &one, 1));
  EXPECT_EQ(one, 0);
  one = 1;
  EXPECT_TRUE(qeSetProperty(engine, p, QE_CONTENT_PROCESSOR_CHECK_TEXT_STRUCTURE, &one, 1));
  one = 0;
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_CHECK_TEXT_STRUCTURE, &one, 1));
  EXPECT_EQ(one, 1);
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_FIELD_COUNT, &four, 4));
  EXPECT_EQ(four, 0);
  EXPECT_FALSE(qeSetProperty(engine, p, QE_CONTENT_PROCESSOR_FIELD_COUNT, &four, 4));
  EXPECT_EQ(qeGetError(engine), QE_READ_ONLY_PROPERTY);
}

TEST_F(ProcessorTest, EntriesCheckTheirArguments) {
  _qeReference* p = processor();
  ASSERT_NE(p, nullptr);
  _qeReference* text = field(QE_FIELD_MATH, "t");
  ASSERT_NE(text, nullptr);
  // A target that is no processor.
  EXPECT_EQ(api->sync(engine, page), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "target is not a qeContentProcessor");
  EXPECT_EQ(api->isCanceling(engine, text), -1);
  // Fields and pages of the wrong kind.
  EXPECT_EQ(api->isProcessPending(engine, p, page), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api->process(engine, p, content, QE_CONTENT_PROCESSOR_RECOGNIZE), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api->isProcessPendingOnPage(engine, p, text), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api->monitorPage(engine, p, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  // Actions: beautifying is for shapes only.
  for (int32_t action : {1, 2, -1}) {
    EXPECT_EQ(api->process(engine, p, text, action), 0) << action;
    EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT) << action;
  }
  EXPECT_EQ(api->isProcessPending(engine, p, text), 0);
  EXPECT_EQ(api->isProcessPendingOnPage(engine, p, page), 0);
}

TEST_F(ProcessorTest, ListenerRegistry) {
  _qeReference* p = processor();
  ASSERT_NE(p, nullptr);
  static const QeIContentProcessorListener kTable = fullTable();
  _qeReference* l = listener(&h, &kTable);
  ASSERT_EQ(api->addListener(engine, p, l), 1) << message();
  EXPECT_EQ(api->addListener(engine, p, l), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  Heard other;
  EXPECT_EQ(api->addListener(engine, p, listener(&other, nullptr)), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api->removeListener(engine, p, l), 1);
  EXPECT_EQ(api->removeListener(engine, p, l), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  EXPECT_EQ(h.taken(), (std::vector<std::string>{"attached", "detached"}));
  // A table without slots is a listener that hears nothing.
  static const QeIContentProcessorListener kEmpty{};
  EXPECT_EQ(api->addListener(engine, p, listener(&other, &kEmpty)), 1);
}

TEST_F(ProcessorTest, NoRecognizerGivesStartErrorAndEndNeverAResult) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  _qeReference* text = field(QE_FIELD_MATH, "t");
  ASSERT_EQ(api->process(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE), 1) << message();
  // The start calls come on the caller's thread, before process answers.
  EXPECT_EQ(h.taken(), (std::vector<std::string>{"pageStart", "fieldStart t"}));
  ASSERT_EQ(api->sync(engine, p), 1);
  const std::string code = std::to_string(QE_NO_SUCH_TYPE);
  EXPECT_EQ(h.taken(), (std::vector<std::string>{"error t " + code, "errorEx t " + code + " " + kNoRecognizer + "2 here",
                                                 "fieldEnd t", "pageEnd"}));
  EXPECT_EQ(api->isProcessPending(engine, p, text), 0);
  EXPECT_EQ(api->isProcessPendingOnPage(engine, p, page), 0);
  // The failed entry starts afresh on the next request.
  ASSERT_EQ(api->process(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->sync(engine, p), 1);
  EXPECT_EQ(h.taken().size(), 6u);
}

TEST_F(ProcessorTest, TwoFieldsOfOnePageAndAnActiveArea) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  _qeReference* a = field(QE_FIELD_MATH, "area/s");
  _qeReference* b = field(QE_FIELD_MATH, "area/t");
  _qeReference* loose = field(QE_FIELD_MATH, "x");
  ASSERT_TRUE(a && b && loose);
  // The worker is held off until all three are asked for: it needs the processor's state lock, which this
  // thread holds (recursively, as process takes it too).
  {
    std::lock_guard<std::recursive_mutex> holdOff(*static_cast<doc::processor::Processor*>(object(p))->stateLock);
    ASSERT_EQ(api->process(engine, p, a, QE_CONTENT_PROCESSOR_RECOGNIZE), 1) << message();
    ASSERT_EQ(api->process(engine, p, b, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
    ASSERT_EQ(api->process(engine, p, loose, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  }
  ASSERT_EQ(api->sync(engine, p), 1);
  std::vector<std::string> events;
  for (const std::string& e : h.taken())
    if (e.rfind("error", 0) != 0) events.push_back(e);
  // One page start; the area starts with its first field and ends with its last; one page end at the end.
  const std::vector<std::string> starts = {"pageStart", "areaStart area", "fieldStart area/s", "fieldStart area/t",
                                           "fieldStart x"};
  ASSERT_GE(events.size(), starts.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5), starts);
  EXPECT_EQ(std::vector<std::string>(events.begin() + 5, events.end()),
            (std::vector<std::string>{"fieldEnd area/s", "fieldEnd area/t", "areaEnd area", "fieldEnd x", "pageEnd"}));
}

TEST_F(ProcessorTest, PastTheLimitAFieldIsAskedToProcessLater) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  const int32_t one = 1;
  ASSERT_TRUE(qeSetProperty(engine, p, QE_CONTENT_PROCESSOR_MAX_FIELDS, &one, 4));
  _qeReference* a = field(QE_FIELD_MATH, "a");
  _qeReference* b = field(QE_FIELD_MATH, "b");
  {
    // The worker waits, so that the first field is still pending when the second one comes.
    std::lock_guard<std::recursive_mutex> holdOff(*static_cast<doc::processor::Processor*>(object(p))->stateLock);
    ASSERT_EQ(api->process(engine, p, a, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
    ASSERT_EQ(api->process(engine, p, b, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
    EXPECT_EQ(api->isProcessPending(engine, p, b), 1);
  }
  ASSERT_EQ(api->sync(engine, p), 1);
  std::vector<std::string> events;
  for (const std::string& e : h.taken())
    if (e.rfind("error", 0) != 0) events.push_back(e);
  EXPECT_EQ(events, (std::vector<std::string>{"pageStart", "fieldStart a", "fieldEnd a",
                                              "result b " + std::to_string(QE_CHANGE_SET_PROCESS_REQUIRED)}));
  // With the first one out of the way (failed, then retired), the second one is processed.
  ASSERT_EQ(api->process(engine, p, b, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->sync(engine, p), 1);
  events = h.taken();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "fieldStart b");
  EXPECT_EQ(events.back(), "pageEnd");
}

// What the page tells its listeners, called as the page calls them: a result changed from outside starts
// and ends its field; removal of a field without a request in flight tells nothing.
TEST_F(ProcessorTest, ResultChangesFromOutside) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(api->monitorPage(engine, p, page), 1);
  _qeReference* a = field(QE_FIELD_MATH, "area/a");
  void* processorObject = object(p);
  const auto* listenerTable = static_cast<const QePageUpdateListenerImpl*>(
      qeServices(context)->objects->queryInterface(context, processorObject, QE_IPageUpdateListener));
  ASSERT_NE(listenerTable, nullptr);
  void* pageObject = object(page);
  QeDomNode* node = qeServices(context)->dom->nodeOfObject(context, object(a));
  void* tree = qeServices(context)->dom->ownerTree(context, node);
  listenerTable->onContentFieldResultGroupUpdate(context, processorObject, pageObject, tree, node, 1, 1);
  EXPECT_EQ(h.taken(), (std::vector<std::string>{"pageStart", "areaStart area", "fieldStart area/a", "fieldEnd area/a",
                                                 "areaEnd area", "pageEnd"}));
  // In the middle of a group the area neither starts nor ends, and the page stays started until the last.
  listenerTable->onContentFieldResultGroupUpdate(context, processorObject, pageObject, tree, node, 0, 0);
  EXPECT_EQ(h.taken(), (std::vector<std::string>{"pageStart", "fieldStart area/a", "fieldEnd area/a"}));
  listenerTable->onContentFieldResultGroupUpdate(context, processorObject, pageObject, tree, node, 1, 0);
  EXPECT_EQ(h.taken(), (std::vector<std::string>{"fieldStart area/a", "fieldEnd area/a", "areaEnd area", "pageEnd"}));
}

TEST_F(ProcessorTest, DrawingFieldsAndConfigure) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  _qeReference* drawing = field(QE_FIELD_DRAWING, "d");
  ASSERT_EQ(api->process(engine, p, drawing, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->configure(engine, p, drawing, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->refreshResources(engine, p, drawing), 1);
  ASSERT_EQ(api->sync(engine, p), 1);
  EXPECT_TRUE(h.taken().empty());
  int32_t count = -1;
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_FIELD_COUNT, &count, 4));
  EXPECT_EQ(count, 0);
  // Configuring sends no start; without a recognizer it fails and ends the field.
  _qeReference* text = field(QE_FIELD_MATH, "t");
  ASSERT_EQ(api->configure(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->sync(engine, p), 1);
  const std::vector<std::string> events = h.taken();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].rfind("error t", 0), 0u);
  EXPECT_EQ(events[2], "fieldEnd t");
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_FIELD_COUNT, &count, 4));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(api->refreshResources(engine, p, text), 1);
}

TEST_F(ProcessorTest, CancelAndStop) {
  _qeReference* p = listening(true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(api->cancel(engine, p), 1);
  EXPECT_EQ(api->isCanceling(engine, p), 0);
  _qeReference* text = field(QE_FIELD_MATH, "t");
  ASSERT_EQ(api->process(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  EXPECT_EQ(api->cancel(engine, p), 1);
  // The field ends once: on the cancelling thread when the worker had not reached it, else on the worker
  // after its failure (a cancel then ends nothing twice).
  std::vector<std::string> events = h.taken();
  if (events.size() == 6) {
    EXPECT_EQ(events[2].rfind("error t", 0), 0u);
    events.erase(events.begin() + 2, events.begin() + 4);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"pageStart", "fieldStart t", "fieldEnd t", "pageEnd"}));
  ASSERT_EQ(api->sync(engine, p), 1);
  EXPECT_TRUE(h.taken().empty());

  // Stopping (the active-object interface) cancels for good with stop-cancels set.
  void* processorObject = object(p);
  struct Active {
    int32_t (*isWorkerThread)(QeModuleContext*, void*);
    void (*stop)(QeModuleContext*, void*);
  };
  const auto* active = static_cast<const Active*>(qeServices(context)->objects->queryInterface(context, processorObject, 6));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->isWorkerThread(context, processorObject), 0);
  active->stop(context, processorObject);
  active->stop(context, processorObject);
  EXPECT_EQ(api->cancel(engine, p), 0);
  EXPECT_EQ(message(), "Cancel called while destroying ContentProcessor");
  EXPECT_EQ(api->isCanceling(engine, p), 1);
  EXPECT_EQ(api->sync(engine, p), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  EXPECT_EQ(api->process(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE), 0);
  EXPECT_EQ(message(), "Cannot start process: Content Processor is stopping or canceling");
  EXPECT_EQ(api->isProcessPending(engine, p, text), -1);
  EXPECT_EQ(message(), "Cannot provide processing state: content processor is stopping");
  EXPECT_EQ(api->isProcessPendingOnPage(engine, p, page), -1);
  EXPECT_EQ(message(), "Processing state requested while destroying ContentProcessor");
  EXPECT_EQ(api->refreshResources(engine, p, text), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
}

// A listener called on the worker that waits for the worker would wait forever: refused.
TEST_F(ProcessorTest, SyncAndCancelFromTheWorkerAreRefused) {
  QeIContentProcessorListener table{};
  table.onError = [](void* u, QeRef, QeRef, QeRef, int32_t) {
    Heard* me = heard(u);
    const int32_t synced = me->api->sync(me->engine, me->processor);
    const int32_t syncError = qeGetError(me->engine);
    const int32_t canceled = me->api->cancel(me->engine, me->processor);
    me->add(std::to_string(synced) + " " + std::to_string(syncError) + " " + std::to_string(canceled) + " " +
            std::to_string(qeGetError(me->engine)));
  };
  _qeReference* p = processor();
  ASSERT_NE(p, nullptr);
  h.api = api;
  h.processor = p;
  ASSERT_EQ(api->addListener(engine, p, listener(&h, &table)), 1);
  ASSERT_EQ(api->process(engine, p, field(QE_FIELD_MATH, "t"), QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->sync(engine, p), 1);
  const std::string refused = std::to_string(QE_NOT_PERMITTED_FROM_THIS_THREAD);
  EXPECT_EQ(h.taken(), (std::vector<std::string>{"0 " + refused + " 0 " + refused}));
  EXPECT_EQ(api->isCanceling(engine, p), 0);
}

TEST_F(ProcessorTest, TwoCancelsFromTwoThreads) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  int32_t first = -1, second = -1;
  std::thread a([&] { first = api->cancel(engine, p); });
  std::thread b([&] { second = api->cancel(engine, p); });
  a.join();
  b.join();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(api->isCanceling(engine, p), 0);
  EXPECT_EQ(api->sync(engine, p), 1);
}

TEST_F(ProcessorTest, MonitoringAPage) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(api->unMonitorPage(engine, p, page), 1);
  ASSERT_EQ(api->monitorPage(engine, p, page), 1) << message();
  EXPECT_EQ(api->monitorPage(engine, p, page), 1);
  auto* self = static_cast<doc::processor::Processor*>(object(p));
  EXPECT_EQ(self->pages.count, 1u);
  // A page with entries stays monitored.
  _qeReference* text = field(QE_FIELD_MATH, "t");
  ASSERT_EQ(api->process(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->sync(engine, p), 1);
  EXPECT_EQ(api->unMonitorPage(engine, p, page), 1);
  EXPECT_EQ(self->pages.count, 1u);
  EXPECT_EQ(self->pages.data[0].explicitly, 0);
  // Removing the field retires its entry, and with it the page.
  const _qeString id{"t", 1};
  ASSERT_EQ(contents->removeField(engine, content, nullptr, const_cast<_qeString*>(&id)), 1) << message();
  ASSERT_EQ(api->sync(engine, p), 1);
  int32_t count = -1;
  EXPECT_TRUE(qeGetProperty(engine, p, QE_CONTENT_PROCESSOR_FIELD_COUNT, &count, 4));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(self->pages.count, 0u);
}

TEST_F(ProcessorTest, ChangeSetsComeBackToTheirEntry) {
  _qeReference* p = listening();
  ASSERT_NE(p, nullptr);
  _qeReference* text = field(QE_FIELD_MATH, "t");
  ASSERT_EQ(api->process(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE), 1);
  ASSERT_EQ(api->sync(engine, p), 1);
  h.taken();
  auto* self = static_cast<doc::processor::Processor*>(object(p));
  ASSERT_EQ(self->entries.count, 1u);
  const doc::processor::Entry* entry = self->entries.data[0];
  EXPECT_STREQ(entry->path, "./page/content/mathField[@id=\"t\"]");
  const auto* changeSets = static_cast<const QeIPageChangeSet*>(qeGetInterface(engine, QE_IPageChangeSet));
  auto make = [&](const char* label, int64_t stamp) {
    auto* set = static_cast<doc::changeset::ChangeSet*>(entry->current);
    const QePageChangeSetParameters block{object(p), 0};
    _qeReference* made = keep(qeCreateObjectEx(engine, QE_PageChangeSet, &block, sizeof block));
    auto* s = static_cast<doc::changeset::ChangeSet*>(object(made));
    s->label = qeServices(context)->text->duplicate(context, label, -1);
    s->stamp = stamp;
    static_cast<const doc::changeset::Methods*>(set->header.methods)->setTarget(context, s, object(p));
    return made;
  };
  // A set of the entry without records applies nothing; one of an earlier life of the entry neither.
  EXPECT_EQ(changeSets->apply(engine, make(entry->path, entry->created)), QE_CHANGE_SET_APPLIED) << message();
  EXPECT_EQ(changeSets->apply(engine, make(entry->path, entry->created - 1)), QE_CHANGE_SET_APPLIED);
  // A path no entry has is not applied.
  EXPECT_EQ(changeSets->apply(engine, make("./page/content/mathField[@id=\"u\"]", entry->created)), QE_CHANGE_SET_APPLIED);
  // Recorded changes need the page's own application, which does not exist yet: refused, not dropped.
  _qeReference* withRecord = make(entry->path, entry->created);
  auto* s = static_cast<doc::changeset::ChangeSet*>(object(withRecord));
  // Any object stands for the recorded change: the set does not own it and nothing reads it.
  void* change = object(content);
  ASSERT_TRUE(static_cast<const doc::changeset::Methods*>(s->header.methods)->addEntry(context, s, 5, 0, 0, 0, change, nullptr, nullptr));
  EXPECT_EQ(changeSets->apply(engine, withRecord), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  // Once stopping, nothing is applied.
  using Stop = void (*)(QeModuleContext*, void*);
  const auto* active = static_cast<const Stop*>(qeServices(context)->objects->queryInterface(context, object(p), 6));
  ASSERT_NE(active, nullptr);
  active[1](context, object(p));
  EXPECT_EQ(changeSets->apply(engine, make(entry->path, entry->created)), -1);
  EXPECT_EQ(message(), "Cannot apply patch while canceling");
  EXPECT_TRUE(h.taken().empty());
}

// Every allocation of a processing request failed once, on the caller's thread or the worker's: a refused
// request reports, a worker failure ends the field; nothing leaks and the processor stays usable.
TEST_F(ProcessorTest, EveryFailedAllocationOfARequestIsSurvived) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  _qeReference* text = field(QE_FIELD_MATH, "w");
  ASSERT_NE(text, nullptr);
  _qeReference* p = nullptr;
  Heard local;
  local.engine = engine;
  static const QeIContentProcessorListener kTable = fullTable();
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        if (p) qeReleaseObject(engine, p);
        p = qeCreateObject(engine, QE_ContentProcessor);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(api->addListener(engine, p, listener(&local, &kTable)), 1);
        ASSERT_EQ(api->sync(engine, p), 1);
        local.taken();
      },
      [&] { return api->process(engine, p, text, QE_CONTENT_PROCESSOR_RECOGNIZE) == 1 && api->sync(engine, p) == 1; },
      [&](bool ok, uint64_t failAt) {
        qeAllocSeamDisarm();
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        }
        if (!ok) {
          EXPECT_NE(qeGetError(engine), 0) << failAt;
        }
        // Whatever failed, the processor still answers and a field is never left pending.
        EXPECT_EQ(api->sync(engine, p), 1) << failAt;
        EXPECT_EQ(api->isProcessPending(engine, p, text), 0) << failAt;
        for (const std::string& e : local.taken()) EXPECT_EQ(e.rfind("result", 0), std::string::npos) << failAt;
      });
  EXPECT_EQ(walk.allocations, walk.failedRuns);
  if (p) qeReleaseObject(engine, p);
}

}  // namespace
}  // namespace doctest
