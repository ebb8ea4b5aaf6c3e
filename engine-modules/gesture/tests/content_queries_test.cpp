// The content queries over the page double's math fields and ink.
#include <cmath>
#include <cstring>
#include <vector>

#include "content_queries.h"
#include "page_engine.h"
#include "qe/ink.h"

namespace gesturetest {
namespace {

pagedouble::MathEntry entry(int64_t id, float x) { return {id, {x, 0, x + 1, 2}, 0}; }

class ContentQueriesTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    queries = static_cast<const gesture::ResultBuilderTable*>(
        qeServices(context)->types->getFunctionTable(context, QE_IGestureResultBuilder));
    ASSERT_NE(queries, nullptr);
  }
  void TearDown() override {
    if (list.boxes) qeServices(context)->memory->freeMemory(context, list.boxes);
    PageEngineTest::TearDown();
  }
  std::vector<float> lefts() const {
    std::vector<float> x;
    for (uint32_t k = 0; k < list.count; ++k) x.push_back(list.boxes[4 * k]);
    return x;
  }

  const gesture::ResultBuilderTable* queries = nullptr;
  gesture::BoxList list{};
};

// Field one: ids 5, 7, 7, 7, 9 (boxes at x 0 to 4); field two: 11.
TEST_F(ContentQueriesTest, MathItemBoxesGiveTheEntryAndItsTwin) {
  const pagedouble::MathFields math = {{entry(5, 0), entry(7, 1), entry(7, 2), entry(7, 3), entry(9, 4)},
                                       {entry(11, 10)}};
  makePage(nullptr, "p1", 1, &math);
  struct Case {
    int64_t id;
    int32_t result;
    std::vector<float> boxes;
  };
  const Case cases[] = {{5, 1, {0}}, {7, 1, {1, 2}}, {9, 1, {4}}, {11, 1, {10}}, {42, 1, {}}};
  for (const Case& c : cases) {
    EXPECT_EQ(queries->mathItemBoxes(context, object(page), c.id, &list, 0), c.result) << c.id;
    EXPECT_EQ(lefts(), c.boxes) << c.id;
    EXPECT_GE(list.capacity, c.boxes.empty() ? 0u : 5u) << "grown to the field's entry count";
  }
  EXPECT_EQ(queries->isMathItem(context, object(page), 11), 1);
  EXPECT_EQ(queries->isMathItem(context, object(page), 42), 0);
}

TEST_F(ContentQueriesTest, AFixedListTakesWhatFitsAndNoMathFieldAnswersZero) {
  const pagedouble::MathFields math = {{entry(7, 1), entry(7, 2)}};
  makePage(nullptr, "p1", 1, &math);
  list.boxes = static_cast<float*>(qeServices(context)->memory->allocateArray(context, 4 * sizeof(float), 1));
  list.capacity = 1;
  EXPECT_EQ(queries->mathItemBoxes(context, object(page), 7, &list, 1), 1);
  EXPECT_EQ(lefts(), (std::vector<float>{1})) << "the twin does not fit";
  list.capacity = 0;
  EXPECT_EQ(queries->mathItemBoxes(context, object(page), 7, &list, 1), 1) << "a full list: nothing added";
  EXPECT_EQ(list.count, 0u);
  list.capacity = 1;
  qeReleaseObject(engine, page);
  qeReleaseObject(engine, document);
  page = document = nullptr;
  makePage(nullptr, "p2");
  EXPECT_EQ(queries->mathItemBoxes(context, object(page), 7, &list, 0), 0);
  EXPECT_EQ(queries->isMathItem(context, object(page), 7), 0);
  EXPECT_EQ(queries->isMusicItem(context, object(page), 7), 1);
}

TEST_F(ContentQueriesTest, TheLastInkTimestampIsThatOfTheLastPointOfTheLastStroke) {
  makePage(nullptr, "p1");
  EXPECT_EQ(queries->lastInkTimestamp(context, object(page)), 0);
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  _qeReference* xyt = makeStrokeFormat(engine);
  const QeInkStrokeBuilderParameters parameters{xyt};
  _qeReference* ink = qeServices(context)->references->newReference(context, pagedouble::inkOf(object(page)), 0);
  for (int64_t start : {1000000, 5000000}) {
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
    for (int k = 0; k < 3; ++k) builders->addSampleXYT(engine, builder, 10.0f * k, 5, start + 10000 * k);
    _qeReference* stroke = builders->createStroke(engine, builder);
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke));
    qeReleaseObject(engine, stroke);
    qeReleaseObject(engine, builder);
  }
  EXPECT_EQ(queries->lastInkTimestamp(context, object(page)), 5020000);
  qeReleaseObject(engine, ink);
  qeReleaseObject(engine, xyt);
}

// Baseline guides: the line nearest the band's middle must leave a margin inside the band, and lie within
// maxLines spacings of both its sides.
TEST_F(ContentQueriesTest, ABaselineGuideIsFoundWhenOneOfItsLinesSitsInTheBand) {
  auto guide = [](const char* id, float origin, float spacing, int32_t count, int32_t first, int32_t purpose = 1,
                  int32_t positioning = 0) {
    return pagedouble::Guide{id, {QE_HORIZONTAL_LINE_SET, purpose, origin, spacing, count, first, 0, 0}, positioning};
  };
  const pagedouble::Guides guides = {guide("mid", 100, 20, 0, 0, 2), guide("relative", 100, 20, 0, 0, 1, 1),
                                     guide("lines", 100, 20, 3, 0), guide("flat", 52, 0, 0, 0)};
  makePage(nullptr, "p1", 1, nullptr, &guides);
  struct Case {
    float top, bottom, margin;
    int32_t maxLines;
    const char* id;
    float y;
  };
  const Case cases[] = {
      {125, 155, 0.25f, 0, "lines", 140},   // nearest line 2 of 3
      {165, 175, 0.25f, 0, nullptr, 0},     // line 3 is past the count; the flat guide's line is not in the band
      {50, 54, 0.0f, 0, "flat", 52},        // spacing 0: the origin line
      {135, 145, 0.25f, 0, "lines", 140},   // the margin exactly inside
      {137, 145, 0.25f, 0, nullptr, 0},     // no room for the margin
      {119, 155, 0.25f, 1, nullptr, 0},     // one spacing each side: the band reaches too far
      {131, 149, 0.25f, 1, "lines", 140},
  };
  for (const Case& c : cases) {
    float y = -1;
    char* id = queries->baselineGuideNear(context, object(page), c.maxLines, &y, 0, c.top, c.bottom, c.margin);
    EXPECT_STREQ(id, c.id) << c.top << ".." << c.bottom;
    if (c.id) {
      EXPECT_FLOAT_EQ(y, c.y);
    }
    if (id) qeServices(context)->memory->freeMemory(context, id);
  }
}

// Five strokes, each tagged; the math entries name the tags with sequence values 0, 1, 2, 3, none.
TEST_F(ContentQueriesTest, AMathGroupIsSelectedByItsSequenceValues) {
  makePage(nullptr, "p1");
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* zore = static_cast<const QeZOreSelectionApi*>(qeGetInterface(engine, QE_ZOreSelection));
  const auto* intervals = static_cast<const QeZOreIntervalsApi*>(qeGetInterface(engine, QE_ZOreIntervals));
  _qeReference* xyt = makeStrokeFormat(engine);
  const QeInkStrokeBuilderParameters parameters{xyt};
  _qeReference* ink = qeServices(context)->references->newReference(context, pagedouble::inkOf(object(page)), 0);
  const QeInkSelectionParameters onInk{ink};
  std::vector<int64_t> tags;
  for (int k = 0; k < 5; ++k) {
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
    for (int p = 0; p < 3; ++p) builders->addSampleXYT(engine, builder, 10.0f * k + p, 5, 1000 * p);
    _qeReference* stroke = builders->createStroke(engine, builder);
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke));
    _qeReference* one = qeCreateObjectEx(engine, QE_InkSelection, &onInk, sizeof onInk);
    const QeInkInterval interval{k, 0, 1, k, 2, 1};
    ASSERT_TRUE(zore->selectInterval(engine, one, &interval, 0));
    const _qeString name{"MATH_NODE", 9};
    tags.push_back(inks->addTag(engine, ink, nullptr, &name, one, nullptr));
    ASSERT_GE(tags.back(), 0) << qeGetErrorMessage(engine);
    for (_qeReference* r : {one, stroke, builder}) qeReleaseObject(engine, r);
  }
  std::vector<pagedouble::MathEntry> entries;
  const int32_t sequence[5] = {0, 1, 2, 3, -1};
  for (int k = 0; k < 5; ++k) entries.push_back({tags[k], {0, 0, 1, 1}, sequence[k]});
  pagedouble::setMathFields(object(page), {entries});
  _qeReference* selection = qeCreateObjectEx(engine, QE_InkSelection, &onInk, sizeof onInk);
  auto selectedStrokes = [&] {
    std::vector<int32_t> strokes;
    for (int32_t i = 0; i < intervals->getIntervalCount(engine, selection); ++i) {
      QeInkInterval in{};
      intervals->getIntervalAt(engine, selection, i, &in);
      for (int32_t s = in.firstStroke; s <= in.lastStroke; ++s) strokes.push_back(s);
    }
    return strokes;
  };
  EXPECT_EQ(queries->selectMathGroup(context, object(page), tags[2], selection), 1);
  EXPECT_EQ(selectedStrokes(), (std::vector<int32_t>{0, 1, 2, 3})) << "lower values before it, higher after";
  EXPECT_EQ(queries->selectMathGroup(context, object(page), tags[4], selection), 1);
  EXPECT_EQ(selectedStrokes(), (std::vector<int32_t>{4})) << "no sequence value: the item alone";
  EXPECT_EQ(queries->selectMathGroup(context, object(page), 12345, selection), 1);
  EXPECT_TRUE(selectedStrokes().empty()) << "not held by any math field: 1, the selection empty";
  pagedouble::setMathFields(object(page), {});
  EXPECT_EQ(queries->selectMathGroup(context, object(page), tags[2], selection), 0) << "no math field";
  for (_qeReference* r : {selection, ink, xyt}) qeReleaseObject(engine, r);
}

// Text fields: A (result 100) with lines at y 50, 80 and a sloped one; C (300) without a text model; B (200)
// on a vertical line.
class TextQueriesTest : public ContentQueriesTest {
 protected:
  static pagedouble::TextChar character(int64_t id, int32_t line, float x0, float x1, float top, float bottom) {
    return {id, line, x0, {x0, top, x1, top, x1, bottom, x0, bottom}, 0, {}};
  }
  void SetUp() override {
    ContentQueriesTest::SetUp();
    pagedouble::TextField a{100, {}, {}, {}};
    a.chars = {character(11, 0, 0, 5, 40, 50), character(12, 0, 5, 10, 40, 50), character(13, 1, 0, 5, 70, 80),
               character(14, 1, 5, 10, 70, 80), character(15, 2, 20, 25, 90, 100), character(16, 2, 10, 15, 90, 100)};
    a.words = {{21, 0, 2, 0, 1}, {22, 1, 3, 0, 2}, {23, 4, 6, 2, 3}};
    a.lines = {{0, 50, 0, 10, {0, 50, 60, 50}},
               {0, 80, 0, 12, {0, 80, 60, 80}},
               {10, 105, std::atan(0.5f), 8, {10, 105, 30, 115}}};
    pagedouble::TextField c{300, {}, {}, {}};
    c.withModel = false;
    pagedouble::TextField b{200, {character(31, 0, 100, 110, 0, 10)}, {{41, 0, 1, 0, 1}}, {}};
    b.lines = {{100, 0, 1.5707964f, 10, {100, 0, 100, 60}}};
    makePage(nullptr, "p1");
    pagedouble::setTextFields(object(page), {a, c, b});
  }
};

TEST_F(TextQueriesTest, ATextItemIsFoundInTheRolesAsked) {
  struct Case {
    int64_t id;
    uint8_t asField, asWord, asChar;
    int32_t found;
  };
  const Case cases[] = {
      {100, 1, 0, 0, 1}, {300, 1, 0, 0, 1},  // a result id, with or without a model
      {21, 0, 1, 0, 1},  {21, 0, 0, 1, 0},   // a word only as a word
      {11, 0, 0, 1, 1},  {31, 0, 0, 1, 1},   // characters of the first and the last field
      {11, 0, 0, 0, 0},  {100, 0, 1, 1, 0},  // no role asked; a field id asked as a word or character
      {999, 1, 1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(queries->isTextItem(context, object(page), c.id, c.asField, c.asWord, c.asChar), c.found) << c.id;
}

TEST_F(TextQueriesTest, TheGeometryOfAWordOrCharacterIsItsQuadAndItsLine) {
  gesture::TextItemGeometry g{};
  ASSERT_EQ(queries->textItemGeometry(context, object(page), 21, 1, &g), 1);
  EXPECT_EQ(g.slope, 0.0f);
  EXPECT_EQ(g.intercept, 50.0f);
  const float ten = 10.0f;
  uint32_t bits;
  std::memcpy(&bits, &ten, sizeof bits);
  EXPECT_EQ(g.lineValue, bits) << "the size value, bit for bit";
  EXPECT_EQ(std::vector<float>(g.quad, g.quad + 8), (std::vector<float>{0, 40, 10, 40, 10, 50, 0, 50}));
  EXPECT_EQ(std::vector<float>(g.baseline, g.baseline + 4), (std::vector<float>{0, 50, 60, 50}));

  // Written right to left: the last character's left corners, the first's right ones, on a sloped line.
  ASSERT_EQ(queries->textItemGeometry(context, object(page), 23, 1, &g), 1);
  EXPECT_EQ(std::vector<float>(g.quad, g.quad + 8), (std::vector<float>{10, 90, 25, 90, 25, 100, 10, 100}));
  EXPECT_FLOAT_EQ(g.slope, 0.5f);
  EXPECT_FLOAT_EQ(g.intercept, 100.0f);

  ASSERT_EQ(queries->textItemGeometry(context, object(page), 13, 0, &g), 1);
  EXPECT_EQ(g.intercept, 80.0f);
  EXPECT_EQ(std::vector<float>(g.quad, g.quad + 8), (std::vector<float>{0, 70, 5, 70, 5, 80, 0, 80}));

  EXPECT_EQ(queries->textItemGeometry(context, object(page), 22, 1, &g), 0) << "a word on two lines";
  EXPECT_EQ(queries->textItemGeometry(context, object(page), 31, 0, &g), 0) << "a character on a vertical line";
  EXPECT_EQ(queries->textItemGeometry(context, object(page), 41, 1, &g), 0) << "a word on a vertical line";
  EXPECT_EQ(queries->textItemGeometry(context, object(page), 21, 0, &g), 0) << "a word id asked as a character";
  EXPECT_EQ(queries->textItemGeometry(context, object(page), 21, 1, nullptr), 0);
}

TEST_F(TextQueriesTest, ALineInTheBandIsOneWhoseOriginLiesStrictlyInside) {
  struct Case {
    float y0, y1;
    int32_t found;
  };
  const Case cases[] = {
      {45, 55, 1}, {55, 45, 1},  // either order
      {50, 60, 0},               // an origin on the edge is not inside
      {75, 85, 1},
      {-5, 5, 0},                // the model-less field comes before the vertical line's field: the search ends
  };
  for (const Case& c : cases)
    EXPECT_EQ(queries->hasTextLineInBand(context, object(page), 0, c.y0, 100, c.y1), c.found) << c.y0;
  pagedouble::setTextFields(object(page), {});
  EXPECT_EQ(queries->hasTextLineInBand(context, object(page), 0, 45, 100, 55), 0) << "no text field";
  EXPECT_EQ(queries->isTextItem(context, object(page), 11, 1, 1, 1), 0);
}

// A character's ink rise: the height of its ink's highest point above the baseline, in line sizes.
TEST_F(ContentQueriesTest, ACharactersInkRiseIsMeasuredFromItsOwnInk) {
  makePage(nullptr, "p1");
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  _qeReference* xyt = makeStrokeFormat(engine);
  const QeInkStrokeBuilderParameters parameters{xyt};
  _qeReference* inkReference = qeServices(context)->references->newReference(context, pagedouble::inkOf(object(page)), 0);
  _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
  for (int k = 0; k < 5; ++k) builders->addSampleXYT(engine, builder, static_cast<float>(k), 42.0f + k, 10000 * k);
  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_TRUE(inks->addStroke(engine, inkReference, stroke));
  for (_qeReference* r : {stroke, builder, inkReference, xyt}) qeReleaseObject(engine, r);

  const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 4, 0}};
  const InkSegment fromHalfway = {{QE_INK_START_INCLUSIVE, 100, 1, 0}, {QE_INK_END_INCLUSIVE, 0, 4, 0}};
  auto character = [](int32_t line, std::vector<InkSegment> ink, uint32_t flags) {
    return pagedouble::TextChar{1, line, 2, {}, flags, std::move(ink)};
  };
  pagedouble::TextField field{100, {}, {}, {}};
  field.chars = {character(0, {whole}, 0), character(0, {fromHalfway}, 0), character(0, {whole}, 0x80000),
                 character(0, {whole}, 0x2000000), character(1, {whole}, 0)};
  field.lines = {{0, 50, 0, 10, {0, 50, 60, 50}}, {0, 50, 0, 0, {0, 50, 60, 50}}};
  pagedouble::setTextFields(object(page), {field});
  const QeTextModel* model = pagedouble::textModelOf(object(page), 0);
  ASSERT_NE(model, nullptr);
  EXPECT_FLOAT_EQ(queries->charInkRise(context, model, 0), 0.8f);   // highest point y 42
  EXPECT_FLOAT_EQ(queries->charInkRise(context, model, 1), 0.65f);  // from point 1.5: y 43.5
  EXPECT_EQ(queries->charInkRise(context, model, 2), 0.0f) << "non-observable";
  EXPECT_EQ(queries->charInkRise(context, model, 3), 0.0f) << "removed";
  EXPECT_EQ(queries->charInkRise(context, model, 4), 0.0f) << "a line of size 0";
  EXPECT_EQ(queries->charInkRise(context, model, 5), 0.0f) << "no such character";
  EXPECT_EQ(queries->charInkRise(context, nullptr, 0), 0.0f);
}

}  // namespace
}  // namespace gesturetest
