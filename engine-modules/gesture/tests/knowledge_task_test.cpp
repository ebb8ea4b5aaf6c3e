// The knowledge-driven task over the page double: a knowledge holding the core's network stand-in, attached
// to a recognizer whose sampler writes on a page.
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "page_engine.h"
#include "qe/input.h"
#include "qe/network.h"

namespace gesturetest {
namespace {

// What a delivered list says of the network.
struct Heard {
  std::mutex mutex;
  std::condition_variable arrived;
  int32_t lists = 0;
  int32_t bestClass = -2, bestClassError = 0;
  float bestScore = 0;
  std::vector<std::pair<int32_t, int32_t>> entries;  // intent and network class of each entry
  _qeReference* engine = nullptr;
};

int32_t onResults(void* user, _qeReference*, _qeReference* results) {
  auto* h = static_cast<Heard*>(user);
  _qeReference* engine = h->engine;
  const auto* listApi = static_cast<const QeIGestureResultsPriv*>(qeGetInterface(engine, QE_IGestureResultsPriv));
  const auto* resultApi = static_cast<const QeIGestureResultPriv*>(qeGetInterface(engine, QE_IGestureResultPriv));
  std::lock_guard<std::mutex> lock(h->mutex);
  qeSetError(engine, QE_NO_ERROR);
  h->bestClass = listApi->getBestNNClass(engine, results);
  h->bestClassError = qeGetError(engine);
  h->bestScore = listApi->getBestNNScore(engine, results);
  h->entries.clear();
  for (int32_t k = 0; k < listApi->getCount(engine, results); ++k) {
    _qeReference* r = listApi->getAt(engine, results, k);
    h->entries.emplace_back(resultApi->getIntent(engine, r), resultApi->getNNClass(engine, r));
    qeReleaseObject(engine, r);
  }
  ++h->lists;
  h->arrived.notify_all();
  return 0;
}
const QeIGestureListenerClient kListener = {nullptr, nullptr, onResults, nullptr, nullptr};

const char* const kClassNames[7] = {
    "QE_GESTURE_NN_CLASS_TYPE_ELLIPSE_GEOMETRY_ELLIPSE",      "QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_DOWN",
    "QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_UP",            "QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED",
    "QE_GESTURE_NN_CLASS_TYPE_SCRATCH_OUT_GEOMETRY_SCRATCH", "QE_GESTURE_NN_CLASS_TYPE_STRIKE_THROUGH_GEOMETRY_RIGHT",
    "QE_GESTURE_NN_CLASS_TYPE_UNDERLINE_GEOMETRY_RIGHT"};

// Step frames of the default configuration: 17 stroke values and 9 context values.
constexpr int32_t kFrameSize = 26;

class KnowledgeTaskTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    recognizers = static_cast<const QeIGestureRecognizerPriv*>(qeGetInterface(engine, QE_IGestureRecognizerPriv));
    ASSERT_NE(recognizers, nullptr);
    recognizer = qeCreateObject(engine, QE_GestureRecognizer);
    heard.lists = 0;
    heard.entries.clear();
    heard.engine = engine;
    QeUserObjectParameters user{&heard, nullptr};
    listener = qeCreateObjectEx(engine, QE_UserObject, &user, sizeof user);
    const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    ASSERT_EQ(userObjects->registerInterface(engine, listener, QE_IGestureListener, &kListener), 1);
    ASSERT_EQ(recognizers->setHandler(engine, recognizer, listener), 1);
    const int32_t delay = QE_GESTURE_DECIDE_ON_TIME_OUT;
    ASSERT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_DECISION_DELAY, &delay, sizeof delay));
  }
  void TearDown() override {
    if (sampler) api->setHandler(engine, sampler, nullptr);
    for (_qeReference** r : {&knowledge, &recognizer, &listener}) {
      if (*r) qeReleaseObject(engine, *r);
      *r = nullptr;
    }
    PageEngineTest::TearDown();
  }
  // A knowledge over a stand-in network with zero weights and these biases, its outputs labelled so.
  void makeKnowledge(const std::vector<const char*>& labels, const float (&biases)[7], int32_t inputs = kFrameSize) {
    const std::vector<float> weights(static_cast<size_t>(7 * inputs), 0.0f);
    const QeNetworkParameters n{inputs, 7, weights.data(), biases, nullptr, nullptr, 1};
    void* network = qeServices(context)->types->createObjectWithParams(context, QE_Network, &n, sizeof n);
    ASSERT_NE(network, nullptr) << qeGetErrorMessage(engine);
    qeServices(context)->holds->holdNewObject(context, network);
    std::vector<QeGestureLabel> texts;
    for (const char* l : labels) texts.push_back({l, static_cast<int32_t>(std::strlen(l))});
    QeGestureKnowledgeParameters k{};
    k.featureConfig.perSegment = 1;
    k.featureConfig.reserved1 = -1;
    k.labels = texts.data();
    k.labelCount = static_cast<int32_t>(texts.size());
    k.network = network;
    knowledge = qeCreateObjectEx(engine, QE_GestureType3305, &k, sizeof k);
    qeServices(context)->holds->releaseObject(context, network);
    ASSERT_NE(knowledge, nullptr) << qeGetErrorMessage(engine);
  }
  void attachKnowledge() {
    const auto* attach = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
    ASSERT_EQ(attach->attach(engine, recognizer, knowledge), 1) << qeGetErrorMessage(engine);
  }
  // One stroke on the page, decided on the time-out.
  void writeOne() {
    ASSERT_EQ(api->setHandler(engine, sampler, recognizer), 1) << qeGetErrorMessage(engine);
    stroke(30);
    ASSERT_EQ(recognizers->timeOut(engine, recognizer), 1) << qeGetErrorMessage(engine);
    std::lock_guard<std::mutex> lock(heard.mutex);
    ASSERT_EQ(heard.lists, 1);
  }

  const QeIGestureRecognizerPriv* recognizers = nullptr;
  _qeReference *recognizer = nullptr, *listener = nullptr, *knowledge = nullptr;
  Heard heard;
};

constexpr float kStrikeBiases[7] = {0, 0, 0, 0, 0, 3, 0};

TEST_F(KnowledgeTaskTest, WithoutAPageTargetThereIsNoNetworkTask) {
  makeKnowledge({kClassNames, kClassNames + 7}, kStrikeBiases);
  attachKnowledge();
  ink = qeCreateObject(engine, QE_Ink);
  makeSampler(ink);
  EXPECT_EQ(api->setHandler(engine, sampler, recognizer), 0);
}

// The outputs are the softmax of the biases; the labels name the class of each output.
TEST_F(KnowledgeTaskTest, TheNetworkClassifiesAStrokeWrittenOnAPage) {
  struct Case {
    std::vector<const char*> labels;
    int32_t best;
  };
  std::vector<const char*> swapped(kClassNames, kClassNames + 7);
  std::swap(swapped[5], swapped[6]);
  std::vector<const char*> unknown(kClassNames, kClassNames + 7);
  unknown[5] = "strike";
  const Case cases[] = {{{kClassNames, kClassNames + 7}, 5}, {swapped, 6}, {unknown, 0}};
  const double e3 = std::exp(3.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    TearDown();  // each case on an engine of its own
    SetUp();
    makePage(nullptr, "p1");
    makeSampler(page);
    makeKnowledge(c.labels, kStrikeBiases);
    attachKnowledge();
    writeOne();
    EXPECT_EQ(heard.bestClass, c.best);
    EXPECT_NEAR(heard.bestScore, c.best == 0 ? 1 / (e3 + 6) : e3 / (e3 + 6), 1e-5);
    // Without the page's scorers the stroke is writing, carrying the class that stands for it.
    ASSERT_EQ(heard.entries.size(), 1u);
    EXPECT_EQ(heard.entries[0], std::make_pair(int32_t{QE_GESTURE_INTENT_ADD},
                                               int32_t{QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED}));
  }
}

// A network whose input size is not the frame size, and a knowledge stored at an older version, never
// classify: the list has no network class.
TEST_F(KnowledgeTaskTest, AMismatchedNetworkOrAnOlderKnowledgeNeverClassifies) {
  makePage(nullptr, "p1");
  makeSampler(page);
  makeKnowledge({kClassNames, kClassNames + 7}, kStrikeBiases, kFrameSize + 1);
  attachKnowledge();
  writeOne();
  EXPECT_EQ(heard.bestClass, -1);
  EXPECT_EQ(heard.bestClassError, QE_INVALID_STATE);
}

TEST_F(KnowledgeTaskTest, AKnowledgeLoadedAtVersion259NeverClassifies) {
  makePage(nullptr, "p1");
  makeSampler(page);
  makeKnowledge({kClassNames, kClassNames + 7}, kStrikeBiases);
  // The stored form of the knowledge, its storage version (bytes 12 to 15) set to 259, loaded back.
  uint32_t size = 0;
  unsigned char* bytes = qeServices(context)->stored->storeToMemory(context, object(knowledge), &size);
  ASSERT_NE(bytes, nullptr) << qeGetErrorMessage(engine);
  ASSERT_GT(size, 16u);
  const uint32_t version = bytes[12] | bytes[13] << 8;
  EXPECT_EQ(version, 260u);
  bytes[12] = 259 & 0xFF;
  bytes[13] = 259 >> 8;
  void* loaded = qeServices(context)->stored->loadFromMemory(context, bytes, size);
  qeServices(context)->memory->freeMemory(context, bytes);
  ASSERT_NE(loaded, nullptr) << qeGetErrorMessage(engine);
  qeReleaseObject(engine, knowledge);
  knowledge = qeServices(context)->references->newReference(context, loaded, QE_REFERENCE_ADOPT);
  ASSERT_NE(knowledge, nullptr);
  attachKnowledge();
  writeOne();
  EXPECT_EQ(heard.bestClass, -1);
  EXPECT_EQ(heard.bestClassError, QE_INVALID_STATE);
  ASSERT_EQ(heard.entries.size(), 1u);
  EXPECT_EQ(heard.entries[0].first, QE_GESTURE_INTENT_ADD);
}

}  // namespace
}  // namespace gesturetest
