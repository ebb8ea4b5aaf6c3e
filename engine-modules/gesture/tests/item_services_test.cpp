// Facts about ink items through the module's name table: space glyphs, glyph shares, time spans and extents of
// selected ink, and whether a box covers an item.
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "gesture_engine.h"
#include "names.h"
#include "qe/ink.h"
#include "qe/input.h"

namespace gesturetest {
namespace {

class ItemServicesTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    names = functions<gesture::EnumNames>(QE_IGestureEnumNames);
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    selections = static_cast<const QeZOreSelectionApi*>(qeGetInterface(engine, QE_ZOreSelection));
    ASSERT_TRUE(names && inks && selections);
    ink = qeCreateObject(engine, QE_Ink);
    ASSERT_NE(ink, nullptr);
  }
  void TearDown() override {
    for (_qeReference* r : held) qeReleaseObject(engine, r);
    qeReleaseObject(engine, ink);
    GestureEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* r) {
    held.push_back(r);
    return r;
  }

  // A stroke of (x, y, t) samples added to the ink; answers the stroke's index.
  int32_t addStroke(const std::vector<std::pair<float, float>>& points, int64_t t0) {
    const auto* formatBuilders =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* name : {"X", "Y", "T"}) {
      const _qeString channel{name, 1};
      formatBuilders->addChannel(engine, formatBuilder, nullptr, &channel);
    }
    _qeReference* xyt = keep(formatBuilders->createStrokeFormat(engine, formatBuilder));
    const QeInkStrokeBuilderParameters parameters{xyt};
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters));
    int64_t t = t0;
    for (auto [x, y] : points) builders->addSampleXYT(engine, builder, x, y, t), t += 10;
    _qeReference* stroke = keep(builders->createStroke(engine, builder));
    EXPECT_TRUE(inks->addStroke(engine, ink, stroke)) << qeGetErrorMessage(engine);
    return count++;
  }
  // A glyph labelled `label` over the box (x, y, w, h), added to the ink.
  int32_t addGlyph(const char* label, float x, float y, float w, float h) {
    const auto* characters =
        static_cast<const QeIInputCharacterPriv*>(qeGetInterface(engine, QE_IInputCharacterPriv));
    _qeReference* character = keep(qeCreateObject(engine, QE_InputCharacter));
    const _qeString text{label, static_cast<int32_t>(std::char_traits<char>::length(label))};
    EXPECT_TRUE(characters->addAlternate(engine, character, nullptr, &text, 0.9f));
    const QeGlyphExtentParameters block{character, {x, y, x + w, y + h}, 0, nullptr, 0};
    _qeReference* glyph = keep(qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block));
    EXPECT_NE(glyph, nullptr) << qeGetErrorMessage(engine);
    EXPECT_TRUE(inks->addStroke(engine, ink, glyph)) << qeGetErrorMessage(engine);
    return count++;
  }
  // A selection of the given intervals of the ink.
  _qeReference* select(const std::vector<QeInkInterval>& intervals) {
    const QeInkSelectionParameters parameters{ink};
    _qeReference* s = keep(qeCreateObjectEx(engine, QE_InkSelection, &parameters, sizeof parameters));
    const auto* sets = static_cast<const QeZOreStrokeSetApi*>(qeGetInterface(engine, QE_ZOreStrokeSet));
    const auto* strokes = static_cast<const QeZOreStrokeApi*>(qeGetInterface(engine, QE_ZOreStroke));
    for (QeInkInterval i : intervals) {
      if (i.lastPoint < 0) i.lastPoint = static_cast<float>(strokes->getSampleCount(engine, keep(sets->getStrokeAt(engine, ink, i.lastStroke))) - 1);
      EXPECT_EQ(selections->selectInterval(engine, s, &i, 1), 1) << qeGetErrorMessage(engine);
    }
    return s;
  }
  static QeInkInterval whole(int32_t first, int32_t last) { return {first, 0, 1, last, -1, 1}; }  // to the last point
  void* itemAt(int32_t index) {
    const auto* sets = static_cast<const QeZOreStrokeSetApi*>(qeGetInterface(engine, QE_ZOreStrokeSet));
    _qeReference* r = keep(sets->getStrokeAt(engine, ink, index));
    return object(r);
  }

  const gesture::EnumNames* names = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  const QeZOreSelectionApi* selections = nullptr;
  _qeReference* ink = nullptr;
  std::vector<_qeReference*> held;
  int32_t count = 0;
};

TEST_F(ItemServicesTest, SpaceGlyphsAreGlyphsLabelledWithExactlyOneSpace) {
  const int32_t space = addGlyph(" ", 0, 0, 5, 10);
  const int32_t twoSpaces = addGlyph("  ", 5, 0, 5, 10);
  const int32_t letter = addGlyph("a", 10, 0, 5, 10);
  const int32_t stroke = addStroke({{0, 20}, {5, 20}}, 1000);
  EXPECT_EQ(names->isSpaceGlyph(context, itemAt(space)), 1);
  EXPECT_EQ(names->isSpaceGlyph(context, itemAt(twoSpaces)), 0);
  EXPECT_EQ(names->isSpaceGlyph(context, itemAt(letter)), 0);
  EXPECT_EQ(names->isSpaceGlyph(context, itemAt(stroke)), 0);
  EXPECT_EQ(names->isSpaceGlyph(context, nullptr), 0);
  EXPECT_EQ(error(), 0);

  EXPECT_EQ(names->areAllSpaceGlyphs(context, select({whole(space, space)})), 1);
  EXPECT_EQ(names->areAllSpaceGlyphs(context, select({whole(space, twoSpaces)})), 0);
  EXPECT_EQ(names->areAllSpaceGlyphs(context, select({whole(space, space), whole(stroke, stroke)})), 0);
  EXPECT_EQ(names->areAllSpaceGlyphs(context, nullptr), 0);

  struct Case {
    std::vector<QeInkInterval> intervals;
    int32_t share;
  };
  const Case cases[] = {
      {{}, 0},
      {{whole(stroke, stroke)}, 0},
      {{whole(space, letter)}, 1},
      {{whole(letter, stroke)}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(names->glyphShare(context, select(c.intervals)), c.share);
}

TEST_F(ItemServicesTest, TimeSpansReadTheFirstAndLastCoveredPoints) {
  const auto* strokes = static_cast<const QeZOreStrokeApi*>(qeGetInterface(engine, QE_ZOreStroke));
  const auto* sets = static_cast<const QeZOreStrokeSetApi*>(qeGetInterface(engine, QE_ZOreStrokeSet));
  const int32_t a = addStroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 5000);
  const int32_t b = addStroke({{0, 5}, {1, 5}, {2, 5}, {3, 5}}, 9000);
  // The ink's own time of each sample, as its stroke handles give them.
  auto timeOf = [&](int32_t stroke, int32_t point) {
    _qeReference* r = keep(sets->getStrokeAt(engine, ink, stroke));
    _qeReference* format = keep(strokes->getFormat(engine, r));
    const auto* formats = static_cast<const QeZOreStrokeFormatApi*>(qeGetInterface(engine, QE_ZOreStrokeFormat));
    const _qeString t{"T", 1};
    const int32_t channel = formats->lookupChannel(engine, format, nullptr, &t);
    int64_t value = -1;
    EXPECT_TRUE(strokes->getValuesAsInt64(engine, r, channel, point, 1, &value, sizeof value));
    return value;
  };
  ASSERT_LT(timeOf(a, 0), timeOf(a, 1));

  EXPECT_EQ(names->earliestTimestamp(context, select({})), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(names->latestTimestamp(context, select({})), 0);
  EXPECT_EQ(names->earliestTimestamp(context, nullptr), std::numeric_limits<int64_t>::max());

  _qeReference* both = select({whole(a, b)});
  EXPECT_EQ(names->earliestTimestamp(context, both), timeOf(a, 0));
  EXPECT_EQ(names->latestTimestamp(context, both), timeOf(b, 3));
  // A range from point 1.5 of the first stroke to point 2.5 of the second: floors of both ends.
  _qeReference* part = select({{a, 1.5f, 1, b, 2.5f, 1}});
  EXPECT_EQ(names->earliestTimestamp(context, part), timeOf(a, 1));
  EXPECT_EQ(names->latestTimestamp(context, part), timeOf(b, 2));
}

TEST_F(ItemServicesTest, ExtentsSumTheCoveredPortionsAndJoinThem) {
  const int32_t a = addStroke({{0, 0}, {4, 0}, {4, 2}}, 100);
  const int32_t b = addStroke({{10, 10}, {13, 11}}, 200);
  float w = -1, h = -1, box[4] = {};
  ASSERT_EQ(names->intervalsExtent(context, select({whole(a, b)}), &w, &h, box), 1);
  EXPECT_FLOAT_EQ(w, 4 + 3);
  EXPECT_FLOAT_EQ(h, 2 + 1);
  EXPECT_EQ(std::vector<float>(box, box + 4), std::vector<float>({0, 0, 13, 11}));
  // Only points 0-1 of the first stroke.
  ASSERT_EQ(names->intervalsExtent(context, select({{a, 0, 1, a, 1.0f, 1}}), &w, &h, box), 1);
  EXPECT_FLOAT_EQ(w, 4);
  EXPECT_FLOAT_EQ(h, 0);
  // Nothing covered: sums 0 and the empty box.
  ASSERT_EQ(names->intervalsExtent(context, select({}), &w, &h, box), 1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(box[0], std::numeric_limits<float>::max());
  EXPECT_EQ(box[2], -std::numeric_limits<float>::max());
}

TEST_F(ItemServicesTest, ABoxCoversAnItemUpToTheRatioOfItsSize) {
  void* glyph = itemAt(addGlyph("a", 10, 10, 10, 20));  // box 10..20 x 10..30
  void* stroke = itemAt(addStroke({{0, 0}, {10, 0}, {10, 10}}, 100));
  struct Case {
    void* item;
    float box[4];
    float ratio;
    int32_t covers;
  };
  const Case cases[] = {
      {glyph, {10, 10, 20, 30}, 0, 1},      // exactly the item's box
      {glyph, {11, 10, 20, 30}, 0, 0},      // ratio 0 needs the whole box
      {glyph, {11, 10, 20, 30}, -2, 0},     // negative ratios are 0
      {glyph, {12, 14, 18, 26}, 0.2f, 1},   // 2 of 10 and 4 of 20 may stick out on each side
      {glyph, {12.5f, 14, 18, 26}, 0.2f, 0},
      {glyph, {15, 20, 15, 20}, 0.5f, 1},   // a point at the centre with ratio 0.5
      {glyph, {20, 30, 10, 10}, 7, 1},      // ratios above 1 are 1: corners may reach the far edges
      {glyph, {20.5f, 30, 10, 10}, 7, 0},
      {stroke, {0, 0, 10, 10}, 0, 1},
      {stroke, {0, 0, 10, 9}, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(names->boxCoversItem(context, c.item, c.box, c.ratio), c.covers) << c.box[0];
  EXPECT_EQ(names->boxCoversItem(context, nullptr, cases[0].box, 0), 0);
  EXPECT_EQ(names->boxCoversItem(context, glyph, nullptr, 0), 0);
}

TEST_F(ItemServicesTest, ATypesetSelectionIsOneRangeOfGlyphsOnly) {
  const int32_t space = addGlyph(" ", 0, 0, 5, 10);
  const int32_t letter = addGlyph("a", 5, 0, 5, 10);
  const int32_t stroke = addStroke({{0, 20}, {5, 20}}, 1000);
  struct Case {
    std::vector<QeInkInterval> intervals;
    int32_t typeset;
  };
  const Case cases[] = {
      {{whole(space, letter)}, 1},
      {{whole(space, space), whole(letter, letter)}, 1},  // adjacent ranges join into one
      {{whole(space, space), whole(stroke, stroke)}, 0},  // two ranges
      {{whole(letter, stroke)}, 0},                       // glyphs and ink
      {{whole(stroke, stroke)}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(names->isTypesetSelection(context, select(c.intervals)), c.typeset);
  EXPECT_EQ(names->isTypesetSelection(context, nullptr), 0);
}

// An item's box sampled on a grid: the share of samples a stroke passes within half a cell of, or that share
// among the samples inside a band when it is larger.
TEST_F(ItemServicesTest, CoverageSamplesTheItemOnAGridAgainstABand) {
  void* a = itemAt(addStroke({{0, 0}, {10, 0}, {10, 10}}, 100));    // box 0..10 x 0..10
  addStroke({{20, 0}, {30, 0}, {30, 10}}, 200);                     // b: box 20..30 x 0..10
  void* glyph = itemAt(addGlyph("a", 40, 10, 10, 20));
  void* middle = itemAt(addStroke({{0, 5}, {10, 5}}, 300));         // across a at half height
  void* upright = itemAt(addStroke({{45, 0}, {45, 40}}, 400));      // through the glyph's middle
  void* far = itemAt(addStroke({{100, 100}, {110, 100}}, 500));
  const float everywhere[3] = {0, 1000, 2000}, upper[3] = {0, 6, 2.5f}, none[3] = {0, 6, 0};
  void* const hitMiddle[] = {middle};
  struct Case {
    void* item;
    std::vector<void*> strokes;
    int32_t grid;
    const float* band;
    float coverage;
  };
  // Grid 4 over a: sample rows at y 1.25, 3.75, 6.25, 8.75, reach 1.25; the middle line reaches rows 2 and 3.
  const Case cases[] = {
      {a, {middle}, 4, everywhere, 0.5f},
      {a, {middle}, 4, none, 0.5f},   // no sample in the band: the whole grid counts
      {a, {middle}, 4, upper, 1.0f},  // the band holds row 3.75 only, all on the line
      {a, {far}, 4, everywhere, 0.0f},
      {a, {far, middle}, 4, everywhere, 0.5f},
      {glyph, {upright}, 2, everywhere, 1.0f},
      {glyph, {far}, 2, everywhere, 0.0f},
      {a, {middle}, 0, everywhere, 0.0f},
      {a, {middle}, 4, nullptr, 0.0f},
      {a, {}, 4, everywhere, 0.0f},
      {nullptr, {middle}, 4, everywhere, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(names->coverageOfItem(context, c.item, c.strokes.data(), static_cast<int32_t>(c.strokes.size()),
                                          c.grid, c.band),
                    c.coverage)
        << c.grid;

  // Over a set: each item adds the band's counts when they give it the larger share, else its whole grid.
  // a in the upper band: 4 of 4; b: none on the line, its band counts (0 of 4): 4 of 8.
  _qeReference* both = select({whole(0, 1)});
  EXPECT_FLOAT_EQ(names->coverageOfStrokes(context, both, hitMiddle, 1, 4, upper), 0.5f);
  EXPECT_FLOAT_EQ(names->coverageOfStrokes(context, select({whole(0, 0)}), hitMiddle, 1, 4, upper), 1.0f);
  // No band sample: a gives 8 of 16, b no sample (its band share 0 is not smaller): 8 of 16.
  EXPECT_FLOAT_EQ(names->coverageOfStrokes(context, both, hitMiddle, 1, 4, none), 0.5f);
  EXPECT_EQ(names->coverageOfStrokes(context, select({}), hitMiddle, 1, 4, upper), 0.0f);
  EXPECT_EQ(names->coverageOfStrokes(context, nullptr, hitMiddle, 1, 4, upper), 0.0f);
}

}  // namespace
}  // namespace gesturetest
