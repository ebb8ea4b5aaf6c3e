// The network input object made through the core: creation rules, configuration and frame sizes.
#include <cmath>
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

// Frames come from the resampled copy: a scorer without one gives none. Without a page every frame ends
// in the neutral context part.
TEST_F(NetworkInputTest, ACandidateBecomesStepFramesOfItsResampledCopy) {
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
  auto draw = [&](void* s) {
    scorerApi->begin(context, s);
    for (int k = 0; k < 10; ++k) scorerApi->addPoint(context, s, k * 10000, 10.0f * k, 5, 1);
    scorerApi->analyze(context, s);
  };
  draw(object(plain));
  EXPECT_EQ(api->addCandidate(context, input, object(plain), 0), 0);
  EXPECT_EQ(api->getFrameCount(context, input), 0u);
  EXPECT_EQ(api->getFeatureCount(context, input), 0u);

  void* s = object(resampling);
  draw(s);
  const auto& copy = object<gesture::Scorer>(resampling)->state->resampledSamples;
  ASSERT_GE(copy.size(), 2u);
  ASSERT_EQ(api->addCandidate(context, input, s, 0), 1);
  const uint32_t frames = static_cast<uint32_t>(copy.size()) - 1;
  EXPECT_EQ(api->getFrameCount(context, input), frames);
  ASSERT_EQ(api->getFeatureCount(context, input), frames * 26u);
  const float* f = api->getFeatures(context, input);
  const float neutral[9] = {0, 1, 0, 0, 1, -1, 0, 0, -1};
  for (uint32_t k = 0; k < frames; ++k)
    for (int j = 0; j < 9; ++j) EXPECT_EQ(f[k * 26 + 17 + j], neutral[j]) << k << " " << j;
  for (uint32_t i = 0; i < frames * 26u; ++i) EXPECT_TRUE(std::isfinite(f[i])) << i;

  // With features held, the next candidate is joined by a pen-up bridge: spaced by 20 ms, a 100 ms pen-up
  // takes 6 bridge points, so 5 step frames come before the candidate's own.
  QeGestureFeatureConfig byTime{};
  byTime.perSegment = 1;
  byTime.reserved0 = 1;
  byTime.reserved1 = 20;
  api->setConfig(context, input, &byTime);
  api->clear(context, input);
  EXPECT_EQ(api->getFrameCount(context, input), 0u);
  EXPECT_EQ(api->getFeatureCount(context, input), 0u);
  ASSERT_EQ(api->addCandidate(context, input, s, 0), 1) << "no bridge after clear";
  const uint32_t alone = api->getFrameCount(context, input);
  EXPECT_GE(alone, 1u);
  const int64_t end = copy.back().time;
  scorerApi->begin(context, s);
  for (int k = 0; k < 10; ++k) scorerApi->addPoint(context, s, end + 100000 + k * 10000, 10.0f * k, 40, 1);
  scorerApi->analyze(context, s);
  ASSERT_EQ(api->addCandidate(context, input, s, 0), 1);
  EXPECT_EQ(api->getFrameCount(context, input), alone + 5 + alone);
  EXPECT_EQ(api->getFeatureCount(context, input), (alone + 5 + alone) * 26u);
  f = api->getFeatures(context, input);
  for (uint32_t i = 0; i < api->getFeatureCount(context, input); ++i) EXPECT_TRUE(std::isfinite(f[i])) << i;

  // One frame per selected sample when frames describe points.
  api->clear(context, input);
  QeGestureFeatureConfig perPoint{};
  api->setConfig(context, input, &perPoint);
  ASSERT_EQ(api->addCandidate(context, input, s, 0), 1);
  EXPECT_EQ(api->getFrameCount(context, input), static_cast<uint32_t>(copy.size()));
  EXPECT_EQ(api->getFeatureCount(context, input), static_cast<uint32_t>(copy.size()) * 16u);

  scorerApi->end(context, object(plain));
  scorerApi->end(context, s);
  qeReleaseObject(engine, plain);
  qeReleaseObject(engine, resampling);
  release(input);
}

TEST_F(NetworkInputTest, OneResampledSampleGivesOneStepFrame) {
  const auto* api = functions<gesture::NetworkInputApi>(QE_GestureType3371);
  const auto* scorerApi = functions<gesture::ScorerApi>(QE_GestureSettings);
  void* input = make({nullptr, nullptr});
  ASSERT_NE(input, nullptr);
  qeServices(context)->holds->retainObject(context, input);
  const uint8_t withResampling = 1;
  _qeReference* scorer = qeCreateObjectEx(engine, QE_GestureSettings, &withResampling, 1);
  ASSERT_NE(scorer, nullptr);
  void* s = object(scorer);
  scorerApi->begin(context, s);
  scorerApi->addPoint(context, s, 0, 30, 40, 1);
  scorerApi->analyze(context, s);
  ASSERT_EQ(object<gesture::Scorer>(scorer)->state->resampledSamples.size(), 1u);
  ASSERT_EQ(api->addCandidate(context, input, s, 0), 1);
  EXPECT_EQ(api->getFrameCount(context, input), 1u);
  ASSERT_EQ(api->getFeatureCount(context, input), 26u);
  const float* f = api->getFeatures(context, input);
  for (int i = 0; i < 26; ++i) EXPECT_TRUE(std::isfinite(f[i])) << i;
  scorerApi->end(context, s);
  qeReleaseObject(engine, scorer);
  release(input);
}

}  // namespace
}  // namespace gesturetest
