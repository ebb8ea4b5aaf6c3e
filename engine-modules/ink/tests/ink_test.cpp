// The ink object: construction, its listeners and the notification bracket, with client listeners that
// are user objects registering QE_ZOreChangeListener and QE_ZOreUpdateListener tables.
#include <functional>
#include <string>
#include <vector>

#include "ink_engine.h"
#include "ink_object.h"
#include "qe/history.h"

namespace inktest {
namespace {

using ink::Ink;

// A client listener: a user object whose tables record what it is told.
struct Listener {
  Listener(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void(int32_t)> onValue;
  _qeReference* userObject = nullptr;
  _qeReference* self = nullptr;  // as the ink hands it to the callbacks
  bool destroyed = false;
};

void record(void* user, const std::string& what) {
  auto* l = static_cast<Listener*>(user);
  if (l->log) l->log->push_back(l->name + ":" + what);
}

QeZOreChangeListenerClient changeTable() {
  QeZOreChangeListenerClient table{};
  table.onAttached = [](void* user, _qeReference*, _qeReference*) { record(user, "attached"); };
  table.onDetached = [](void* user, _qeReference*, _qeReference*) { record(user, "detached"); };
  table.onValue = [](void* user, _qeReference* self, _qeReference*, int32_t value) {
    record(user, "value " + std::to_string(value));
    static_cast<Listener*>(user)->self = self;
    if (static_cast<Listener*>(user)->onValue) static_cast<Listener*>(user)->onValue(value);
  };
  return table;
}
const QeZOreChangeListenerClient kChangeTable = changeTable();
const QeZOreUpdateListenerClient kUpdateTable = {};

class InkTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    inks = api<QeZOrePrivApi>(QE_ZOrePriv);
    userObjects = api<QeIUserObjectPriv>(QE_IUserObjectPriv);
    ASSERT_TRUE(inks && userObjects);
  }

  _qeReference* newInk() {
    _qeReference* ink = qeCreateObject(engine, QE_Ink);
    EXPECT_NE(ink, nullptr) << message();
    return ink;
  }
  Ink* inkOf(_qeReference* reference) { return object<Ink>(reference); }

  // A user object for the listener, with the tables it implements.
  _qeReference* client(Listener& l, bool change = true, bool update = false) {
    const QeUserObjectParameters parameters{&l, [](_qeReference* engine, _qeReference* self) {
                                              auto* api = static_cast<const QeIUserObjectPriv*>(
                                                  qeGetInterface(engine, QE_IUserObjectPriv));
                                              static_cast<Listener*>(api->getUserParam(engine, self))->destroyed = true;
                                            }};
    l.userObject = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
    EXPECT_NE(l.userObject, nullptr) << message();
    if (change) userObjects->registerInterface(engine, l.userObject, QE_ZOreChangeListener, &kChangeTable);
    if (update) userObjects->registerInterface(engine, l.userObject, QE_ZOreUpdateListener, &kUpdateTable);
    return l.userObject;
  }

  int32_t notifyValue(_qeReference* ink, int32_t value) {
    Ink* target = inkOf(ink);
    return ink::inkMethods(target)->notifyValue(context, target, value);
  }

  std::vector<int32_t> priorities(_qeReference* ink) {
    std::vector<int32_t> result;
    const Ink* target = inkOf(ink);
    for (uint32_t k = 0; k < target->listenerCount; ++k) result.push_back(target->listeners[k].priority);
    return result;
  }

  const QeZOrePrivApi* inks = nullptr;
  const QeIUserObjectPriv* userObjects = nullptr;
  std::vector<std::string> log;
};

TEST_F(InkTest, NewInkIsEmptyWithItsChangeLogAndItsPropertyStore) {
  _qeReference* ink = newInk();
  const Ink* target = inkOf(ink);
  EXPECT_EQ(target->rawStrokeCount, 0u);
  EXPECT_EQ(target->itemCount, 0u);
  EXPECT_EQ(target->selectionFilter, &target->activeIntervals);
  EXPECT_EQ(priorities(ink), (std::vector<int32_t>{110, 120}));
  EXPECT_EQ(qeServices(context)->objects->getType(context, target->listeners[0].listener), QE_InkChangeLog);
  EXPECT_EQ(target->listeners[0].owned, 1);
  EXPECT_EQ(target->listeners[1].listener, target->derivedProperties);
  EXPECT_EQ(target->listeners[1].owned, 0);
  EXPECT_EQ(target->changeLog, target->listeners[0].listener);
  const auto* store = static_cast<const ink::DerivedProperties*>(target->derivedProperties);
  EXPECT_EQ(store->ink, target) << "the store learns its ink when it is attached";
  ASSERT_EQ(store->definitionCount, 2u);
  EXPECT_EQ(store->definitions[0].record->propertyId, 0);
  EXPECT_EQ(store->definitions[1].record->propertyId, 1);

  const auto* strokeSet = api<QeZOreStrokeSetApi>(QE_ZOreStrokeSet);
  EXPECT_EQ(strokeSet->getStrokeCount(engine, ink), 0);
  _qeReference* raw = inks->getRawStrokes(engine, ink);
  ASSERT_NE(raw, nullptr) << message();
  EXPECT_EQ(strokeSet->getStrokeCount(engine, raw), 0);
  EXPECT_EQ(strokeSet->getStrokeAt(engine, raw, 0), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  release(raw);
  release(ink);
}

TEST_F(InkTest, ConstructionBlocks) {
  const ink::InkMethods* methods = nullptr;
  const QeInkModuleParameters noLog{nullptr, 0}, withLog{nullptr, 1};
  _qeReference* plain = qeCreateObjectEx(engine, QE_Ink, &noLog, sizeof noLog);
  ASSERT_NE(plain, nullptr) << message();
  EXPECT_EQ(inkOf(plain)->changeLog, nullptr);
  EXPECT_EQ(priorities(plain), (std::vector<int32_t>{120}));
  _qeReference* logged = qeCreateObjectEx(engine, QE_Ink, &withLog, sizeof withLog);
  ASSERT_NE(logged, nullptr);
  EXPECT_NE(inkOf(logged)->changeLog, nullptr);
  (void)methods;

  const char twelve[12] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Ink, twelve, sizeof twelve), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  const QeInkParameters dangling{plain};  // a reference that is not a format
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Ink, &dangling, sizeof dangling), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);

  _qeReference* format = makeFormat({"X", "Y"});
  const QeInkParameters withFormat{format};
  _qeReference* formatted = qeCreateObjectEx(engine, QE_Ink, &withFormat, sizeof withFormat);
  ASSERT_NE(formatted, nullptr) << message();
  const auto* registry = static_cast<const ink::FormatRegistry*>(inkOf(formatted)->formatRegistry);
  EXPECT_EQ(registry->formatCount, 1u);
  EXPECT_NE(registry->formats[0], object<ink::StrokeFormat>(format)) << "the registry keeps a copy";
  _qeReference* registered = inks->registerInkStrokeFormat(engine, formatted, format);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(object<ink::StrokeFormat>(registered), registry->formats[0]);
  EXPECT_EQ(inks->registerInkStrokeFormat(engine, format, format), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "target is not a qeInk");
  release(registered);
  release(formatted);
  release(format);
  release(logged);
  release(plain);
}

TEST_F(InkTest, RemovingTheChangeLogLeavesTheInkWithout) {
  _qeReference* ink = newInk();
  Ink* target = inkOf(ink);
  const auto* table = static_cast<const QeVersionableImpl*>(
      qeServices(context)->objects->queryInterface(context, target, QE_IVersionable));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->getHistory(context, target), nullptr) << "the change log records into no history yet";
  void* changeLog = target->changeLog;
  ASSERT_NE(changeLog, nullptr);
  ASSERT_EQ(ink::inkMethods(target)->removeListener(context, target, changeLog), 1);
  EXPECT_EQ(target->changeLog, nullptr);
  EXPECT_EQ(priorities(ink), (std::vector<int32_t>{120}));
  EXPECT_EQ(table->getHistory(context, target), nullptr);
  EXPECT_EQ(qeServices(context)->objects->queryInterface(context, target, QE_ZOreStroke), nullptr);
  release(ink);
}

TEST_F(InkTest, ClientListenersComeFirstInRegistrationOrder) {
  _qeReference* ink = newInk();
  Listener a{"a", &log}, b{"b", &log};
  ASSERT_EQ(inks->addListener(engine, ink, client(a)), 1) << message();
  ASSERT_EQ(inks->addListener(engine, ink, client(b)), 1);
  EXPECT_EQ(priorities(ink), (std::vector<int32_t>{100, 100, 110, 120}));
  ASSERT_EQ(notifyValue(ink, 7), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:attached", "b:attached", "a:value 7", "b:value 7"}));

  log.clear();
  EXPECT_EQ(inks->addListener(engine, ink, a.userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_TRUE(log.empty()) << "no second attach call";

  release(a.userObject);
  release(b.userObject);
  EXPECT_FALSE(a.destroyed) << "the ink holds its client listeners";
  release(ink);
  EXPECT_EQ(log, (std::vector<std::string>{"b:detached", "a:detached"}));
  EXPECT_TRUE(a.destroyed);
  EXPECT_TRUE(b.destroyed);
}

TEST_F(InkTest, ListenerRemovingItselfDuringANotificationHearsNothingMoreOfIt) {
  _qeReference* ink = newInk();
  Listener leaving{"leaving", &log}, staying{"staying", &log};
  client(leaving);
  client(staying);
  leaving.onValue = [&](int32_t value) {
    if (value != 1) return;
    EXPECT_EQ(inks->removeListener(engine, ink, leaving.self), 1);
    EXPECT_EQ(inks->removeListener(engine, ink, leaving.self), 0) << "already on its way out";
    notifyValue(ink, 2);  // nested in the same bracket
  };
  ASSERT_EQ(inks->addListener(engine, ink, leaving.userObject), 1);
  ASSERT_EQ(inks->addListener(engine, ink, staying.userObject), 1);
  release(leaving.userObject);
  log.clear();
  ASSERT_EQ(notifyValue(ink, 1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"leaving:value 1", "staying:value 2", "staying:value 1",
                                           "leaving:detached"}));
  EXPECT_TRUE(leaving.destroyed) << "released once the bracket ended";
  EXPECT_EQ(priorities(ink), (std::vector<int32_t>{100, 110, 120}));
  release(staying.userObject);
  release(ink);
}

TEST_F(InkTest, ListenerAddedDuringANotificationHearsFromTheNextOneOn) {
  _qeReference* ink = newInk();
  Listener first{"first", &log}, late{"late", &log}, later{"later", &log};
  client(first);
  client(late);
  client(later);
  first.onValue = [&](int32_t value) {
    if (value != 1) return;
    EXPECT_EQ(inks->addListener(engine, ink, late.userObject), 1);
    EXPECT_EQ(inks->addListener(engine, ink, late.userObject), 0);
    EXPECT_EQ(error(), QE_INVALID_STATE);
    EXPECT_EQ(inks->addListener(engine, ink, later.userObject), 1);
    EXPECT_EQ(inks->removeListener(engine, ink, later.userObject), 1) << "dropped from the queue at once";
  };
  ASSERT_EQ(inks->addListener(engine, ink, first.userObject), 1);
  log.clear();
  ASSERT_EQ(notifyValue(ink, 1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first:value 1", "late:attached", "later:attached", "later:detached"}));
  log.clear();
  ASSERT_EQ(notifyValue(ink, 2), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first:value 2", "late:value 2"}));
  release(first.userObject);
  release(late.userObject);
  release(later.userObject);
  EXPECT_TRUE(later.destroyed);
  release(ink);
}

TEST_F(InkTest, RemovalRefusesWhatWasNeverRegistered) {
  _qeReference* ink = newInk();
  Listener stranger{"stranger", &log}, nothing{"nothing", &log};
  client(stranger);
  client(nothing, false, false);
  EXPECT_EQ(inks->removeListener(engine, ink, stranger.userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(inks->addListener(engine, ink, nothing.userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(inks->removeListener(engine, ink, nothing.userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  _qeReference* format = makeFormat({"X", "Y"});
  EXPECT_EQ(inks->addListener(engine, format, stranger.userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  release(format);
  release(stranger.userObject);
  release(nothing.userObject);
  release(ink);
}

TEST_F(InkTest, UpdateListenersShareOneHubThatGoesWithTheLast) {
  _qeReference* ink = newInk();
  Listener u1{"u1", &log}, u2{"u2", &log};
  client(u1, false, true);
  client(u2, false, true);
  ASSERT_EQ(inks->removeListener(engine, ink, u1.userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE) << "no hub yet";
  ASSERT_EQ(inks->addListener(engine, ink, u1.userObject), 1) << message();
  ASSERT_EQ(inks->addListener(engine, ink, u2.userObject), 1);
  EXPECT_EQ(priorities(ink), (std::vector<int32_t>{100, 110, 120}));
  Ink* target = inkOf(ink);
  auto* hub = static_cast<ink::IndexQuery*>(target->listeners[0].listener);
  ASSERT_EQ(qeServices(context)->objects->getType(context, hub), QE_InkIndexQuery);
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->clientCount, 2u);
  ASSERT_EQ(inks->removeListener(engine, ink, u1.userObject), 1);
  EXPECT_EQ(priorities(ink), (std::vector<int32_t>{100, 110, 120}));
  ASSERT_EQ(inks->removeListener(engine, ink, u2.userObject), 1);
  EXPECT_EQ(priorities(ink), (std::vector<int32_t>{110, 120}));
  release(u1.userObject);
  release(u2.userObject);
  EXPECT_TRUE(u1.destroyed);
  release(ink);
}

TEST_F(InkTest, ClientCallsLeaveTheEngineErrorAsItWas) {
  _qeReference* ink = newInk();
  Listener noisy{"noisy", &log};
  client(noisy);
  noisy.onValue = [&](int32_t) { qeSetError(engine, QE_RUNTIME_ERROR); };
  ASSERT_EQ(inks->addListener(engine, ink, noisy.userObject), 1);
  qeServices(context)->memory->reportError(context, QE_INVALID_STATE, nullptr);
  notifyValue(ink, 3);
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), QE_INVALID_STATE);
  release(noisy.userObject);
  release(ink);
}

}  // namespace
}  // namespace inktest

namespace inktest {
namespace {

// A derived-property provider: a user object with a QE_QorviClientCallback table.
struct Provider {
  int32_t initResult = 1;
  int calls = 0;
  _qeReference* inkSeen = nullptr;
  _qeReference* itemSeen = nullptr;
};

TEST_F(InkTest, ProviderCallbacksReachTheClientWithReferences) {
  const auto* descriptor = qeServices(context)->types->lookupType(context, QE_QorviClientCallback);
  ASSERT_NE(descriptor, nullptr);
  const auto* invokers = static_cast<const ink::ClientCallbackTable*>(descriptor->invokerTable);
  ASSERT_NE(invokers, nullptr);

  Provider provider;
  const QeUserObjectParameters parameters{&provider, nullptr};
  _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  void* userObject = object(user);
  int32_t value = 0;
  EXPECT_EQ(invokers->initValue(context, &value, userObject), 0) << "no table registered";

  QeQorviClientCallbackClient table{};
  table.computeStrokeProperty = [](void* p, _qeReference*, _qeReference* ink, _qeReference* item, void* value) {
    auto* self = static_cast<Provider*>(p);
    ++self->calls;
    self->inkSeen = ink;
    self->itemSeen = item;
    *static_cast<int32_t*>(value) = 42;
    return int32_t{1};
  };
  ASSERT_EQ(userObjects->registerInterface(engine, user, QE_QorviClientCallback, &table), 1);
  EXPECT_EQ(invokers->initValue(context, &value, userObject), 1) << "no initValue: nothing to prepare";

  _qeReference* inkReference = newInk();
  ink::Ink* target = inkOf(inkReference);
  _qeReference* format = makeFormat({"X", "Y"});
  const float origin[2] = {1, 2};
  const QePointPrimitiveStoredParameters block{0, origin, nullptr};
  _qeReference* point = qeCreateObjectEx(engine, QE_PointPrimitive, &block, sizeof block);
  ASSERT_NE(point, nullptr) << message();
  EXPECT_EQ(invokers->computeStrokeProperty(context, object(point), &value, target->derivedProperties, userObject), 1);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(provider.calls, 1);
  EXPECT_NE(provider.inkSeen, nullptr);
  EXPECT_NE(provider.itemSeen, nullptr);
  EXPECT_EQ(qeIsSame(engine, provider.inkSeen, inkReference), -1) << "the temporary reference is gone after the call";
  release(point);
  release(format);
  release(inkReference);
  release(user);
}

}  // namespace
}  // namespace inktest
