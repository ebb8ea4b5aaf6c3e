// Derived items (sample ranges, fractional ranges, transformed copies) and the item services that make them.
#include <cmath>
#include <functional>
#include <vector>

#include "ink_engine.h"
#include "qe/alloc_walk.h"
#include "tables.h"

namespace inktest {
namespace {

class DerivedItemsTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    format = makeFormat({"X", "Y", "T"});
    ASSERT_NE(format, nullptr);
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    for (void* item : held) drop(item);
    release(format);
    InkEngineTest::TearDown();
  }
  const ink::ItemServices* services() const {
    return static_cast<const ink::ItemServices*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotItems]);
  }
  const ink::SampleBlockOps* blockOps() const {
    return static_cast<const ink::SampleBlockOps*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotSampleBlock]);
  }
  void* hold(void* item) const { return item ? qeServices(context)->holds->retainObject(context, item) : nullptr; }
  void drop(void* item) const {
    if (item) qeServices(context)->holds->releaseObject(context, item);
  }
  // Held until the end of the test.
  void* keep(void* item) {
    if (item) held.push_back(hold(item));
    return item;
  }
  uint32_t holds(const void* item) const { return qeServices(context)->holds->getHoldCount(context, item) >> 16; }

  // A stroke of n samples: sample i at (i, 10 i), its time value in `times` (relative µs) or i.
  void* stroke(uint32_t n, std::vector<int32_t> times = {}, int64_t start = 0) {
    void* item = services()->createItem(context, 0, object<ink::StrokeFormat>(format), n, start, nullptr);
    if (!item) return nullptr;
    ink::SampleBlock* block = ink::itemMethods(item)->getSampleBlock(context, item);
    for (uint32_t i = 0; i < n; ++i) {
      blockOps()->setValueFromFloat(context, block, 0, i, static_cast<float>(i));
      blockOps()->setValueFromFloat(context, block, 1, i, static_cast<float>(10 * i));
      blockOps()->setValueFromInt32(context, block, 2, i, i < times.size() ? times[i] : static_cast<int32_t>(i));
    }
    return keep(item);
  }
  const ink::StrokeImpl& s(const void* item) const { return ink::itemMethods(item)->stroke; }
  std::vector<QeInkPoint> points(const void* item) const {
    std::vector<QeInkPoint> out(s(item).getSampleCount(context, item));
    if (!out.empty()) s(item).getPoints(context, item, 0, static_cast<uint32_t>(out.size()), out.data());
    return out;
  }
  int32_t type(const void* item) const { return qeServices(context)->objects->getType(context, item); }
  void* derive(void* item, QeInkItemRange r, const double* transform = nullptr) {
    return keep(services()->deriveItem(context, item, &r, transform));
  }
  const ink::PrimitiveImpl* primitive(const void* item) const {
    return static_cast<const ink::PrimitiveImpl*>(qeServices(context)->objects->queryInterface(context, item, QE_IPrimitive));
  }

  _qeReference* format = nullptr;
  std::vector<void*> held;
};

void expectPoint(const QeInkPoint& p, float x, float y) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
}

TEST_F(DerivedItemsTest, SampleRangeShowsItsSourcesSamples) {
  void* source = stroke(10, {0, 5, 20, 30, 40, 50, 60, 70, 80, 90}, 1000);
  void* item = derive(source, {2, 4, 0, 0, 1, 0});
  ASSERT_NE(item, nullptr) << message();
  EXPECT_EQ(type(item), QE_InkItemKind3146);
  EXPECT_EQ(services()->getItemType(context, item), QE_InkItem);
  const std::vector<QeInkPoint> p = points(item);
  ASSERT_EQ(p.size(), 3u);
  expectPoint(p[0], 2, 20);
  expectPoint(p[2], 4, 40);
  EXPECT_FALSE(s(item).isFirstPointPenDown(context, item));
  EXPECT_FALSE(s(item).isLastPointPenUp(context, item));
  EXPECT_EQ(s(item).getTimestamp(context, item), 1020);
  ASSERT_TRUE(s(item).isInt32ArrayCompatible(context, item, 2));
  EXPECT_EQ(s(item).getInt32Array(context, item, 2)[0], 20) << "arrays start at the first sample shown";
  EXPECT_EQ(s(item).getPointArray(context, item)[1].x, 3.0f);
  int32_t times[3];
  s(item).getValuesAsInt32(context, item, 2, 0, 3, times, 4);
  EXPECT_EQ(times[1], 1030) << "time values come out absolute";

  QeInkItemRange whole{0, 0xFFFFFFFFu, 0, 0, 1, 1};
  ink::itemMethods(item)->mapRangeToSource(context, item, &whole);
  EXPECT_EQ(whole.firstPoint, 2u);
  EXPECT_EQ(whole.lastPoint, 4u);
  EXPECT_EQ(whole.firstInclusive, 1);
  EXPECT_EQ(whole.lastInclusive, 0) << "the item's own flag";

  void* tail = derive(source, {7, 0xFFFFFFFFu, 0, 0, 1, 1});
  ASSERT_NE(tail, nullptr);
  EXPECT_TRUE(s(tail).isLastPointPenUp(context, tail));
  EXPECT_EQ(s(tail).getSampleCount(context, tail), 3u);
}

TEST_F(DerivedItemsTest, FractionalRangeInterpolatesItsEnds) {
  void* source = stroke(10, {0, 500, 1000, 1003, 1010, 1020, 1030, 1040, 1050, 1060});
  void* item = derive(source, {2, 5, 0.5f, 0.25f, 1, 1});
  ASSERT_NE(item, nullptr) << message();
  EXPECT_EQ(type(item), QE_InkItemKind3147);
  std::vector<QeInkPoint> p = points(item);
  ASSERT_EQ(p.size(), 5u);
  expectPoint(p[0], 2.5f, 25);
  expectPoint(p[1], 3, 30);
  expectPoint(p[3], 5, 50);
  expectPoint(p[4], 5.25f, 52.5f);
  EXPECT_EQ(s(item).getTimestamp(context, item), 1002) << "1001.5 rounded";
  EXPECT_EQ(ink::itemMethods(item)->getSampleTimestamp(context, item, 1), 1003);
  EXPECT_FALSE(s(item).isPointArrayCompatible(context, item));
  QeInkPoint middle[3];
  s(item).getPoints(context, item, 1, 3, middle);
  expectPoint(middle[0], 3, 30);
  expectPoint(middle[2], 5, 50);

  struct Case {
    QeInkItemRange in;
    uint32_t first, last;
    float tf, tl;
  };
  for (const Case& c : {Case{{1, 2, 0.5f, 0, 1, 1}, 3, 4, 0.5f, 0}, Case{{0, 0, 0.5f, 0.5f, 1, 1}, 2, 2, 0.75f, 0.75f},
                        Case{{0, 0xFFFFFFFFu, 0, 0, 1, 1}, 2, 5, 0.5f, 0.25f}}) {
    QeInkItemRange r = c.in;
    ink::itemMethods(item)->mapRangeToSource(context, item, &r);
    EXPECT_EQ(r.firstPoint, c.first);
    EXPECT_EQ(r.lastPoint, c.last);
    EXPECT_FLOAT_EQ(r.firstFraction, c.tf);
    EXPECT_FLOAT_EQ(r.lastFraction, c.tl);
  }

  void* wholeLast = derive(source, {2, 5, 0.5f, 0, 1, 1});
  ASSERT_NE(wholeLast, nullptr);
  p = points(wholeLast);
  ASSERT_EQ(p.size(), 4u);
  expectPoint(p[3], 5, 50);
  void* wholeFirst = derive(source, {0, 5, 0, 0.25f, 1, 1});
  ASSERT_NE(wholeFirst, nullptr);
  EXPECT_TRUE(s(wholeFirst).isFirstPointPenDown(context, wholeFirst));
  EXPECT_FALSE(s(item).isFirstPointPenDown(context, item));
}

TEST_F(DerivedItemsTest, TransformedCopiesMoveOnlyThePoints) {
  void* source = stroke(10, {}, 500);
  const double move[6] = {1, 0, 5, 0, 1, -2};
  void* item = derive(source, {0, 0xFFFFFFFFu, 0, 0, 1, 1}, move);
  ASSERT_NE(item, nullptr) << message();
  EXPECT_EQ(type(item), QE_InkItemKind3148);
  const std::vector<QeInkPoint> p = points(item);
  ASSERT_EQ(p.size(), 10u);
  for (uint32_t i = 0; i < 10; ++i) expectPoint(p[i], static_cast<float>(i) + 5, static_cast<float>(10 * i) - 2);
  EXPECT_EQ(s(item).getTimestamp(context, item), 500);
  int64_t times[10];
  s(item).getValuesAsInt64(context, item, 2, 0, 10, times, 8);
  EXPECT_EQ(times[9], 509);
  EXPECT_EQ(ink::itemMethods(item)->getTransform(context, item)[2], 5);
  EXPECT_EQ(ink::itemMethods(source)->getTransform(context, source), nullptr);

  void* part = derive(source, {0, 3, 0.5f, 0, 1, 1}, move);
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(points(part).size(), 4u);
  expectPoint(points(part)[0], 5.5f, 3);
  EXPECT_FALSE(s(part).isFirstPointPenDown(context, part));
}

TEST_F(DerivedItemsTest, RangesOutsideTheSourceAreRefused) {
  void* source = stroke(10);
  for (const QeInkItemRange& r : {QeInkItemRange{5, 3, 0, 0, 1, 1}, QeInkItemRange{0, 9, 0, 0.5f, 1, 1},
                                  QeInkItemRange{9, 9, 0.5f, 0, 1, 1}, QeInkItemRange{0, 10, 0, 0, 1, 1},
                                  QeInkItemRange{0, 3, 1.0f, 0, 1, 1}, QeInkItemRange{0, 3, -0.5f, 0, 1, 1},
                                  QeInkItemRange{0, 3, NAN, 0, 1, 1}}) {
    qeSetError(engine, 0);
    EXPECT_EQ(derive(source, r), nullptr) << r.firstPoint << "-" << r.lastPoint;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  }
  void* part = derive(source, {2, 4, 0, 0, 1, 1});
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(derive(part, {1, 5, 0, 0, 1, 1}), nullptr) << "past the part's own samples";
  EXPECT_EQ(holds(source), 2u) << "refusals leave no hold behind";
}

TEST_F(DerivedItemsTest, ItemServices) {
  void* source = stroke(10);
  struct Case {
    QeInkItemRange range;
    int32_t type;
    uint32_t count;
  };
  for (const Case& c : {Case{{0, 0xFFFFFFFFu, 0, 0, 1, 1}, QE_InkItemKind3146, 10},
                        Case{{3, 5, 0, 0.5f, 1, 1}, QE_InkItemKind3147, 4},
                        Case{{3, 5, 0, 0, 1, 1}, QE_InkItemKind3146, 3}}) {
    void* item = derive(source, c.range);
    ASSERT_NE(item, nullptr) << message();
    EXPECT_EQ(type(item), c.type);
    EXPECT_EQ(s(item).getSampleCount(context, item), c.count);
  }
  // A range of a range maps onto the stored source: derived items never nest.
  void* fractional = derive(source, {3, 7, 0.5f, 0, 1, 1});
  void* inner = derive(fractional, {0, 2, 0, 0, 1, 1});
  ASSERT_NE(inner, nullptr) << message();
  EXPECT_EQ(type(inner), QE_InkItemKind3147);
  EXPECT_EQ(ink::itemMethods(inner)->getSourceItem(context, inner), source);
  expectPoint(points(inner)[0], 3.5f, 35);

  // Transforming in place only while nobody else holds the item.
  const double move[6] = {1, 0, 1, 0, 1, 0};
  uint8_t isNew = 9;
  void* moved = services()->transformItem(context, source, move, &isNew);
  ASSERT_NE(moved, nullptr);
  hold(moved);
  EXPECT_EQ(isNew, 1);
  EXPECT_EQ(services()->transformItem(context, moved, move, &isNew), moved);
  EXPECT_EQ(isNew, 0);
  expectPoint(points(moved)[0], 2, 0);
  EXPECT_EQ(ink::itemMethods(moved)->getTransform(context, moved)[2], 2);
  hold(moved);
  void* other = keep(services()->transformItem(context, moved, move, &isNew));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, moved);
  EXPECT_EQ(isNew, 1);
  expectPoint(points(other)[0], 3, 0);
  expectPoint(points(moved)[0], 2, 0);  // the shared item is left alone
  drop(moved);

  // Undoing the transform answers the view it was made from.
  const double back[6] = {1, 0, -2, 0, 1, 0};
  EXPECT_EQ(services()->transformItem(context, moved, back, &isNew), source);
  EXPECT_EQ(isNew, 0);
  drop(moved);
  const double there[6] = {1, 0, 0, 0, 1, 3};
  const double home[6] = {1, 0, 0, 0, 1, -3};
  void* head = derive(source, {0, 4, 0, 0, 1, 1}, there);
  void* view = keep(services()->transformItem(context, head, home, &isNew));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(type(view), QE_InkItemKind3146);
  EXPECT_EQ(s(view).getSampleCount(context, view), 5u);
  EXPECT_EQ(isNew, 1);

  // Copies are stand-alone primitive items with the samples the derived item shows.
  void* ends = derive(source, {2, 5, 0.5f, 0.25f, 1, 1});
  void* copy = keep(services()->copyItem(context, ends, 0));
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(type(copy), QE_PrimitiveItem);
  const std::vector<QeInkPoint> a = points(ends), b = points(copy);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) expectPoint(b[i], a[i].x, a[i].y);
  for (uint32_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(ink::itemMethods(copy)->getSampleTimestamp(context, copy, i),
              ink::itemMethods(ends)->getSampleTimestamp(context, ends, i))
        << "the copy keeps the times of the samples it shows, " << i;
  void* movedCopy = keep(services()->copyItem(context, head, 1));
  ASSERT_NE(movedCopy, nullptr);
  expectPoint(points(movedCopy)[4], 4, 43);

  // Rebasing keeps the range over another source.
  void* second = stroke(10);
  void* rebased = keep(services()->rebaseItem(context, ends, second));
  ASSERT_NE(rebased, nullptr);
  EXPECT_EQ(ink::itemMethods(rebased)->getSourceItem(context, rebased), second);
  EXPECT_TRUE(services()->itemsEqual(context, rebased, ends));
  EXPECT_EQ(services()->rebaseItem(context, source, second), nullptr) << "a stored item has no range to rebase";
  EXPECT_TRUE(services()->itemsEqual(context, derive(source, {0, 2, 0, 0, 1, 1}), derive(source, {4, 6, 0, 0, 1, 1})))
      << "ranges are not compared";
}

TEST_F(DerivedItemsTest, ConversionOfDerivedItemsAndWiderTargets) {
  _qeReference* mm = makeFormat({"X", "Y", "T"}, {{"X", "mm"}, {"Y", "mm"}});
  _qeReference* cm = makeFormat({"X", "Y"}, {{"X", "cm"}, {"Y", "cm"}});
  _qeReference* wide = makeFormat({"X", "Y", "T", "F"}, {{"X", "cm"}, {"Y", "cm"}});
  void* source = keep(services()->createItem(context, 0, object<ink::StrokeFormat>(mm), 4, 0, nullptr));
  ASSERT_NE(source, nullptr);
  ink::SampleBlock* block = ink::itemMethods(source)->getSampleBlock(context, source);
  for (uint32_t i = 0; i < 4; ++i) blockOps()->setValueFromFloat(context, block, 0, i, 10.0f * static_cast<float>(i));
  void* part = derive(source, {1, 3, 0, 0, 1, 1});
  void* converted = keep(services()->convertItemFormat(context, part, object<ink::StrokeFormat>(cm)));
  ASSERT_NE(converted, nullptr) << message();
  EXPECT_EQ(type(converted), QE_PrimitiveItem);
  EXPECT_EQ(s(converted).getSampleCount(context, converted), 3u);
  EXPECT_FLOAT_EQ(points(converted)[0].x, 1.0f);
  EXPECT_EQ(type(part), QE_InkItemKind3146) << "the derived item itself is unchanged";

  EXPECT_EQ(services()->convertItemFormat(context, source, object<ink::StrokeFormat>(wide)), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "a channel the item does not have";
  release(mm);
  release(cm);
  release(wide);
}

TEST_F(DerivedItemsTest, DerivedPointsAndTheirGeometry) {
  const float at[2] = {3, 4};
  const QePointPrimitiveStoredParameters block{77, at, nullptr};
  void* point = keep(qeServices(context)->types->createObjectWithParams(context, QE_PointPrimitive, &block, sizeof block));
  ASSERT_NE(point, nullptr);
  void* view = derive(point, {0, 0xFFFFFFFFu, 0, 0, 1, 1});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(services()->getItemType(context, view), QE_PointPrimitive);
  const ink::PrimitiveImpl* table = primitive(view);
  ASSERT_NE(table, nullptr);
  float xy[2] = {};
  ASSERT_EQ(table->getData(context, view, xy, 8), 1);
  EXPECT_EQ(xy[0], 3);
  EXPECT_EQ(table->getFirstDecoration(context, view), 0xFFFFFFFFu) << "a point has no ends";
  float angle = 7;
  EXPECT_EQ(table->getFirstTangentAngle(context, view, &angle), 0);
  EXPECT_EQ(angle, 7);

  const double move[6] = {2, 0, 1, 0, 1, -1};
  void* moved = derive(point, {0, 0, 0, 0, 1, 1}, move);
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(primitive(moved)->getData(context, moved, xy, 8), 1);
  EXPECT_EQ(xy[0], 7);
  EXPECT_EQ(xy[1], 3);
  EXPECT_EQ(primitive(moved)->getData(context, moved, xy, 16), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  void* copy = keep(services()->copyItem(context, moved, 1));
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(type(copy), QE_PointPrimitive);
  expectPoint(points(copy)[0], 7, 3);
  EXPECT_EQ(s(copy).getTimestamp(context, copy), 77);

  void* plain = derive(stroke(3), {0, 1, 0, 0, 1, 1});
  EXPECT_EQ(primitive(plain)->getData(context, plain, xy, 8), 0) << "a plain stroke has no geometry";
  EXPECT_EQ(primitive(plain)->getLastDecoration(context, plain), 0xFFFFFFFFu);
}

TEST_F(DerivedItemsTest, Lines) {
  const QeLinePrimitiveParameters binding{0, 0, 1, 0, 1, 0, 0, nullptr, 0};
  _qeReference* reference = qeCreateObjectEx(engine, QE_LinePrimitive, &binding, sizeof binding);
  ASSERT_NE(reference, nullptr) << message();
  void* unit = keep(object(reference));
  release(reference);
  EXPECT_EQ(services()->getItemType(context, unit), QE_LinePrimitive);
  EXPECT_EQ(s(unit).getSampleCount(context, unit), 2u);
  EXPECT_EQ(s(unit).getTimestamp(context, unit), ink::itemMethods(unit)->getSampleTimestamp(context, unit, 0));
  expectPoint(points(unit)[1], 1, 0);
  const ink::PrimitiveImpl* table = primitive(unit);
  ASSERT_NE(table, nullptr);
  float angle = 0;
  ASSERT_EQ(table->getFirstTangentAngle(context, unit, &angle), 1);
  EXPECT_FLOAT_EQ(angle, 3.14159265f);
  ASSERT_EQ(table->getLastTangentAngle(context, unit, &angle), 1);
  EXPECT_EQ(angle, 0.0f);
  float data[9] = {};
  EXPECT_EQ(table->getData(context, unit, data, 36), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  ASSERT_EQ(table->getData(context, unit, data, 16), 1);
  EXPECT_EQ(data[2], 1);
  QeInkItemRange whole{0, 0xFFFFFFFFu, 0, 0, 1, 1};
  ink::itemMethods(unit)->mapRangeToSource(context, unit, &whole);
  EXPECT_EQ(whole.lastPoint, 1u);

  const float segment[4] = {0, 0, 10, 0};
  const InkSegment ink[1] = {{{0, 0, 0, 0}, {0, 0, 5, 0}}};
  for (uint32_t count : {0u, 1u}) {
    const QeLinePrimitiveStoredParameters stored{5, segment, 1, 1, nullptr, ink, count, {0, 0}};
    void* mapped = keep(qeServices(context)->types->createObjectWithParams(context, QE_LinePrimitive, &stored, sizeof stored));
    ASSERT_NE(mapped, nullptr);
    const void* out = nullptr;
    EXPECT_EQ(ink::itemMethods(mapped)->getMapping(context, mapped, &out), count);
  }
  const char other[12] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_LinePrimitive, other, sizeof other), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  const QeLinePrimitiveParameters nan{NAN, 0, 1, 0, 0, 0, 0, nullptr, 0};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_LinePrimitive, &nan, sizeof nan), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
}

TEST_F(DerivedItemsTest, DerivedLines) {
  const float segment[4] = {0, 0, 10, 0};
  const QeLinePrimitiveStoredParameters stored{5, segment, 1, 1, nullptr, nullptr, 0, {0, 0}};
  void* arrow = keep(qeServices(context)->types->createObjectWithParams(context, QE_LinePrimitive, &stored, sizeof stored));
  ASSERT_NE(arrow, nullptr) << message();

  void* middle = derive(arrow, {0, 0, 0.2f, 0.5f, 1, 1});
  ASSERT_NE(middle, nullptr) << message();
  EXPECT_EQ(services()->getItemType(context, middle), QE_LinePrimitive);
  float data[4] = {};
  ASSERT_EQ(primitive(middle)->getData(context, middle, data, 16), 1);
  EXPECT_EQ(std::vector<float>(data, data + 4), std::vector<float>({2, 0, 5, 0}));
  EXPECT_EQ(primitive(middle)->getData(context, middle, data, 8), 0);
  EXPECT_EQ(primitive(middle)->getFirstDecoration(context, middle), 0u) << "it starts after p1";
  EXPECT_EQ(primitive(middle)->getLastDecoration(context, middle), 0u) << "it ends before p2";
  void* head = derive(arrow, {0, 0, 0, 0.5f, 1, 1});
  EXPECT_EQ(primitive(head)->getFirstDecoration(context, head), 1u) << "it still starts at p1";
  void* open = derive(arrow, {0, 1, 0, 0, 0, 1});
  EXPECT_EQ(primitive(open)->getFirstDecoration(context, open), 0u) << "p1 itself is not part of it";
  EXPECT_EQ(primitive(open)->getLastDecoration(context, open), 1u);

  const double move[6] = {1, 0, 5, 0, 1, -2};
  void* moved = keep(services()->transformItem(context, arrow, move, nullptr));
  ASSERT_NE(moved, nullptr);
  float angle = 1;
  ASSERT_EQ(primitive(moved)->getFirstTangentAngle(context, moved, &angle), 1);
  EXPECT_FLOAT_EQ(angle, 3.14159265f) << "the source's own angle";
  void* copy = keep(services()->copyItem(context, moved, 1));
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(type(copy), QE_LinePrimitive);
  ASSERT_EQ(primitive(copy)->getData(context, copy, data, 16), 1);
  EXPECT_EQ(std::vector<float>(data, data + 4), std::vector<float>({5, -2, 15, -2}));
  EXPECT_EQ(primitive(copy)->getFirstDecoration(context, copy), 1u);
  EXPECT_EQ(s(copy).getTimestamp(context, copy), 5);
  void* partCopy = keep(services()->copyItem(context, middle, 1));
  ASSERT_NE(partCopy, nullptr);
  EXPECT_EQ(primitive(partCopy)->getLastDecoration(context, partCopy), 0u);
  void* same = keep(services()->copyItem(context, arrow, 1));
  ASSERT_NE(same, nullptr);
  EXPECT_TRUE(services()->itemsEqual(context, same, arrow));
  EXPECT_FALSE(services()->itemsEqual(context, same, copy));

  // A line without X unit converts to itself; with units its end points and samples change together.
  _qeReference* cm = makeFormat({"X", "Y"}, {{"X", "cm"}, {"Y", "cm"}});
  EXPECT_EQ(services()->convertItemFormat(context, arrow, object<ink::StrokeFormat>(cm)), arrow);
  const QeLinePrimitiveParameters inMm{0, 0, 10, 20, 0, 0, 0, "mm", 2};
  _qeReference* reference = qeCreateObjectEx(engine, QE_LinePrimitive, &inMm, sizeof inMm);
  ASSERT_NE(reference, nullptr) << message();
  void* mm = keep(object(reference));
  release(reference);
  EXPECT_EQ(services()->convertItemFormat(context, mm, object<ink::StrokeFormat>(cm)), mm);
  ASSERT_EQ(primitive(mm)->getData(context, mm, data, 16), 1);
  EXPECT_FLOAT_EQ(data[3], 2);
  expectPoint(points(mm)[1], 1, 2);
  release(cm);
}

QeArcPrimitiveParameters arcBlock(float rx, float phi, float start, float sweep) {
  return {{0, 0, rx, rx / 2, phi, start, sweep}, 0, 1, 0, nullptr, 0};
}

TEST_F(DerivedItemsTest, ArcsAreNormalised) {
  auto stored = [&](const QeArcPrimitiveParameters& block) -> QeCenterEllipticArc {
    void* arc = keep(qeServices(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &block, sizeof block));
    QeCenterEllipticArc out{};
    EXPECT_NE(arc, nullptr) << message();
    if (arc) primitive(arc)->getData(context, arc, &out, 28);
    return out;
  };
  const float pi = 3.14159265f;
  const QeCenterEllipticArc turned = stored(arcBlock(4, 3 * pi / 4, 0.5f, 1));
  EXPECT_FLOAT_EQ(turned.phi, -pi / 4);
  EXPECT_FLOAT_EQ(turned.startAngle, 0.5f + pi);
  // The same end points as the arc as given.
  const double c = std::cos(3 * pi / 4), s = std::sin(3 * pi / 4);
  const double x0 = 4 * c * std::cos(0.5) - 2 * s * std::sin(0.5), y0 = 4 * s * std::cos(0.5) + 2 * c * std::sin(0.5);
  QeEndpointEllipticArc ends{};
  void* arc = held.back();
  ASSERT_EQ(primitive(arc)->getData(context, arc, &ends, 36), 1);
  EXPECT_NEAR(ends.x1, x0, 1e-4);
  EXPECT_NEAR(ends.y1, y0, 1e-4);
  EXPECT_EQ(ends.largeArc, 0u);
  EXPECT_EQ(ends.sweep, 1u);

  EXPECT_EQ(stored(arcBlock(4, 0, 2 * pi + 0.00005f, 1)).startAngle, 0.0f);
  EXPECT_FLOAT_EQ(stored(arcBlock(4, 0, -3 * pi / 2, 1)).startAngle, -3 * pi / 2) << "the sign is kept";
  EXPECT_EQ(stored(arcBlock(4, 0, 0, 7)).sweepAngle, 6.2831855f);
  EXPECT_EQ(stored(arcBlock(4, 0, 0, -6.28315f)).sweepAngle, -6.2831855f);

  for (float r : {0.0f, -1.0f}) {
    const QeArcPrimitiveParameters flat = arcBlock(r, 0, 0, 1);
    EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &flat, sizeof flat), nullptr);
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
    const QeArcPrimitiveEndpointParameters ends{{0, 0, 1, 1, r, 1, 0, 0, 1}, 0, 0, 0, nullptr, 0};
    EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &ends, sizeof ends), nullptr);
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "refused before the conversion divides by it";
  }
  const char other[12] = {};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_ArcPrimitive, other, sizeof other), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(DerivedItemsTest, ArcsAreFlattenedIntoTheirSamples) {
  const QeArcPrimitiveParameters quarter{{0, 0, 10, 10, 0, 0, 1.5707964f}, 0, 1, 0, nullptr, 0};
  void* arc = keep(qeServices(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &quarter, sizeof quarter));
  ASSERT_NE(arc, nullptr) << message();
  EXPECT_EQ(services()->getItemType(context, arc), QE_ArcPrimitive);
  ASSERT_EQ(s(arc).getSampleCount(context, arc), 17u);
  expectPoint(points(arc)[0], 10, 0);
  float angle = 0;
  ASSERT_EQ(primitive(arc)->getFirstTangentAngle(context, arc, &angle), 1);
  EXPECT_FLOAT_EQ(angle, 1.6198837f);
  ASSERT_EQ(primitive(arc)->getLastTangentAngle(context, arc, &angle), 1);
  EXPECT_FLOAT_EQ(angle, 3.0925053f);
  EXPECT_EQ(primitive(arc)->getLastDecoration(context, arc), 1u);

  // Over an arc of five points, samples 1 to 3 are the middle half of the sweep.
  const QeArcPrimitiveParameters small{{0, 0, 1, 1, 0, 0.5f, 1.5707964f}, 0, 0, 0, nullptr, 0};
  void* five = keep(qeServices(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &small, sizeof small));
  ASSERT_NE(five, nullptr);
  ASSERT_EQ(s(five).getSampleCount(context, five), 5u);
  void* middle = derive(five, {1, 3, 0, 0, 1, 1});
  ASSERT_NE(middle, nullptr);
  QeCenterEllipticArc part{};
  ASSERT_EQ(primitive(middle)->getData(context, middle, &part, 28), 1);
  EXPECT_FLOAT_EQ(part.startAngle, 0.5f + 1.5707964f / 4);
  EXPECT_FLOAT_EQ(part.sweepAngle, 1.5707964f / 2);
  EXPECT_EQ(primitive(middle)->getData(context, middle, &part, 16), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  void* copy = keep(services()->copyItem(context, middle, 1));
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(type(copy), QE_ArcPrimitive);
  QeCenterEllipticArc copied{};
  ASSERT_EQ(primitive(copy)->getData(context, copy, &copied, 28), 1);
  EXPECT_EQ(copied.sweepAngle, part.sweepAngle);
  void* same = keep(services()->copyItem(context, arc, 1));
  ASSERT_NE(same, nullptr);
  EXPECT_TRUE(services()->itemsEqual(context, same, arc));
}

// Every allocation of deriving, copying and transforming may fail: the answer is then none with a report,
// and the source keeps exactly the holds it had.
TEST_F(DerivedItemsTest, AllocationFailures) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  void* source = stroke(10);
  const double move[6] = {1, 0, 5, 0, 1, -2};
  void* moved = derive(source, {1, 6, 0.5f, 0, 1, 1}, move);
  void* ends = derive(source, {2, 5, 0.5f, 0.25f, 1, 1});
  const float segment[4] = {0, 0, 10, 0};
  const QeLinePrimitiveStoredParameters stored{5, segment, 1, 1, "mm", nullptr, 0, {0, 0}};
  void* line = keep(qeServices(context)->types->createObjectWithParams(context, QE_LinePrimitive, &stored, sizeof stored));
  void* linePart = derive(line, {0, 0, 0.2f, 0.5f, 1, 1});
  ASSERT_TRUE(moved && ends && linePart);
  struct Operation {
    const char* name;
    std::function<void*()> run;
  };
  const std::vector<Operation> operations = {
      {"sample range", [&] { QeInkItemRange r{1, 4, 0, 0, 1, 1}; return services()->deriveItem(context, source, &r, nullptr); }},
      {"fractional", [&] { QeInkItemRange r{1, 4, 0.5f, 0.5f, 1, 1}; return services()->deriveItem(context, source, &r, nullptr); }},
      {"transformed", [&] { QeInkItemRange r{1, 4, 0, 0.5f, 1, 1}; return services()->deriveItem(context, source, &r, move); }},
      {"copy", [&] { return services()->copyItem(context, ends, 0); }},
      {"copy of a stroke", [&] { return services()->copyItem(context, source, 0); }},
      {"transform", [&] { return services()->transformItem(context, ends, move, nullptr); }},
      {"rebase", [&] { return services()->rebaseItem(context, moved, source); }},
      {"line", [&] {
         const QeLinePrimitiveParameters line{0, 0, 1, 1, 0, 0, 0, "mm", 2};
         return qeServices(context)->types->createObjectWithParams(context, QE_LinePrimitive, &line, sizeof line);
       }},
      {"line copy", [&] { return services()->copyItem(context, linePart, 0); }},
      {"arc", [&] {
         const QeArcPrimitiveParameters arc{{0, 0, 10, 10, 0, 0, 1.5707964f}, 0, 1, 0, "mm", 2};
         return qeServices(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &arc, sizeof arc);
       }},
  };
  for (const Operation& op : operations) {
    const uint32_t before = holds(source);
    void* result = nullptr;
    const qe::AllocWalk walk = qe::walkAllocations(
        [&] { qeSetError(engine, 0); },
        [&] { return (result = op.run()) != nullptr; },
        [&](bool ok, uint64_t failAt) {
          if (failAt == 0) {
            EXPECT_TRUE(ok) << op.name;
          } else {
            EXPECT_FALSE(ok) << op.name << " " << failAt;
            EXPECT_EQ(error(), QE_OUT_OF_MEMORY) << op.name << " " << failAt;
          }
          if (result) qeServices(context)->types->discardObject(context, result);
          result = nullptr;
          EXPECT_EQ(holds(source), before) << op.name << " " << failAt;
        });
    EXPECT_GT(walk.allocations, 0u) << op.name;
    EXPECT_EQ(walk.failedRuns, walk.allocations) << op.name;
  }
}

}  // namespace
}  // namespace inktest
