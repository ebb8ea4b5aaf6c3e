// The band partitioner: rows, bands, splits at the widest gap, band selections and allocation failures.
#include "band_partitioner.h"
#include "ink_store_fixture.h"
#include "intervals.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

class BandPartitionerTest : public InkStoreTest {
 protected:
  void TearDown() override {
    qeAllocSeamDisarm();
    InkStoreTest::TearDown();
  }
  _qeReference* create() {
    const QeInkBandPartitionerParameters block{inkObject()};
    _qeReference* p = qeCreateObjectEx(engine, QE_SelectionCombiner, &block, sizeof block);
    if (p) owned.push_back(p);
    return p;
  }
  const ink::BandPartitionerMethods* m(_qeReference* p) { return ink::methodsOf<ink::BandPartitionerMethods>(object(p)); }
  void addLine(float x0, float y0, float x1, float y1) {
    _qeReference* builder = makeBuilder(format);
    builders->addSampleXY(engine, builder, x0, y0);
    builders->addSampleXY(engine, builder, x1, y1);
    _qeReference* stroke = builders->createStroke(engine, builder);
    release(builder);
    ASSERT_NE(stroke, nullptr) << message();
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << message();
    release(stroke);
  }
  _qeReference* selection() {
    const QeInkSelectionParameters block{ink};
    _qeReference* s = qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block);
    owned.push_back(s);
    return s;
  }
  std::string text(_qeReference* s) {
    void* o = object(s);
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    ink::methodsOf<ink::IntervalsMethods>(o)->getSegments(context, o, &segments, &count);
    char* t = ink::formatIntervals(context, segments, count);
    std::string r = t;
    qeServices(context)->memory->freeMemory(context, t);
    return r;
  }
  std::string name(_qeReference* p, uint32_t index) {
    const QeInkBand* band = m(p)->getBandAt(context, object(p), index);
    return band ? band->name : "<none>";
  }
};

TEST_F(BandPartitionerTest, ANewPartitionerHasOneBand) {
  _qeReference* p = create();
  ASSERT_NE(p, nullptr) << message();
  EXPECT_EQ(m(p)->getBandCount(context, object(p)), 1u);
  EXPECT_EQ(m(p)->getBandAt(context, object(p), 1), nullptr);
  EXPECT_EQ(name(p, 0), "0");
  uint32_t index = 9;
  EXPECT_EQ(m(p)->findBand(context, object(p), "0", &index), 1);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(m(p)->findBand(context, object(p), "1", &index), 0);
  EXPECT_EQ(m(p)->findBand(context, object(p), nullptr, &index), 0);
  uint32_t count = 7;
  EXPECT_EQ(m(p)->getBandStrokeCount(context, object(p), 0, &count), 1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(m(p)->getBandStrokeCount(context, object(p), 1, &count), 0);

  _qeReference* s = selection();
  EXPECT_EQ(m(p)->selectBand(context, object(p), 0, object(s)), 1) << "nothing counted yet";
  EXPECT_EQ(text(s), "");
  EXPECT_EQ(m(p)->selectBand(context, object(p), 1, object(s)), 0);
  EXPECT_EQ(m(p)->selectBand(context, object(p), 0, object(ink)), 0) << "only an ink selection";
  EXPECT_EQ(error(), QE_INVALID_OBJECT);

  const char wrong[3] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_SelectionCombiner, wrong, sizeof wrong), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(BandPartitionerTest, RowsAndTheBandOfAStroke) {
  addLine(0, 3.0f, 1, 5.9f);
  addLine(10, 40, 11, 41);
  _qeReference* p = create();
  ASSERT_EQ(m(p)->updateBands(context, object(p)), 1) << message();
  const QeInkBand* band = m(p)->getBandAt(context, object(p), 0);
  EXPECT_EQ(band->startRow, 1) << "y 3.0 is in row 1";
  EXPECT_EQ(band->strokeCount, 2u);
  _qeReference* s = selection();
  ASSERT_EQ(m(p)->selectBand(context, object(p), 0, object(s)), 1) << message();
  EXPECT_EQ(text(s), "[0:0,1:1$]") << "both strokes, whole";
  // A second update counts every stroke again; the rows keep their union.
  ASSERT_EQ(m(p)->updateBands(context, object(p)), 1);
  EXPECT_EQ(m(p)->getBandAt(context, object(p), 0)->strokeCount, 4u);
}

TEST_F(BandPartitionerTest, ACrowdedBandSplitsAtItsWidestGap) {
  for (int k = 0; k < 1300; ++k) addLine(k * 2.0f, 0, k * 2.0f + 1, 1);
  for (int k = 0; k < 1300; ++k) addLine(k * 2.0f, 100, k * 2.0f + 1, 101);
  _qeReference* p = create();
  ASSERT_EQ(m(p)->updateBands(context, object(p)), 1) << message();
  ASSERT_EQ(m(p)->getBandCount(context, object(p)), 2u);
  EXPECT_EQ(name(p, 0), "0");
  EXPECT_EQ(name(p, 1), "1");
  EXPECT_EQ(m(p)->getBandAt(context, object(p), 0)->strokeCount, 1300u);
  EXPECT_EQ(m(p)->getBandAt(context, object(p), 1)->strokeCount, 1300u);
  EXPECT_EQ(m(p)->getBandAt(context, object(p), 1)->startRow, 49);
  _qeReference* s = selection();
  ASSERT_EQ(m(p)->selectBand(context, object(p), 1, object(s)), 1) << message();
  EXPECT_EQ(text(s), "[1300:0,2599:1$]");
  ASSERT_EQ(m(p)->selectBand(context, object(p), 0, object(s)), 1) << message();
  EXPECT_EQ(text(s), "[0:0,1299:1$]");
}

TEST_F(BandPartitionerTest, SplitBandsAreNamedInCreationOrder) {
  for (int cluster = 0; cluster < 3; ++cluster)
    for (int k = 0; k < 1300; ++k) addLine(k * 2.0f, cluster * 100.0f, k * 2.0f + 1, cluster * 100.0f + 1);
  _qeReference* p = create();
  ASSERT_EQ(m(p)->updateBands(context, object(p)), 1) << message();
  ASSERT_EQ(m(p)->getBandCount(context, object(p)), 3u);
  uint32_t index = 0;
  EXPECT_EQ(m(p)->findBand(context, object(p), "1", &index), 1);
  EXPECT_EQ(m(p)->findBand(context, object(p), "2", &index), 1);
  for (uint32_t b = 0; b < 3; ++b) EXPECT_EQ(m(p)->getBandAt(context, object(p), b)->strokeCount, 1300u) << b;
}

TEST_F(BandPartitionerTest, FewStrokesOrNoGapKeepTheBand) {
  for (int k = 0; k < 2400; ++k) addLine(k * 2.0f, (k % 2) * 500.0f, k * 2.0f + 1, (k % 2) * 500.0f + 1);
  _qeReference* p = create();
  ASSERT_EQ(m(p)->updateBands(context, object(p)), 1) << message();
  EXPECT_EQ(m(p)->getBandCount(context, object(p)), 1u) << "2400 strokes are never split";
  EXPECT_EQ(m(p)->getBandAt(context, object(p), 0)->cooldown, 0u);

  // 2600 overlapping strokes: no gap, so the band rests until 99 more strokes land in it.
  _qeReference* dense = qeCreateObject(engine, QE_Ink);
  owned.push_back(dense);
  std::swap(ink, dense);
  for (int k = 0; k < 2600; ++k) addLine(0, k * 0.01f, 1, k * 0.01f + 3);
  _qeReference* q = create();
  std::swap(ink, dense);
  ASSERT_EQ(m(q)->updateBands(context, object(q)), 1) << message();
  EXPECT_EQ(m(q)->getBandCount(context, object(q)), 1u);
  EXPECT_EQ(m(q)->getBandAt(context, object(q), 0)->cooldown, 1u);
  ASSERT_EQ(m(q)->updateBands(context, object(q)), 1);
  EXPECT_EQ(m(q)->getBandAt(context, object(q), 0)->cooldown, 1u) << "counted to 100, tried again, rests again";
}

TEST_F(BandPartitionerTest, TheGapThresholdFollowsTheCountedHeights) {
  // Strokes 10 high and 10 wide are counted: the threshold is 1.5 x 10, clamped to 15; a gap of 3 is too narrow.
  for (int cluster = 0; cluster < 2; ++cluster)
    for (int k = 0; k < 1300; ++k) addLine(k * 20.0f, cluster * 13.0f, k * 20.0f + 10, cluster * 13.0f + 10);
  _qeReference* p = create();
  ASSERT_EQ(m(p)->updateBands(context, object(p)), 1) << message();
  EXPECT_EQ(m(p)->getBandCount(context, object(p)), 1u);
  EXPECT_EQ(m(p)->getBandAt(context, object(p), 0)->cooldown, 1u);

  // Upright strokes without width are not counted: the threshold stays 2 and the same gap splits the band.
  _qeReference* upright = qeCreateObject(engine, QE_Ink);
  owned.push_back(upright);
  std::swap(ink, upright);
  for (int cluster = 0; cluster < 2; ++cluster)
    for (int k = 0; k < 1300; ++k) addLine(k * 20.0f, cluster * 13.0f, k * 20.0f, cluster * 13.0f + 10);
  _qeReference* q = create();
  std::swap(ink, upright);
  ASSERT_EQ(m(q)->updateBands(context, object(q)), 1) << message();
  EXPECT_EQ(m(q)->getBandCount(context, object(q)), 2u);
}

TEST_F(BandPartitionerTest, AStrokeOverTooManyRowsFailsTheUpdate) {
  addLine(0, 0, 1, 3.0e6f);
  _qeReference* p = create();
  EXPECT_EQ(m(p)->updateBands(context, object(p)), 0);
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);
}

TEST_F(BandPartitionerTest, AcceptsChangesOfStrokeActionsOnly) {
  struct Action {
    uint16_t kind;
    const void* next;
  };
  struct Change {
    void* owner;
    uint32_t kind;
    const void* actions;
    const void* next;
  };
  _qeReference* p = create();
  Action transform{3, nullptr}, erase{1, &transform}, addTag{4, nullptr}, remove{8, &addTag};
  Change none{nullptr, 7, nullptr, nullptr}, strokes{nullptr, 7, &erase, nullptr}, mixed{nullptr, 7, &remove, nullptr};
  EXPECT_EQ(m(p)->acceptsChange(context, object(p), &none), 1);
  EXPECT_EQ(m(p)->acceptsChange(context, object(p), &strokes), 1);
  EXPECT_EQ(m(p)->acceptsChange(context, object(p), &mixed), 0);
  addTag.kind = 0;
  EXPECT_EQ(m(p)->acceptsChange(context, object(p), &mixed), 1);
}

TEST_F(BandPartitionerTest, AllocationFailuresDuringAnUpdate) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  for (int k = 0; k < 30; ++k) addLine(0, k * 3.0f, 1, k * 3.0f + 1);
  _qeReference* p = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { p = create(); },
      [&] { return m(p)->updateBands(context, object(p)) == 1; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
        // Whatever was built stays usable: a later update completes it.
        EXPECT_EQ(m(p)->updateBands(context, object(p)), 1) << failAt;
        _qeReference* s = selection();
        EXPECT_EQ(m(p)->selectBand(context, object(p), 0, object(s)), 1) << failAt;
        EXPECT_EQ(text(s), "[0:0,29:1$]") << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
}  // namespace inktest
