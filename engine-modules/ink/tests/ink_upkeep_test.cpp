// The ink's upkeep: consistency and purge, restoring and replacing strokes, items for ranges, the
// selection filter and formats, tag data, derived properties and the published interval operations.
#include <cmath>

#include "ink_store_fixture.h"

namespace inktest {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;

class InkUpkeepTest : public InkStoreTest {
 protected:
  const ink::InkMethods* methods() { return ink::inkMethods(inkObject()); }
  void* itemOf(_qeReference* stroke) { return object<ink::Stroke>(stroke)->item; }
  void addStrokes(std::initializer_list<int> sampleCounts) {
    for (int n : sampleCounts) ASSERT_EQ(inks->addStroke(engine, ink, newStroke(n)), 1) << message();
  }
  // The ink after its item of raw stroke r went (as an erasure leaves it), before any purge.
  void takeOutItemOf(uint32_t r) {
    ink::Ink* target = inkObject();
    uint32_t k = 0;
    while (k < target->itemCount && target->items[k].rawIndex != r) ++k;
    ASSERT_LT(k, target->itemCount);
    qeServices(context)->holds->releaseObject(context, target->items[k].item);
    std::memmove(target->items + k, target->items + k + 1, sizeof *target->items * (target->itemCount - k - 1));
    --target->itemCount;
    const uint32_t last = target->rawStrokes[r].sampleCount - 1;
    ASSERT_EQ(ink::removeInterval(context, &target->activeIntervals, target,
                                  ink::makeBound(r, 0, last == 0 ? 255 : 0, QE_INK_START_INCLUSIVE),
                                  ink::makeBound(r, last, 255, QE_INK_END_INCLUSIVE)),
              1);
  }
  std::string listText(const ink::IntervalList& list) {
    char* text = ink::formatIntervals(context, list.segments, list.count);
    std::string result = text;
    qeServices(context)->memory->freeMemory(context, text);
    return result;
  }
  const ink::IntervalsOps* intervalOps() { return ink::moduleTable<ink::IntervalsOps>(context, ink::kSlotIntervals); }
};

TEST_F(InkUpkeepTest, NewAndGrownInksAreConsistent) {
  EXPECT_EQ(methods()->checkConsistency(context, inkObject()), 1);
  EXPECT_EQ(methods()->purgeRawStrokes(context, inkObject(), nullptr), 1);
  addStrokes({3, 1, 4});
  EXPECT_EQ(methods()->checkConsistency(context, inkObject()), 1);
  // A raw entry whose item went breaks the count of items against the active intervals.
  inkObject()->itemCount--;
  EXPECT_EQ(methods()->checkConsistency(context, inkObject()), 0);
  inkObject()->itemCount++;
}

TEST_F(InkUpkeepTest, PurgeDropsWhatNothingShowsOrKeeps) {
  addStrokes({3, 4, 5});
  void* second = inkObject()->rawStrokes[1].stroke;
  takeOutItemOf(1);
  ink::DroppedStrokes dropped{};
  ASSERT_EQ(methods()->purgeRawStrokes(context, inkObject(), &dropped), 1);
  const ink::RawStroke& entry = inkObject()->rawStrokes[1];
  EXPECT_EQ(entry.stroke, nullptr);
  EXPECT_EQ(entry.firstItem, kNotShown);
  EXPECT_EQ(entry.sampleCount, 4u);
  EXPECT_EQ(inkObject()->rawStrokes[2].firstItem, 1u);
  ASSERT_EQ(dropped.count, 1u);
  EXPECT_EQ(dropped.entries[0].stroke, second);
  EXPECT_EQ(dropped.entries[0].rawIndex, 1u);
  EXPECT_EQ(dropped.entries[0].sampleCount, 4u);
  EXPECT_EQ(methods()->checkConsistency(context, inkObject()), 1);
  qeServices(context)->holds->releaseObject(context, dropped.entries[0].stroke);
  qeServices(context)->memory->freeMemory(context, dropped.entries);
}

TEST_F(InkUpkeepTest, RetainedInkSurvivesThePurge) {
  addStrokes({3, 4});
  takeOutItemOf(0);
  ink::Ink* target = inkObject();
  ASSERT_EQ(ink::parseIntervals(context, &target->retainedIntervals, "[0:0,0:2$]", target), 1);
  ASSERT_EQ(methods()->purgeRawStrokes(context, target, nullptr), 1);
  EXPECT_NE(target->rawStrokes[0].stroke, nullptr);
  EXPECT_EQ(target->rawStrokes[0].firstItem, kNotShown);
  EXPECT_EQ(methods()->checkConsistency(context, target), 1);
  // Retained ink that is shown as well breaks the invariants.
  ASSERT_EQ(ink::parseIntervals(context, &target->retainedIntervals, "[1:0,1:3$]", target), 1);
  EXPECT_EQ(methods()->checkConsistency(context, target), 0);
}

TEST_F(InkUpkeepTest, RestoringBeyondTheEndLeavesEmptyEntries) {
  addStrokes({2, 2, 2});
  _qeReference* stroke = newStroke(4);
  ASSERT_EQ(methods()->restoreStrokes(context, inkObject(), 5, itemOf(stroke)), 1) << message();
  ink::Ink* target = inkObject();
  ASSERT_EQ(target->rawStrokeCount, 6u);
  for (uint32_t r : {3u, 4u}) {
    EXPECT_EQ(target->rawStrokes[r].stroke, nullptr);
    EXPECT_EQ(target->rawStrokes[r].sampleCount, 32768u);
    EXPECT_EQ(target->rawStrokes[r].firstItem, kNotShown);
  }
  ASSERT_EQ(target->itemCount, 4u);
  EXPECT_EQ(target->items[3].rawIndex, 5u);
  EXPECT_EQ(methods()->checkConsistency(context, target), 1);
}

TEST_F(InkUpkeepTest, ReservingAnEntrySendsNothing) {
  addStrokes({2, 2});
  ASSERT_EQ(inks->addListener(engine, ink, listener()), 1);
  EXPECT_EQ(methods()->restoreStrokes(context, inkObject(), 2, nullptr), 1);
  EXPECT_EQ(inkObject()->rawStrokeCount, 3u);
  EXPECT_EQ(methods()->restoreStrokes(context, inkObject(), 2, nullptr), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(methods()->restoreStrokes(context, inkObject(), 1, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(methods()->restoreStrokes(context, inkObject(), 0, itemOf(newStroke(2))), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_TRUE(log.empty());
}

TEST_F(InkUpkeepTest, RestoringBetweenShownStrokesKeepsTheItemOrder) {
  addStrokes({3, 4, 5});
  void* second = inkObject()->rawStrokes[1].stroke;
  takeOutItemOf(1);
  ink::DroppedStrokes dropped{};
  ASSERT_EQ(methods()->purgeRawStrokes(context, inkObject(), &dropped), 1);
  ASSERT_EQ(dropped.count, 1u);
  ASSERT_EQ(inks->addListener(engine, ink, listener()), 1);
  ASSERT_EQ(methods()->restoreStrokes(context, inkObject(), 1, second), 1) << message();
  qeServices(context)->holds->releaseObject(context, second);
  qeServices(context)->memory->freeMemory(context, dropped.entries);

  ink::Ink* target = inkObject();
  ASSERT_EQ(target->itemCount, 3u);
  EXPECT_EQ(target->items[1].item, second);
  EXPECT_EQ(target->items[1].rawIndex, 1u);
  EXPECT_EQ(target->rawStrokes[1].firstItem, 1u);
  EXPECT_EQ(target->rawStrokes[2].firstItem, 2u);
  EXPECT_EQ(listText(target->activeIntervals), "[0:0,2:4$]");
  EXPECT_EQ(log, (std::vector<std::string>{"pre add", "post add 1 1 1"}));
  EXPECT_EQ(methods()->checkConsistency(context, target), 1);
}

TEST_F(InkUpkeepTest, RestoredSingleSampleStrokeShowsItsOnlySample) {
  addStrokes({3, 2});
  void* first = inkObject()->rawStrokes[0].stroke;
  qeServices(context)->holds->retainObject(context, first);
  takeOutItemOf(0);
  ASSERT_EQ(methods()->purgeRawStrokes(context, inkObject(), nullptr), 1);
  _qeReference* single = newStroke(1);
  ASSERT_EQ(methods()->restoreStrokes(context, inkObject(), 0, itemOf(single)), 1) << message();
  InkSegment interval;
  ASSERT_EQ(methods()->getStrokeInterval(context, inkObject(), itemOf(single), &interval), 1);
  EXPECT_EQ(interval.from.kind, 3);
  EXPECT_EQ(interval.from.fraction, 255);
  EXPECT_EQ(interval.to.kind, 5);
  EXPECT_EQ(interval.to.fraction, 255);
  EXPECT_EQ(interval.to.sampleIndex, 0);
  qeServices(context)->holds->releaseObject(context, first);
}

TEST_F(InkUpkeepTest, RestoringRefusesItemsTooLongForTheirPositions) {
  addStrokes({2, 2});
  takeOutItemOf(0);
  ASSERT_EQ(methods()->purgeRawStrokes(context, inkObject(), nullptr), 1);
  auto* xy = object<ink::StrokeFormat>(format);
  const struct {
    uint32_t rawIndex;
    uint32_t samples;
    int32_t result;
  } cases[] = {{0, 32769, 0}, {5, 40000, 0}, {0, 32768, 1}};
  for (const auto& c : cases) {
    void* item = ink::moduleTable<ink::ItemServices>(context, ink::kSlotItems)->createItem(context, 0, xy, c.samples, 0, nullptr);
    ASSERT_NE(item, nullptr) << message();
    qeServices(context)->holds->retainObject(context, item);
    EXPECT_EQ(methods()->restoreStrokes(context, inkObject(), c.rawIndex, item), c.result) << c.samples;
    if (c.result == 0) {
      EXPECT_EQ(error(), QE_LIMIT_EXCEEDED) << c.samples;
    }
    qeServices(context)->holds->releaseObject(context, item);
  }
  EXPECT_EQ(inkObject()->rawStrokes[0].sampleCount, 32768u);
  EXPECT_EQ(methods()->checkConsistency(context, inkObject()), 1);
}

TEST_F(InkUpkeepTest, ReplacingAPieceNeedsAnOverlappingPiece) {
  addStrokes({6});
  ink::Ink* target = inkObject();
  const InkSegment segment = {{3, 0, 1, 0}, {5, 0, 3, 0}};
  void* replacement = itemOf(newStroke(3));
  EXPECT_EQ(methods()->replaceStroke(context, target, &segment, replacement), 0);

  // A retained piece over samples 0..2 whose item is replaced by one for samples 1..3.
  ASSERT_EQ(ink::parseIntervals(context, &target->retainedIntervals, "[0:0,0:2]", target), 1);
  uint8_t created = 0;
  const InkSegment old = {{3, 0, 0, 0}, {5, 0, 2, 0}};
  ink::Piece* piece = ink::PieceTree_findOrInsert(context, target, ink::positionKey(old.from), ink::positionKey(old.to),
                                                  &created);
  ASSERT_TRUE(piece && created);
  piece->item = qeServices(context)->holds->retainObject(context, itemOf(newStroke(3)));
  piece->rawIndex = 0;
  ASSERT_EQ(methods()->replaceStroke(context, target, &segment, replacement), 1) << message();
  EXPECT_EQ(listText(target->retainedIntervals), "[0:1,0:3]");
  ASSERT_EQ(target->pieceTreeSize, 1u);
  EXPECT_EQ(target->pieceTree->item, replacement);
  EXPECT_EQ(target->pieceTree->from, ink::positionKey(segment.from));
}

TEST_F(InkUpkeepTest, ItemsForRangesOfRawStrokes) {
  addStrokes({4, 6});
  ink::Ink* target = inkObject();
  const ink::StrokeSlice whole = {0, 1, 0, 0, -1, 0, 0, 1, 1};
  uint8_t created = 9;
  int32_t index = -2;
  EXPECT_EQ(methods()->getItemForRange(context, target, &whole, &created, &index), target->rawStrokes[1].stroke);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(index, 1);
  const ink::StrokeSlice gone = {0, 7, 0, 0, -1, 0, 0, 1, 1};
  EXPECT_EQ(methods()->getItemForRange(context, target, &gone, &created, &index), nullptr);
  EXPECT_EQ(index, -1);

  EXPECT_EQ(methods()->findItemIndex(context, target, 1, QeInkItemRange{0, 0xFFFFFFFFu, 0, 0, 1, 1}), 1);
  EXPECT_EQ(methods()->findItemIndex(context, target, 1, QeInkItemRange{0, 5, 0, 0, 1, 1}), 1);
  EXPECT_EQ(methods()->findItemIndex(context, target, 1, QeInkItemRange{1, 5, 0, 0, 1, 1}), -1);

  QeInkItemRange range = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
  InkSegment interval;
  EXPECT_EQ(methods()->getItemInterval(context, target, 0, &range, &interval), 1);
  EXPECT_EQ(range.lastPoint, 3u);
  EXPECT_EQ(interval.to.sampleIndex, 3);

  EXPECT_EQ(methods()->containsStroke(context, target, target->rawStrokes[0].stroke), 1);
  EXPECT_EQ(methods()->containsStroke(context, target, itemOf(newStroke(2))), 0);
  EXPECT_EQ(methods()->hasNonItemStroke(context, target, target), 0);
}

TEST_F(InkUpkeepTest, TimestampsBetweenSamples) {
  _qeReference* timed = makeFormat({"X", "Y", "T"});
  _qeReference* builder = makeBuilder(timed);
  builders->addSampleXYT(engine, builder, 0, 0, 1000);
  builders->addSampleXYT(engine, builder, 1, 1, 1003);
  _qeReference* stroke = builders->createStroke(engine, builder);
  owned.insert(owned.end(), {timed, builder, stroke});
  ASSERT_EQ(inks->addStroke(engine, ink, stroke), 1) << message();
  const struct {
    uint8_t fraction;
    uint16_t sample;
    int64_t time;
  } cases[] = {{0, 0, 1000}, {100, 0, 1001}, {199, 0, 1002}, {255, 1, 1003}};
  for (const auto& c : cases)
    EXPECT_EQ(methods()->getTimestampAt(context, inkObject(), InkPosition{3, c.fraction, c.sample, 0}, 0), c.time)
        << int{c.fraction};
}

TEST_F(InkUpkeepTest, IntervalsExpandOverTheirRawStrokes) {
  addStrokes({4, 5, 6});
  ink::IntervalList list{};
  ASSERT_EQ(ink::parseIntervals(context, &list, "]0:1.5,2:3[", inkObject()), 1);
  ink::ExpandedRanges out{};
  ASSERT_EQ(methods()->expandIntervals(context, inkObject(), list.segments, list.count, &out), 1);
  ASSERT_EQ(out.count, 3u);
  EXPECT_EQ(out.capacity, 3u);
  EXPECT_EQ(out.ranges[0].firstSample, 1);
  EXPECT_FLOAT_EQ(out.ranges[0].firstFraction, 0.5f);
  EXPECT_EQ(out.ranges[0].includeFirst, 0);
  EXPECT_EQ(out.ranges[0].lastSample, -1);
  EXPECT_EQ(out.ranges[1].sampleCount, 5u);
  EXPECT_EQ(out.ranges[1].firstSample, 0);
  EXPECT_EQ(out.ranges[1].lastSample, -1);
  EXPECT_EQ(out.ranges[2].lastSample, 3);
  EXPECT_EQ(out.ranges[2].includeLast, 0);
  EXPECT_EQ(out.ranges[2].itemKind, QE_InkItem);

  ink::IntervalList origins{};
  uint8_t changed = 9;
  ASSERT_EQ(methods()->getOriginIntervals(context, inkObject(), list.segments, list.count, &origins, &changed), 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(listText(origins), listText(list));
  ink::freeIntervals(context, &origins);
  ink::freeIntervals(context, &list);
  qeServices(context)->memory->freeMemory(context, out.ranges);
}

TEST_F(InkUpkeepTest, SelectionFilterIsACopy) {
  addStrokes({4, 4});
  ink::Ink* target = inkObject();
  EXPECT_EQ(target->selectionFilter, &target->activeIntervals);
  ASSERT_EQ(inks->setSelectionFilter(engine, ink, segment("[0:1,0:2]")), 1) << message();
  ink::IntervalList* filter = target->selectionFilter;
  ASSERT_NE(filter, &target->activeIntervals);
  EXPECT_EQ(listText(*filter), "[0:1,0:2]");
  ASSERT_EQ(inks->setSelectionFilter(engine, ink, segment("[1:0,1:1]")), 1);
  EXPECT_EQ(target->selectionFilter, filter);
  EXPECT_EQ(listText(*filter), "[1:0,1:1]");
  ASSERT_EQ(inks->setSelectionFilter(engine, ink, segment("")), 1);
  EXPECT_EQ(target->selectionFilter, &target->activeIntervals);
  ASSERT_EQ(inks->setSelectionFilter(engine, ink, segment("[0:0,0:1]")), 1);
  ASSERT_EQ(inks->setSelectionFilter(engine, ink, nullptr), 1);
  EXPECT_EQ(target->selectionFilter, &target->activeIntervals);
  EXPECT_EQ(inks->setSelectionFilter(engine, ink, format), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

TEST_F(InkUpkeepTest, FormatsUnitsAndResolution) {
  float perInch = 0;
  EXPECT_EQ(methods()->getXUnitsPerInch(context, inkObject(), &perInch), 0);
  _qeReference* millimetres = makeFormat({"X", "Y"}, {{"X", "mm"}, {"Y", "mm"}});
  _qeReference* same = makeFormat({"X", "Y"}, {{"X", "mm"}, {"Y", "mm"}});
  owned.insert(owned.end(), {millimetres, same});
  _qeReference* first = inks->registerInkStrokeFormat(engine, ink, millimetres);
  _qeReference* second = inks->registerInkStrokeFormat(engine, ink, same);
  ASSERT_TRUE(first && second) << message();
  EXPECT_EQ(object(second), object(first));
  EXPECT_NE(object(second), object(same));
  owned.insert(owned.end(), {first, second});

  _qeReference* builder = makeBuilder(millimetres);
  builders->addSampleXY(engine, builder, 0, 0);
  _qeReference* stroke = builders->createStroke(engine, builder);
  owned.insert(owned.end(), {builder, stroke});
  ASSERT_EQ(inks->addStroke(engine, ink, stroke), 1) << message();
  ASSERT_EQ(methods()->getXUnitsPerInch(context, inkObject(), &perInch), 1);
  EXPECT_NEAR(perInch, 25.4f, 1e-4);

  const _qeString x = text("X"), unknown = text("Q");
  char room[16] = {};
  _qeString unit{room, sizeof room};
  ASSERT_EQ(inks->getChannelUnit(engine, ink, nullptr, &x, &unit), 1) << message();
  EXPECT_EQ(std::string(room, static_cast<size_t>(unit.byteCount)), "mm");
  EXPECT_EQ(inks->getChannelUnit(engine, ink, nullptr, &unknown, &unit), 0);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(inks->getChannelUnit(engine, ink, nullptr, &x, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
}

TEST_F(InkUpkeepTest, TagDataIsSetInANotificationBracket) {
  addStrokes({4, 4});
  EXPECT_EQ(methods()->setTagData(context, inkObject(), 42, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  const int64_t first = addTag("first", segment("[0:0,0:3$]"));
  ASSERT_GE(first, 0) << message();
  ASSERT_EQ(inks->addListener(engine, ink, listener()), 1);
  EXPECT_EQ(methods()->setTagData(context, inkObject(), first, nullptr), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"pre update 0 1", "post update 1 0"}));

}

QeQorviClientCallbackClient providerTable() {
  QeQorviClientCallbackClient table{};
  table.initValue = [](void*, _qeReference*, void*) { return 1; };
  return table;
}
const QeQorviClientCallbackClient kProviderTable = providerTable();

TEST_F(InkUpkeepTest, DerivedPropertyRegistration) {
  const auto* manager = api<QeZOreDerivedPropertyManagerApi>(QE_ZOreDerivedPropertyManager);
  ASSERT_NE(manager, nullptr);
  auto provider = [&] {
    const QeUserObjectParameters parameters{nullptr, nullptr};
    _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
    api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_QorviClientCallback, &kProviderTable);
    owned.push_back(user);
    return user;
  };
  _qeReference* a = provider();
  const struct {
    int32_t id;
    int32_t result;
    int32_t code;
  } ids[] = {{999, 0, QE_INVALID_ARGUMENT}, {10001, 0, QE_INVALID_ARGUMENT}, {1000, 1, 0}};
  for (const auto& c : ids) {
    EXPECT_EQ(manager->registerProperty(engine, ink, c.id, a, 8), c.result) << c.id;
    EXPECT_EQ(error(), c.code) << c.id;
  }
  EXPECT_EQ(manager->registerProperty(engine, ink, 2000, a, 8), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(manager->registerProperty(engine, ink, 10000, provider(), 8), 1) << message();
  EXPECT_EQ(manager->registerProperty(engine, ink, 3000, format, 8), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  // Unregistered, the provider may register again.
  EXPECT_EQ(manager->unregisterProperty(engine, ink, 1000), 1) << message();
  EXPECT_EQ(manager->registerProperty(engine, ink, 1001, a, 8), 1) << message();
  EXPECT_EQ(manager->unregisterProperty(engine, ink, 999), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(manager->getStrokeProperty(engine, ink, 1001, format), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

TEST_F(InkUpkeepTest, PublishedIntervalOperations) {
  addStrokes({9, 4});
  const ink::IntervalsOps* ops = intervalOps();
  ASSERT_NE(ops, nullptr);
  void* empty = object(segment(""));
  EXPECT_EQ(ops->getIntervalCount(context, empty), 0u);
  EXPECT_EQ(ops->getStrokeCount(context, empty), 0u);
  EXPECT_EQ(ops->getLength(context, empty), 0.0f);
  _qeExtent extent{};
  EXPECT_EQ(ops->getExtent(context, empty, &extent), 1);
  EXPECT_EQ(extent.xMin, ink::kFloatMax);
  EXPECT_EQ(extent.xMax, -ink::kFloatMax);
  void* set = object(segment("[0:2,0:7]"));
  EXPECT_EQ(ops->includes(context, set, empty), 0);
  EXPECT_EQ(ops->intersects(context, set, empty), 0);

  // lookup of a cursor at 4.5 on stroke 0
  uint32_t index = 9;
  const QeInkCursor inside = {0, 4.5f, 1}, exclusive = {0, 4.5f, 0};
  EXPECT_EQ(ops->lookup(context, set, &inside, &index), 1);
  EXPECT_EQ(index, 0u);
  void* after = object(segment("]0:4.5,0:7]"));
  EXPECT_EQ(ops->lookup(context, after, &exclusive, &index), 1);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(ops->lookup(context, after, &inside, &index), 0);
  EXPECT_EQ(index, 0u);

  QeInkInterval interval{};
  EXPECT_EQ(ops->getIntervalAt(context, after, 0, &interval), 1);
  EXPECT_FLOAT_EQ(interval.firstPoint, 4.5f);
  EXPECT_EQ(interval.firstIncluded, 0);
  EXPECT_EQ(interval.lastIncluded, 1);

  // The whole second stroke is the raw stroke itself, lent; its origin names the whole stroke.
  void* span = object(segment("[0:2,1:3$]"));
  EXPECT_EQ(ops->getStrokeCount(context, span), 2u);
  uint8_t owned = 9;
  uint8_t origin[10] = {};
  EXPECT_EQ(ops->getStrokeAtWithOrigin(context, span, 1, &owned, origin), inkObject()->rawStrokes[1].stroke);
  EXPECT_EQ(owned, 0);
  const uint8_t wholeSecond[10] = {0, 0, 1, 0, 1, 0, 7, 0, 255, 0};
  EXPECT_EQ(std::memcmp(origin, wholeSecond, sizeof origin), 0);
  EXPECT_EQ(ops->getStrokeRank(inkObject()->activeIntervals.segments, inkObject()->activeIntervals.count, 1), 1);
  const auto* spanSegments = object<ink::Segment>(segment("[0:2,1:3$]"));
  EXPECT_EQ(ops->getStrokeRank(spanSegments->ranges, spanSegments->count, 5), -1);
  InkSegment slice;
  EXPECT_EQ(ops->getStrokeSliceInterval(spanSegments->ranges, spanSegments->count, 0, inkObject(), &slice), 1);
  EXPECT_EQ(slice.from.sampleIndex, 2);
  EXPECT_EQ(slice.to.sampleIndex, 8);
  EXPECT_EQ(slice.to.fraction, 255);

  ink::IntervalList whole{};
  ASSERT_EQ(ink::parseIntervals(context, &whole, "[0:0,0:8$]", inkObject()), 1);
  const struct {
    const char* cuts;
    int32_t cut;
  } cuts[] = {{"[0:4,0:6]", 1}, {"[0:0,0:8$]", 0}, {"[1:1,1:2]", 0}};
  for (const auto& c : cuts) {
    ink::IntervalList list{};
    ASSERT_EQ(ink::parseIntervals(context, &list, c.cuts, inkObject()), 1);
    EXPECT_EQ(ops->wouldCut(&whole, list.segments, list.count), c.cut) << c.cuts;
    ink::freeIntervals(context, &list);
  }
  ink::freeIntervals(context, &whole);
}

}  // namespace
}  // namespace inktest

namespace inktest {
namespace {

TEST_F(InkUpkeepTest, IntervalsThroughTheirCInterface) {
  addStrokes({9, 4});
  const auto* intervals = api<QeZOreIntervalsApi>(QE_ZOreIntervals);
  ASSERT_NE(intervals, nullptr);
  _qeReference* set = segment("[0:2,0:7]U[1:0,1:1]");
  EXPECT_EQ(intervals->getIntervalCount(engine, set), 2);
  QeInkInterval interval{};
  EXPECT_EQ(intervals->getIntervalAt(engine, set, 1, &interval), 1);
  EXPECT_EQ(interval.firstStroke, 1);
  const struct {
    int32_t index;
    QeInkInterval* out;
    int32_t code;
  } refused[] = {{2, &interval, QE_INDEX_OUT_OF_BOUNDS}, {-1, &interval, QE_INDEX_OUT_OF_BOUNDS},
                 {0, nullptr, QE_INVALID_USER_BUFFER}};
  for (const auto& c : refused) {
    EXPECT_EQ(intervals->getIntervalAt(engine, set, c.index, c.out), 0) << c.index;
    EXPECT_EQ(error(), c.code) << c.index;
  }
  const QeInkCursor cursor = {0, 4.5f, 1};
  int32_t index = -1;
  EXPECT_EQ(intervals->lookup(engine, set, &cursor, &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(intervals->lookup(engine, set, &cursor, nullptr), -1);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  bool meets = false;
  EXPECT_EQ(intervals->intersects(engine, set, segment("[0:6,0:8]"), &meets), 1);
  EXPECT_TRUE(meets);
  EXPECT_EQ(intervals->intersects(engine, set, segment("[1:3,1:3$]"), &meets), 1);
  EXPECT_FALSE(meets);
  EXPECT_EQ(intervals->intersects(engine, set, format, &meets), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);

  _qeReference* empty = segment("");
  EXPECT_EQ(intervals->getLength(engine, empty), 0.0f);
  _qeExtent extent{};
  EXPECT_EQ(intervals->getExtent(engine, empty, &extent), 1);
  EXPECT_EQ(extent.yMin, ink::kFloatMax);
  EXPECT_EQ(intervals->getExtent(engine, empty, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(intervals->getIntervalCount(engine, format), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  _qeReference* same = intervals->toSegment(engine, set);
  EXPECT_EQ(object(same), object(set));
  release(same);
}

}  // namespace
}  // namespace inktest
