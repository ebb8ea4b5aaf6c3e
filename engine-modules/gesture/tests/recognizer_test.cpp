// The recognizer through its C API, its properties and its attach target, with client handlers made of
// user objects.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gesture_engine.h"
#include "qe/input.h"
#include "recognizer.h"

namespace gesturetest {
namespace {

// A client handler: records its calls as texts.
struct Handler {
  std::vector<std::string> calls;
  int32_t answer = 0;
  int32_t errorLeft = 0;  // set on the engine from inside the call
  _qeReference* engine = nullptr;
  _qeReference* userObject = nullptr;
};

void hAdded(void* user, _qeReference*, _qeReference* r) {
  static_cast<Handler*>(user)->calls.push_back(r ? "added" : "added(null)");
}
void hRemoved(void* user, _qeReference*, _qeReference* r) {
  static_cast<Handler*>(user)->calls.push_back(r ? "removed" : "removed(null)");
}
int32_t hOnResults(void* user, _qeReference*, _qeReference* results) {
  auto* h = static_cast<Handler*>(user);
  h->calls.push_back(results ? "onResults" : "onResults(null)");
  if (h->errorLeft) qeSetError(h->engine, h->errorLeft);
  return h->answer;
}
void hOnError(void* user, _qeReference*, int32_t code) {
  static_cast<Handler*>(user)->calls.push_back("onError " + std::to_string(code));
}
const QeIGestureListenerClient kHandlerTable = {hAdded, hRemoved, hOnResults, nullptr, hOnError};

class RecognizerTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    api = static_cast<const QeIGestureRecognizerPriv*>(qeGetInterface(engine, QE_IGestureRecognizerPriv));
    ASSERT_NE(api, nullptr) << qeGetErrorMessage(engine);
    recognizer = qeCreateObject(engine, QE_GestureRecognizer);
    ASSERT_NE(recognizer, nullptr) << qeGetErrorMessage(engine);
  }
  void TearDown() override {
    if (recognizer) qeReleaseObject(engine, recognizer);
    for (Handler* h : handlers) {
      qeReleaseObject(engine, h->userObject);
      delete h;
    }
    GestureEngineTest::TearDown();
  }
  Handler* makeHandler(const QeIGestureListenerClient* table = &kHandlerTable) {
    auto* h = new Handler;
    h->engine = engine;
    QeUserObjectParameters parameters{h, nullptr};
    h->userObject = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
    EXPECT_NE(h->userObject, nullptr);
    const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    if (table) {
      EXPECT_EQ(userObjects->registerInterface(engine, h->userObject, QE_IGestureListener, table), 1);
    }
    handlers.push_back(h);
    return h;
  }
  gesture::Recognizer* self() { return object<gesture::Recognizer>(recognizer); }
  const QeGestureSettingsFields& fields() { return self()->settings->fields; }

  const QeIGestureRecognizerPriv* api = nullptr;
  _qeReference* recognizer = nullptr;
  std::vector<Handler*> handlers;
};

// ---- the entry pattern, over every entry of the table

TEST_F(RecognizerTest, EveryEntryFailsAlikeOnABadContextReferenceOrTarget) {
  _qeReference* settings = qeCreateObject(engine, QE_GestureType3304);
  _qeReference* stale = qeCreateObject(engine, QE_GestureRecognizer);
  qeReleaseObject(engine, stale);
  float buffer[8];
  struct Entry {
    const char* name;
    std::function<double(_qeReference*, _qeReference*)> call;
    double failure;
  };
  const Entry entries[] = {
      {"setHandler", [&](auto e, auto r) { return api->setHandler(e, r, nullptr); }, 0},
      {"setDetectionSensitivity", [&](auto e, auto r) { return api->setDetectionSensitivity(e, r, 0, 0.5f); }, 0},
      {"getDetectionSensitivity", [&](auto e, auto r) { return api->getDetectionSensitivity(e, r, 0); }, -1.0},
      {"enableIntent", [&](auto e, auto r) { return api->enableIntent(e, r, 1, 1); }, 0},
      {"disableIntent", [&](auto e, auto r) { return api->disableIntent(e, r, 1, 1); }, 0},
      {"isIntentEnabled", [&](auto e, auto r) { return api->isIntentEnabled(e, r, 1, 1); }, -1},
      {"enableType", [&](auto e, auto r) { return api->enableType(e, r, 1, 1); }, 0},
      {"disableType", [&](auto e, auto r) { return api->disableType(e, r, 1, 1); }, 0},
      {"isTypeEnabled", [&](auto e, auto r) { return api->isTypeEnabled(e, r, 1, 1); }, -1},
      {"setConfigurationManager", [&](auto e, auto r) { return api->setConfigurationManager(e, r, nullptr); }, 0},
      {"timeOut", [&](auto e, auto r) { return api->timeOut(e, r); }, 0},
      {"sync", [&](auto e, auto r) { return api->sync(e, r); }, 0},
      {"enableDebugInfo", [&](auto e, auto r) { return api->enableDebugInfo(e, r); }, 0},
      {"getDebugInfo_convexHull", [&](auto e, auto r) { return api->getDebugInfo_convexHull(e, r, buffer); }, -1},
      {"getDebugInfo_zigzagHullsCount", [&](auto e, auto r) { return api->getDebugInfo_zigzagHullsCount(e, r); }, -1},
      {"getDebugInfo_zigzagHull", [&](auto e, auto r) { return api->getDebugInfo_zigzagHull(e, r, 0, buffer); }, -1},
  };
  for (const Entry& entry : entries) {
    EXPECT_EQ(entry.call(nullptr, recognizer), entry.failure) << entry.name << " null engine";
    EXPECT_EQ(entry.call(engine, stale), entry.failure) << entry.name << " stale";
    EXPECT_NE(error(), QE_NO_ERROR) << entry.name;
    EXPECT_EQ(entry.call(engine, settings), entry.failure) << entry.name << " wrong target";
    EXPECT_EQ(error(), QE_INVALID_OPERATION) << entry.name;
  }
  EXPECT_EQ(api->getConfigurationManager(engine, settings), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(api->getDebugInfo_extent(engine, settings, buffer), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  // A reference argument of the wrong type.
  EXPECT_EQ(api->setConfigurationManager(engine, recognizer, settings), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(api->setHandler(engine, recognizer, settings), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  qeReleaseObject(engine, settings);
}

// ---- intents, types, sensitivities

TEST_F(RecognizerTest, IntentsAndTypesKeepTheirFixedEntries) {
  const QeGestureSettingsFields before = fields();
  EXPECT_EQ(api->disableIntent(engine, recognizer, QE_GESTURE_INTENT_ADD, QE_GESTURE_ALL), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(std::memcmp(fields().intentEnabled, before.intentEnabled, sizeof before.intentEnabled), 0);

  // ERASE is changeable everywhere; SELECT is fixed in INK and DRAWING, skipped there without failing.
  EXPECT_EQ(api->disableIntent(engine, recognizer, QE_GESTURE_INTENT_ERASE, QE_GESTURE_ALL), 1);
  EXPECT_EQ(api->enableIntent(engine, recognizer, QE_GESTURE_INTENT_SELECT, QE_GESTURE_ALL), 1);
  for (uint32_t c = 0; c < QE_GESTURE_CONTEXT_COUNT; ++c) {
    EXPECT_EQ(api->isIntentEnabled(engine, recognizer, QE_GESTURE_INTENT_ERASE, c), 0) << c;
    EXPECT_EQ(api->isIntentEnabled(engine, recognizer, QE_GESTURE_INTENT_ADD, c), 1) << c;
    const bool fixedOff = c == QE_GESTURE_CONTEXT_INK || c == QE_GESTURE_CONTEXT_DRAWING;
    EXPECT_EQ(api->isIntentEnabled(engine, recognizer, QE_GESTURE_INTENT_SELECT, c), fixedOff ? 0 : 1) << c;
  }
  // One fixed entry asked otherwise in one context.
  EXPECT_EQ(api->enableIntent(engine, recognizer, QE_GESTURE_INTENT_TAP, QE_GESTURE_CONTEXT_INK), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->enableIntent(engine, recognizer, QE_GESTURE_INTENT_ADD, QE_GESTURE_CONTEXT_INK), 1);

  // Every type everywhere: the shape marks keep their state; disabling reaches all 24.
  const QeGestureSettingsFields typesBefore = fields();
  EXPECT_EQ(api->enableType(engine, recognizer, QE_GESTURE_ALL, QE_GESTURE_ALL), 1);
  for (uint32_t c = 0; c < QE_GESTURE_CONTEXT_COUNT; ++c)
    for (uint32_t t = QE_GESTURE_TYPE_PARALLEL; t < QE_GESTURE_TYPE_COUNT; ++t)
      EXPECT_EQ(fields().typeEnabled[c][t], typesBefore.typeEnabled[c][t]) << c << " " << t;
  EXPECT_EQ(api->isTypeEnabled(engine, recognizer, QE_GESTURE_TYPE_OVERWRITE_STROKES, QE_GESTURE_CONTEXT_TEXT), 1);
  EXPECT_EQ(api->isTypeEnabled(engine, recognizer, QE_GESTURE_TYPE_PIGTAIL_OUT, QE_GESTURE_CONTEXT_SHAPE), 0);
  EXPECT_EQ(api->disableType(engine, recognizer, QE_GESTURE_ALL, QE_GESTURE_CONTEXT_SHAPE), 1);
  EXPECT_EQ(api->isTypeEnabled(engine, recognizer, QE_GESTURE_TYPE_ANGLE, QE_GESTURE_CONTEXT_SHAPE), 0);
  EXPECT_EQ(api->isTypeEnabled(engine, recognizer, QE_GESTURE_TYPE_NONE, QE_GESTURE_CONTEXT_SHAPE), 1);
  EXPECT_EQ(api->disableType(engine, recognizer, QE_GESTURE_TYPE_NONE, QE_GESTURE_ALL), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);

  // Argument checks.
  struct Bad {
    int32_t result;
    int32_t expected;
  };
  const Bad bad[] = {
      {api->isIntentEnabled(engine, recognizer, 0, QE_GESTURE_ALL), -1},
      {api->isIntentEnabled(engine, recognizer, 7, 0), -1},
      {api->isTypeEnabled(engine, recognizer, QE_GESTURE_ALL, 0), -1},
      {api->enableIntent(engine, recognizer, 7, 0), 0},
      {api->enableType(engine, recognizer, 24, 0), 0},
      {api->enableType(engine, recognizer, 1, 6), 0},
  };
  for (const Bad& b : bad) EXPECT_EQ(b.result, b.expected);
}

TEST_F(RecognizerTest, SensitivitiesOfOneOrAllGeometries) {
  EXPECT_EQ(api->setDetectionSensitivity(engine, recognizer, QE_GESTURE_ALL, 0.5f), 1);
  for (uint32_t g = 0; g < QE_GESTURE_GEOMETRY_COUNT; ++g)
    EXPECT_EQ(api->getDetectionSensitivity(engine, recognizer, g), 0.5f) << g;
  EXPECT_EQ(api->getDetectionSensitivity(engine, recognizer, QE_GESTURE_ALL), -1.0f);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->setDetectionSensitivity(engine, recognizer, 3, 0.25f), 1);
  EXPECT_EQ(api->getDetectionSensitivity(engine, recognizer, 3), 0.25f);
  for (float bad : {-0.1f, 1.5f, NAN}) {
    EXPECT_EQ(api->setDetectionSensitivity(engine, recognizer, 3, bad), 0) << bad;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  }
  EXPECT_EQ(api->setDetectionSensitivity(engine, recognizer, 22, 0.5f), 0);
  EXPECT_EQ(api->getDetectionSensitivity(engine, recognizer, 3), 0.25f);
}

// ---- properties

TEST_F(RecognizerTest, TheTwentyThreePropertiesStartAtTheirDefaults) {
  struct Row {
    int n;
    int size;
    double value;
    bool isFloat;
  };
  const Row rows[] = {{0, 4, 500, false},   {100, 4, 1000, false}, {101, 4, 300, false}, {102, 4, 1000, false},
                      {103, 4, 10.0, true}, {104, 4, 10.0, true},  {105, 1, 0, false},   {106, 4, 0.5, true},
                      {107, 4, 0.2, true},  {108, 4, 750, false},  {109, 4, 0, false},   {110, 4, 0, false},
                      {111, 4, 0, false},   {112, 1, 0, false},    {113, 1, 0, false},   {114, 1, 0, false},
                      {115, 4, 5, false},   {116, 1, 1, false},    {117, 4, 0, false},   {118, 1, 0, false},
                      {119, 1, 0, false},   {120, 1, 0, false},    {121, 4, 1000, false}};
  for (const Row& row : rows) {
    unsigned char buffer[4] = {};
    ASSERT_TRUE(qeGetProperty(engine, recognizer, QE_GESTURE_PROPERTY(row.n), buffer, row.size))
        << row.n << " " << qeGetErrorMessage(engine);
    double value;
    if (row.size == 1) {
      value = buffer[0];
    } else if (row.isFloat) {
      float f;
      std::memcpy(&f, buffer, 4);
      value = f;
    } else {
      int32_t i;
      std::memcpy(&i, buffer, 4);
      value = i;
    }
    EXPECT_FLOAT_EQ(value, row.value) << row.n;
  }
  int32_t wrongSize = 0;
  EXPECT_FALSE(qeGetProperty(engine, recognizer, QE_GESTURE_PROPERTY(105), &wrongSize, 4));
  EXPECT_FALSE(qeGetProperty(engine, recognizer, QE_GESTURE_PROPERTY(99), &wrongSize, 4));
}

TEST_F(RecognizerTest, PropertySettersCheckTheirRangeAndANullValueRestoresTheDefault) {
  const float negative = -1.0f, spacing = 4.0f;
  EXPECT_FALSE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_TAP_SPACING, &negative, 4));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(fields().tapSpacing, 10.0f);
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_TAP_SPACING, &spacing, 4));
  EXPECT_EQ(fields().tapSpacing, 4.0f);
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_TAP_SPACING, nullptr, 0));
  EXPECT_EQ(fields().tapSpacing, 10.0f);

  const float above = 1.5f;
  EXPECT_FALSE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_UNDEFINED_GEOMETRY_SCORE, &above, 4));
  EXPECT_EQ(fields().undefinedGeometryScore, 0.5f);
  const int32_t negativeDelay = -1;
  EXPECT_FALSE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_TAP_GESTURE_DELAY, &negativeDelay, 4));
  EXPECT_EQ(fields().tapGestureDelay, 300);

  // The decision delay that means "decide on time-out" is stored and accepted.
  const int32_t onTimeOut = QE_GESTURE_DECIDE_ON_TIME_OUT;
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_DECISION_DELAY, &onTimeOut, 4));
  EXPECT_EQ(error(), QE_NO_ERROR);
  EXPECT_EQ(fields().gestureDecisionDelay, QE_GESTURE_DECIDE_ON_TIME_OUT);
  EXPECT_FALSE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_DECISION_DELAY, &negativeDelay, 4));
  EXPECT_EQ(fields().gestureDecisionDelay, QE_GESTURE_DECIDE_ON_TIME_OUT);

  const unsigned char yes = 7;
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_TAP_ON_WORD, &yes, 1));
  EXPECT_EQ(fields().tapOnWord, 1);
}

// ---- handler and results

TEST_F(RecognizerTest, HandlerIsAddedReplacedAndRemoved) {
  Handler* first = makeHandler();
  Handler* second = makeHandler();
  EXPECT_EQ(api->setHandler(engine, recognizer, first->userObject), 1);
  EXPECT_EQ(api->setHandler(engine, recognizer, first->userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->setHandler(engine, recognizer, second->userObject), 1);
  EXPECT_EQ(api->setHandler(engine, recognizer, nullptr), 1);
  EXPECT_EQ(first->calls, (std::vector<std::string>{"added", "removed"}));
  EXPECT_EQ(second->calls, (std::vector<std::string>{"added", "removed"}));
  // A user object without a gesture listener table is no handler.
  Handler* bare = makeHandler(nullptr);
  EXPECT_EQ(api->setHandler(engine, recognizer, bare->userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  // The recognizer lets its handler go when it goes; no handle to a dying recognizer reaches the client.
  EXPECT_EQ(api->setHandler(engine, recognizer, first->userObject), 1);
  qeReleaseObject(engine, recognizer);
  recognizer = nullptr;
  EXPECT_EQ(first->calls.back(), "added");
  EXPECT_EQ(qeServices(context)->holds->getHoldCount(context, object(first->userObject)) >> 16, 0u);
}

TEST_F(RecognizerTest, DeliveringResultsAsksTheHandlerAndKeepsTheCallersError) {
  gesture::Recognizer* r = self();
  _qeReference* resultsReference = qeCreateObject(engine, QE_GestureResults);
  void* results = object(resultsReference);
  _qeReference* emptyReference = qeCreateObject(engine, QE_GestureResults);
  void* empty = object(emptyReference);
  const auto* lists = functions<QeGestureResultsFunctions>(QE_GestureResults);
  const float pair[2] = {0.5f, 0.0f};
  QeGestureResultInput in{};
  in.geometryPair = pair;
  in.selectionScore = 1.0f;
  in.nnClass = -1;
  ASSERT_NE(lists->addEntry(context, results, &in), nullptr);
  ASSERT_NE(lists->addEntry(context, results, &in), nullptr);
  EXPECT_EQ(gesture::recognizerMethods(r)->deliverResults(context, r, results), -1);  // no handler
  Handler* h = makeHandler();
  ASSERT_EQ(api->setHandler(engine, recognizer, h->userObject), 1);
  EXPECT_EQ(gesture::recognizerMethods(r)->deliverResults(context, r, empty), -1);
  EXPECT_EQ(h->calls.size(), 1u);  // only "added"
  h->answer = 1;
  h->errorLeft = QE_INVALID_STATE;
  qeSetError(engine, QE_LIMIT_EXCEEDED);
  EXPECT_EQ(gesture::recognizerMethods(r)->deliverResults(context, r, results), 1);
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);
  h->answer = 2;
  EXPECT_EQ(gesture::recognizerMethods(r)->deliverResults(context, r, results), -1);
  EXPECT_EQ(h->calls, (std::vector<std::string>{"added", "onResults", "onResults"}));
  // Temporary references are released after each call.
  uint32_t holds = qeServices(context)->holds->getHoldCount(context, results);
  EXPECT_EQ(holds & 0xFFFFu, 1u);
  // A null client slot is not called.
  const QeIGestureListenerClient noResults = {hAdded, hRemoved, nullptr, nullptr, nullptr};
  Handler* other = makeHandler(&noResults);
  ASSERT_EQ(api->setHandler(engine, recognizer, other->userObject), 1);
  EXPECT_EQ(gesture::recognizerMethods(r)->deliverResults(context, r, results), -1);
  EXPECT_EQ(other->calls, (std::vector<std::string>{"added"}));
  qeReleaseObject(engine, resultsReference);
  qeReleaseObject(engine, emptyReference);
}

// ---- attachments, task, debug information

TEST_F(RecognizerTest, AttachingSettingsCopiesThem) {
  const auto* attachTarget = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
  ASSERT_NE(attachTarget, nullptr);
  _qeReference* settings = qeCreateObject(engine, QE_GestureType3304);
  object<QeGestureSettings>(settings)->fields.tapRadius = 2.5f;
  EXPECT_EQ(attachTarget->attach(engine, recognizer, settings), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(fields().tapRadius, 2.5f);
  EXPECT_NE(static_cast<const void*>(self()->settings), object(settings));
  object<QeGestureSettings>(settings)->fields.tapRadius = 1.0f;  // a copy, not shared
  EXPECT_EQ(fields().tapRadius, 2.5f);
  EXPECT_EQ(attachTarget->getAttachedCount(engine, recognizer), 1);
  _qeReference* at0 = attachTarget->getAttachedAt(engine, recognizer, 0);
  EXPECT_EQ(object(at0), object(settings));
  if (at0) qeReleaseObject(engine, at0);
  EXPECT_EQ(attachTarget->getAttachedAt(engine, recognizer, 1), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(attachTarget->detach(engine, recognizer, settings), 1);
  EXPECT_EQ(attachTarget->detach(engine, recognizer, settings), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(attachTarget->attach(engine, recognizer, recognizer), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  qeReleaseObject(engine, settings);
}

TEST_F(RecognizerTest, KnowledgeAloneIsTheOnlyAttachment) {
  const auto* attachTarget = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
  _qeReference* knowledge = qeCreateObject(engine, QE_GestureType3305);
  ASSERT_NE(knowledge, nullptr);
  EXPECT_EQ(attachTarget->attach(engine, recognizer, knowledge), 1);
  EXPECT_EQ(attachTarget->getAttachedCount(engine, recognizer), 1);
  EXPECT_EQ(attachTarget->getAttachedAt(engine, recognizer, 1), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  _qeReference* at0 = attachTarget->getAttachedAt(engine, recognizer, 0);
  EXPECT_EQ(object(at0), object(knowledge));
  qeReleaseObject(engine, at0);
  _qeReference* settings = qeCreateObject(engine, QE_GestureType3304);
  EXPECT_EQ(attachTarget->attach(engine, recognizer, settings), 1);
  _qeReference* at1 = attachTarget->getAttachedAt(engine, recognizer, 1);
  EXPECT_EQ(object(at1), object(knowledge));
  qeReleaseObject(engine, at1);
  qeReleaseObject(engine, settings);
  qeReleaseObject(engine, knowledge);
}

TEST_F(RecognizerTest, WithoutATaskTheSamplerCannotAttachAndTimeOutAndSyncAnswerOne) {
  const auto* internal = functions<gesture::RecognizerInternal>(QE_IGestureRecognizerInternal);
  const auto* table = static_cast<const gesture::RecognizerInternal*>(
      qeServices(context)->objects->queryInterface(context, self(), QE_IGestureRecognizerInternal));
  ASSERT_NE(table, nullptr);
  (void)internal;
  EXPECT_EQ(table->attachSampler(context, self(), self()), 0);
  EXPECT_EQ(self()->task, nullptr);
  EXPECT_EQ(table->isCallBlocked(context, self()), 0);
  table->strokeStarted(context, self(), 1, 2, 0, 0);
  table->detachSampler(context, self(), self());
  EXPECT_EQ(self()->sampler, nullptr);
  EXPECT_EQ(api->timeOut(engine, recognizer), 1);
  EXPECT_EQ(api->sync(engine, recognizer), 1);
}

TEST_F(RecognizerTest, DebugEntriesNeedDebugInfo) {
  float rectangle[4] = {1, 1, 1, 1};
  EXPECT_EQ(api->getDebugInfo_polyline(engine, recognizer, nullptr), -1);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->getDebugInfo_extent(engine, recognizer, rectangle), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->getDebugInfo_zigzagHullsCount(engine, recognizer), -1);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  ASSERT_EQ(api->enableDebugInfo(engine, recognizer), 1);
  EXPECT_EQ(api->enableDebugInfo(engine, recognizer), 1);
  EXPECT_EQ(api->getDebugInfo_convexHull(engine, recognizer, nullptr), 0);
  EXPECT_EQ(api->getDebugInfo_extent(engine, recognizer, rectangle), rectangle);
  EXPECT_EQ(rectangle[0], 0.0f);
  EXPECT_EQ(api->getDebugInfo_extent(engine, recognizer, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->getDebugInfo_zigzagHullsCount(engine, recognizer), 0);
  EXPECT_EQ(api->getDebugInfo_zigzagHull(engine, recognizer, 0, nullptr), -1);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
}

}  // namespace
}  // namespace gesturetest
