// Edits of an ink: chopping and joining its strokes, un-erasing, removing a raw stroke.
#include "ink_store_fixture.h"
#include "intervals.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

class InkEditTest : public InkStoreTest {
 protected:
  void TearDown() override {
    qeAllocSeamDisarm();
    InkStoreTest::TearDown();
  }
  const ink::InkMethods* methods() { return ink::inkMethods(inkObject()); }
  bool consistent() { return methods()->checkConsistency(context, inkObject()) == 1; }
  std::vector<void*> items() {
    std::vector<void*> out;
    for (uint32_t k = 0; k < inkObject()->itemCount; ++k) out.push_back(inkObject()->items[k].item);
    return out;
  }
  // Chops through the ink's method, with the cut list the chop makes (computed alike on a copy beforehand).
  int32_t chop(_qeReference* intervals, ink::BoundList* cuts) {
    ink::IntervalList copy;
    ink::initIntervals(&copy);
    const ink::IntervalList& live = inkObject()->activeIntervals;
    ink::appendIntervals(context, &copy, live.segments, live.count);
    const auto* segment = object<ink::Segment>(intervals);
    *cuts = {};
    ink::cutIntervals(context, &copy, segment->ranges, segment->count, cuts);
    ink::freeIntervals(context, &copy);
    return methods()->chop(context, inkObject(), object(intervals), 0, 1);
  }
  void freeCuts(ink::BoundList* cuts) {
    qeServices(context)->memory->freeMemory(context, cuts->bounds);
    *cuts = {};
  }
  std::string active() {
    char* text = ink::formatIntervals(context, inkObject()->activeIntervals.segments, inkObject()->activeIntervals.count);
    std::string result = text;
    qeServices(context)->memory->freeMemory(context, text);
    return result;
  }
};

TEST_F(InkEditTest, ChopAndJoin) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const std::string whole = active();

  _qeReference* middle = segment("[0:3,0:6]");
  ink::BoundList cuts{};
  ASSERT_EQ(chop(middle, &cuts), 1) << message();
  EXPECT_EQ(inkObject()->itemCount, 3u);
  EXPECT_EQ(cuts.count, 2u);
  EXPECT_TRUE(consistent());
  const std::vector<void*> chopped = items();

  // Chopping at bounds that are already there keeps every item.
  ASSERT_EQ(inks->chop(engine, ink, middle), 1) << message();
  EXPECT_EQ(items(), chopped);

  ASSERT_EQ(methods()->unchop(context, inkObject(), &cuts, object(middle), nullptr, nullptr), 1) << message();
  EXPECT_EQ(inkObject()->itemCount, 1u);
  EXPECT_EQ(active(), whole);
  EXPECT_EQ(ink::itemMethods(inkObject()->items[0].item)->stroke.getSampleCount(context, inkObject()->items[0].item), 10u);
  EXPECT_TRUE(consistent());
  freeCuts(&cuts);
}

TEST_F(InkEditTest, UneraseOfLiveInkAndStrokeRemoval) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(5)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(4)));
  const std::vector<void*> before = items();
  ASSERT_EQ(methods()->unerase(context, inkObject(), object(segment("[0:0,0:4]")), nullptr, nullptr), 1) << message();
  EXPECT_EQ(items(), before) << "live ink changes no item";

  void* last = inkObject()->rawStrokes[1].stroke;
  ASSERT_EQ(methods()->removeStroke(context, inkObject(), 1, last), 1) << message();
  EXPECT_EQ(inkObject()->rawStrokeCount, 2u);
  EXPECT_EQ(inkObject()->rawStrokes[1].stroke, nullptr);
  EXPECT_EQ(inkObject()->itemCount, 1u);
  EXPECT_TRUE(consistent());
  EXPECT_EQ(methods()->removeStroke(context, inkObject(), 1, nullptr), 0);
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), QE_INVALID_STATE);
  EXPECT_EQ(methods()->removeStroke(context, inkObject(), 0, last), 0) << "not the expected stroke";
}

TEST_F(InkEditTest, ChopsThatRunOutOfMemoryLeaveTheInkAsItWas) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  _qeReference* part = segment("[0:2,1:4]");
  const std::string whole = active();
  const std::vector<void*> original = items();
  // Once before the walk, so that every array has grown to what a chop needs.
  ink::BoundList cuts{};
  ASSERT_EQ(chop(part, &cuts), 1);
  ASSERT_EQ(methods()->unchop(context, inkObject(), &cuts, object(part), nullptr, nullptr), 1);
  freeCuts(&cuts);
  ink::BoundList planned{};
  ASSERT_EQ(chop(part, &planned), 1);
  ASSERT_EQ(methods()->unchop(context, inkObject(), &planned, object(part), nullptr, nullptr), 1);
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return methods()->chop(context, inkObject(), object(part), 0, 1) == 1; },
      [&](bool ok, uint64_t failAt) {
        EXPECT_TRUE(consistent()) << failAt;
        if (ok) {
          EXPECT_EQ(methods()->unchop(context, inkObject(), &planned, object(part), nullptr, nullptr), 1);
        } else {
          EXPECT_EQ(active(), whole) << failAt;
          EXPECT_EQ(inkObject()->itemCount, 2u) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  freeCuts(&planned);
}

}  // namespace
}  // namespace inktest
