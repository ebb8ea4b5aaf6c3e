// The network input object made through the core: creation rules, configuration and frame sizes.
#include <cstring>

#include "gesture_engine.h"
#include "network_input.h"
#include "scorer.h"

namespace gesturetest {
namespace {

class NetworkInputTest : public GestureEngineTest {
 protected:
  void* make(const gesture::NetworkInputParameters& p) {
    return qeServices(context)->types->createObjectWithParams(context, QE_GestureType3371, &p, sizeof p);
  }
  void release(void* o) { qeServices(context)->holds->releaseObject(context, o); }
};

TEST_F(NetworkInputTest, MadeWithAnOptionalConfigurationAndPage) {
  const auto* api = functions<gesture::NetworkInputApi>(QE_GestureType3371);
  ASSERT_NE(api, nullptr);
  void* input = make({nullptr, nullptr});
  ASSERT_NE(input, nullptr);
  qeServices(context)->holds->retainObject(context, input);
  EXPECT_EQ(api->getPage(context, input), nullptr);
  const QeGestureFeatureConfig* c = api->getConfig(context, input);
  EXPECT_EQ(c->perSegment, 1);
  EXPECT_EQ(c->reserved0, 0);
  EXPECT_EQ(c->reserved1, -1);
  EXPECT_EQ(api->getStrokeFeatureSize(context, input), 17);  // a step frame
  EXPECT_EQ(api->getFrameSize(context, input), 17 + 9);
  EXPECT_EQ(api->getFrameCount(context, input), 0u);
  EXPECT_EQ(api->getFeatureCount(context, input), 0u);

  QeGestureFeatureConfig perPoint{};
  perPoint.reserved0 = 1;
  perPoint.reserved1 = 20;
  api->setConfig(context, input, &perPoint);
  EXPECT_EQ(api->getConfig(context, input)->reserved1, 20);
  EXPECT_EQ(api->getStrokeFeatureSize(context, input), 7);  // a point frame
  EXPECT_EQ(api->getFrameSize(context, input), 7 + 9);
  api->setConfig(context, input, nullptr);
  EXPECT_EQ(api->getConfig(context, input)->perSegment, 1);
  EXPECT_EQ(api->getConfig(context, input)->reserved1, -1);
  release(input);

  void* configured = make({&perPoint, nullptr});
  ASSERT_NE(configured, nullptr);
  qeServices(context)->holds->retainObject(context, configured);
  EXPECT_EQ(api->getConfig(context, configured)->reserved0, 1);
  release(configured);

  // A wrong block, no block, or a page that is not a page.
  const uint32_t small = 0;
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_GestureType3371, &small, sizeof small),
            nullptr);
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_GestureType3371, nullptr,
                                                               sizeof(gesture::NetworkInputParameters)),
            nullptr);
  _qeReference* scorer = qeCreateObject(engine, QE_GestureSettings);
  ASSERT_NE(scorer, nullptr);
  EXPECT_EQ(make({nullptr, object(scorer)}), nullptr);
  qeReleaseObject(engine, scorer);
}

// Until the classifier gives stroke rows read from an analysis object, no candidate becomes frames: the
// call fails and adds nothing.
TEST_F(NetworkInputTest, ACandidateWithoutStrokeRowsAddsNothing) {
  const auto* api = functions<gesture::NetworkInputApi>(QE_GestureType3371);
  const auto* scorerApi = functions<gesture::ScorerApi>(QE_GestureSettings);
  ASSERT_NE(api, nullptr);
  void* input = make({nullptr, nullptr});
  ASSERT_NE(input, nullptr);
  qeServices(context)->holds->retainObject(context, input);
  EXPECT_EQ(api->addCandidate(context, input, nullptr, 0), 0);

  _qeReference* plain = qeCreateObject(engine, QE_GestureSettings);
  const uint8_t withResampling = 1;
  _qeReference* resampling = qeCreateObjectEx(engine, QE_GestureSettings, &withResampling, 1);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(resampling, nullptr);
  for (_qeReference* r : {plain, resampling}) {
    void* s = object(r);
    scorerApi->begin(context, s);
    for (int k = 0; k < 10; ++k) scorerApi->addPoint(context, s, k * 10000, 10.0f * k, 5, 1);
    scorerApi->analyze(context, s);
    EXPECT_EQ(api->addCandidate(context, input, s, 0), 0);
    EXPECT_EQ(api->getFrameCount(context, input), 0u);
    EXPECT_EQ(api->getFeatureCount(context, input), 0u);
    scorerApi->end(context, s);
  }
  qeReleaseObject(engine, plain);
  qeReleaseObject(engine, resampling);
  release(input);
}

}  // namespace
}  // namespace gesturetest
