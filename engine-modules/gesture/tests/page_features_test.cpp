// The context part of network frames over a page: crossings of earlier ink and the nearest earlier ink in
// four directions, through a network input made with the page double.
#include <cmath>
#include <vector>

#include "network_input.h"
#include "page_engine.h"
#include "qe/ink.h"
#include "qe/input.h"
#include "scorer.h"

namespace gesturetest {
namespace {

class PageFeaturesTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    makePage(nullptr, "p1");
    input = qeServices(context)->types->getFunctionTable(context, QE_GestureType3371);
    scorers = static_cast<const gesture::ScorerApi*>(qeServices(context)->types->getFunctionTable(context, QE_GestureSettings));
    ASSERT_TRUE(input && scorers);
  }
  void TearDown() override {
    for (void* o : made) qeServices(context)->holds->releaseObject(context, o);
    PageEngineTest::TearDown();
  }
  const gesture::NetworkInputApi* api() const { return static_cast<const gesture::NetworkInputApi*>(input); }
  void* hold(void* o) {
    if (o) made.push_back(qeServices(context)->holds->retainObject(context, o));
    return o;
  }
  void* makeInput(const QeGestureFeatureConfig* config) {
    const gesture::NetworkInputParameters block{config, object(page)};
    return hold(qeServices(context)->types->createObjectWithParams(context, QE_GestureType3371, &block, sizeof block));
  }
  // A resampling scorer over a horizontal line at y 50 from x 0 to 90, ten samples 10 ms apart from start (us).
  void* line(int64_t start, int samples = 10) {
    const uint8_t resampling = 1;
    void* s = hold(qeServices(context)->types->createObjectWithParams(context, QE_GestureSettings, &resampling, 1));
    scorers->begin(context, s);
    for (int k = 0; k < samples; ++k) scorers->addPoint(context, s, start + k * 10000, 10.0f * k, 50, 1);
    scorers->analyze(context, s);
    return s;
  }
  // A stroke in the page's ink, its samples 10 ms apart from start (us).
  void inkStroke(std::vector<std::pair<float, float>> points, int64_t startUs) {
    const auto* formatBuilders =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    for (const char* c : {"X", "Y", "T"}) {
      const _qeString name{c, 1};
      formatBuilders->addChannel(engine, formatBuilder, nullptr, &name);
    }
    _qeReference* xyt = formatBuilders->createStrokeFormat(engine, formatBuilder);
    const QeInkStrokeBuilderParameters parameters{xyt};
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
    int64_t t = startUs;
    for (auto [x, y] : points) builders->addSampleXYT(engine, builder, x, y, t), t += 10000;
    _qeReference* stroke = builders->createStroke(engine, builder);
    _qeReference* ink = qeServices(context)->references->newReference(context, pagedouble::inkOf(object(page)), 0);
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << qeGetErrorMessage(engine);
    for (_qeReference* r : {ink, stroke, builder, xyt, formatBuilder}) qeReleaseObject(engine, r);
  }
  // The context part (9 values) of each frame.
  std::vector<std::vector<float>> contexts(void* in) {
    std::vector<std::vector<float>> out;
    const int32_t size = api()->getFrameSize(context, in), stroke = api()->getStrokeFeatureSize(context, in);
    const float* f = api()->getFeatures(context, in);
    for (uint32_t k = 0; k < api()->getFrameCount(context, in); ++k)
      out.emplace_back(f + k * size + stroke, f + (k + 1) * size);
    return out;
  }

  // Frames (context parts of 25 values, math boxes on) of the line at y 50 over a page whose one math field
  // holds a stroke just below its middle, written from inkStartUs; its entry is listed twice (a twin).
  std::vector<std::vector<float>> mathFrames(int64_t inkStartUs) {
    inkStroke({{45, 60}, {47.5f, 62}, {50, 60}}, inkStartUs);
    const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    const auto* zore = static_cast<const QeZOreSelectionApi*>(qeGetInterface(engine, QE_ZOreSelection));
    _qeReference* ink = qeServices(context)->references->newReference(context, pagedouble::inkOf(object(page)), 0);
    const QeInkSelectionParameters onInk{ink};
    _qeReference* one = qeCreateObjectEx(engine, QE_InkSelection, &onInk, sizeof onInk);
    const QeInkInterval interval{0, 0, 1, 0, 2, 1};
    EXPECT_TRUE(zore->selectInterval(engine, one, &interval, 0));
    const _qeString name{"MATH_SYMBOL", 11};
    const int64_t tag = inks->addTag(engine, ink, nullptr, &name, one, nullptr);
    EXPECT_GE(tag, 0) << qeGetErrorMessage(engine);
    qeReleaseObject(engine, one);
    qeReleaseObject(engine, ink);
    pagedouble::setMathFields(object(page), {{{tag, {45, 60, 50, 62}, -1}, {tag, {45, 60, 50, 62}, -1}}});
    QeGestureFeatureConfig math{};
    math.perSegment = 1;
    math.reserved1 = -1;
    math.flags[12] = 1;  // math boxes
    void* in = makeInput(&math);
    EXPECT_EQ(api()->addCandidate(context, in, line(1000000), 0), 1) << qeGetErrorMessage(engine);
    const auto frames = contexts(in);
    EXPECT_GT(frames.size(), 4u);
    return frames;
  }

  const void* input = nullptr;
  const gesture::ScorerApi* scorers = nullptr;
  std::vector<void*> made;
};

TEST_F(PageFeaturesTest, OnEmptyInkNothingCrossesAndTheNearestInkIsTheUnitVectors) {
  void* in = makeInput(nullptr);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(api()->addCandidate(context, in, line(1000000), 0), 1);
  const auto frames = contexts(in);
  ASSERT_FALSE(frames.empty());
  for (const auto& c : frames) EXPECT_EQ(c, (std::vector<float>{0, 1, 0, 0, 1, -1, 0, 0, -1}));
}

// Earlier ink: a short vertical stroke at x 47.5 written a second before the gesture crosses one step;
// frames whose square P +- 10 holds it see it to their right or left (tanh of its offset over the
// gesture's extent), the others keep the unit vectors.
TEST_F(PageFeaturesTest, EarlierInkIsCrossedOnceAndSeenFromNearbyFrames) {
  inkStroke({{47.5f, 48}, {47.5f, 49}, {47.5f, 50}, {47.5f, 51}, {47.5f, 52}}, 0);
  void* in = makeInput(nullptr);
  ASSERT_EQ(api()->addCandidate(context, in, line(1000000), 0), 1);
  const auto frames = contexts(in);
  ASSERT_GT(frames.size(), 4u);
  float crossings = 0;
  bool seenRight = false, seenLeft = false;
  for (const auto& c : frames) {
    crossings += c[0];
    seenRight = seenRight || (c[1] > 0 && c[1] < std::tanh(10.0f / 90));
    seenLeft = seenLeft || (c[5] < 0 && c[5] > -std::tanh(10.0f / 90));
  }
  EXPECT_EQ(crossings, 1);
  EXPECT_TRUE(seenRight && seenLeft);
  EXPECT_EQ(frames.front(), (std::vector<float>{0, 1, 0, 0, 1, -1, 0, 0, -1})) << "far from the ink";
}

// Ink of the gesture's own time (its first point at the gesture's start) is neither counted nor seen: the
// frames near it keep the seeded corners, all eight values of one size.
TEST_F(PageFeaturesTest, InkOfTheGesturesOwnTimeIsNotContext) {
  inkStroke({{47.5f, 48}, {47.5f, 50}, {47.5f, 52}}, 1000000);
  void* in = makeInput(nullptr);
  ASSERT_EQ(api()->addCandidate(context, in, line(1000000), 0), 1);
  int corners = 0;
  for (const auto& c : contexts(in)) {
    EXPECT_EQ(c[0], 0);
    if (c[1] == 1) continue;
    ++corners;
    for (int k = 2; k <= 8; ++k) EXPECT_FLOAT_EQ(std::fabs(c[k]), c[1]) << k;
  }
  EXPECT_GT(corners, 0);
}

TEST_F(PageFeaturesTest, AOnePointGestureCrossesNothing) {
  inkStroke({{0, 45}, {0, 55}}, 0);
  QeGestureFeatureConfig points{};
  points.perSegment = 0;
  points.reserved1 = -1;
  void* in = makeInput(&points);
  ASSERT_EQ(api()->addCandidate(context, in, line(1000000, 1), 0), 1);
  const auto frames = contexts(in);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][0], 0);
  EXPECT_EQ(frames[0][1], 1) << "a one-point box: the unit vectors";
}

// The math group: a math stroke written earlier just below the middle of the gesture is the item below the
// frames near it (its box relation in positions 9-12); the other directions, and far frames, write ones.
TEST_F(PageFeaturesTest, AnEarlierMathStrokeBelowIsTheMathItemBelowNearbyFrames) {
  const auto frames = mathFrames(0);
  ASSERT_GT(frames.size(), 4u);
  const std::vector<float> ones(16, 1.0f);
  int below = 0;
  for (const auto& c : frames) {
    ASSERT_EQ(c.size(), 25u);
    // One entry at most holds the item (below, or left or right when it lies more aside than below);
    // nothing is above.
    int held = 0;
    for (int entry = 0; entry < 4; ++entry)
      held += std::vector<float>(c.begin() + 9 + 4 * entry, c.begin() + 13 + 4 * entry) != std::vector<float>(4, 1.0f);
    EXPECT_LE(held, 1);
    EXPECT_EQ(std::vector<float>(c.begin() + 17, c.begin() + 21), std::vector<float>(4, 1.0f));
    if (std::vector<float>(c.begin() + 9, c.begin() + 13) == std::vector<float>(4, 1.0f)) continue;
    ++below;
    // Its centre (47.5, 61) seen from a point on y 50.
    EXPECT_FLOAT_EQ(c[10], std::tanh(11.0f / 10)) << "vertical offset over s";
    EXPECT_FLOAT_EQ(c[12], std::tanh(2 * 11.0f / 2)) << "vertical offset over half the box height";
  }
  EXPECT_GT(below, 0);
  EXPECT_EQ(std::vector<float>(frames.front().begin() + 9, frames.front().end()), ones) << "far from it";
}

TEST_F(PageFeaturesTest, AMathStrokeOfTheGesturesOwnTimeIsNoMathItem) {
  for (const auto& c : mathFrames(1000000)) EXPECT_EQ(std::vector<float>(c.begin() + 9, c.end()), std::vector<float>(16, 1.0f));
}

// Typeset math (a glyph) is no directional item: its stand-in outline moves the nearest-ink values of the
// frames near it instead.
TEST_F(PageFeaturesTest, TypesetMathIsSeenThroughItsReferenceOutline) {
  const auto* characters = static_cast<const QeIInputCharacterPriv*>(qeGetInterface(engine, QE_IInputCharacterPriv));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* zore = static_cast<const QeZOreSelectionApi*>(qeGetInterface(engine, QE_ZOreSelection));
  _qeReference* character = qeCreateObject(engine, QE_InputCharacter);
  const _qeString x{"x", 1};
  ASSERT_TRUE(characters->addAlternate(engine, character, nullptr, &x, 0.9f));
  const QeGlyphExtentParameters block{character, {44, 52, 51, 59}, 0, nullptr, 0};
  _qeReference* glyph = qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block);
  ASSERT_NE(glyph, nullptr) << qeGetErrorMessage(engine);
  _qeReference* ink = qeServices(context)->references->newReference(context, pagedouble::inkOf(object(page)), 0);
  ASSERT_TRUE(inks->addStroke(engine, ink, glyph)) << qeGetErrorMessage(engine);
  const QeInkSelectionParameters onInk{ink};
  _qeReference* one = qeCreateObjectEx(engine, QE_InkSelection, &onInk, sizeof onInk);
  const QeInkInterval interval{0, 0, 1, 0, 0, 1};
  ASSERT_TRUE(zore->selectInterval(engine, one, &interval, 0));
  const _qeString name{"MATH_SYMBOL", 11};
  const int64_t tag = inks->addTag(engine, ink, nullptr, &name, one, nullptr);
  ASSERT_GE(tag, 0) << qeGetErrorMessage(engine);
  for (_qeReference* r : {one, ink, glyph, character}) qeReleaseObject(engine, r);

  QeGestureFeatureConfig math{};
  math.perSegment = 1;
  math.reserved1 = -1;
  math.flags[12] = 1;  // math boxes
  void* without = makeInput(&math);
  ASSERT_EQ(api()->addCandidate(context, without, line(1000000), 0), 1);
  pagedouble::setMathFields(object(page), {{{tag, {44, 52, 51, 59}, -1}}});
  void* with = makeInput(&math);
  ASSERT_EQ(api()->addCandidate(context, with, line(1000000), 0), 1);
  const auto before = contexts(without), after = contexts(with);
  ASSERT_EQ(before.size(), after.size());
  int moved = 0;
  for (size_t f = 0; f < after.size(); ++f) {
    EXPECT_EQ(std::vector<float>(after[f].begin() + 9, after[f].end()), std::vector<float>(16, 1.0f));
    moved += std::vector<float>(after[f].begin() + 1, after[f].begin() + 9) !=
             std::vector<float>(before[f].begin() + 1, before[f].begin() + 9);
  }
  EXPECT_GT(moved, 0);
}

// The text and shape groups read recognized text and shapes, which are not reached: no frame is made up.
TEST_F(PageFeaturesTest, AConfigurationAskingForTextBoxesMakesNoFrame) {
  QeGestureFeatureConfig text{};
  text.perSegment = 1;
  text.reserved1 = -1;
  text.flags[9] = 1;  // text boxes
  void* in = makeInput(&text);
  EXPECT_EQ(api()->addCandidate(context, in, line(1000000), 0), 0);
  EXPECT_EQ(api()->getFrameCount(context, in), 0u);
}

}  // namespace
}  // namespace gesturetest
