// Ink segments: intervals of one ink, with or without a hold on it.
#include "ink_engine.h"
#include "ink_object.h"

namespace inktest {
namespace {

using SegmentTest = InkEngineTest;

const ink::IntervalsMethods* methodsOf(const void* segment) { return ink::methodsOf<ink::IntervalsMethods>(segment); }

TEST_F(SegmentTest, EmptySegmentWithoutInk) {
  const QeInkSegmentParameters block{nullptr, nullptr, 0, 0};
  _qeReference* segment = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
  ASSERT_NE(segment, nullptr) << message();
  auto* s = object<ink::Segment>(segment);
  const InkSegment* ranges = reinterpret_cast<const InkSegment*>(1);
  uint32_t count = 9;
  EXPECT_EQ(methodsOf(s)->getSegments(context, s, &ranges, &count), nullptr);
  EXPECT_EQ(ranges, nullptr);
  EXPECT_EQ(count, 0u);
  uint8_t isNew = 1;
  EXPECT_EQ(methodsOf(s)->toSegment(context, s, &isNew), s);
  EXPECT_EQ(isNew, 0);
  const char other[12] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_InkSegment, other, sizeof other), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  release(segment);
}

TEST_F(SegmentTest, CopiesOwnTheirRangesAndTheirHoldOnTheInk) {
  _qeReference* inkReference = qeCreateObject(engine, QE_Ink);
  void* ink = object(inkReference);
  auto* adopted = static_cast<InkSegment*>(qeServices(context)->memory->allocateArray(context, sizeof(InkSegment), 1));
  *adopted = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 255, 3, 0}};
  const QeInkSegmentParameters block{ink, adopted, 1, 1};
  _qeReference* segment = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
  ASSERT_NE(segment, nullptr) << message();
  auto* s = object<ink::Segment>(segment);
  EXPECT_EQ(s->ranges, adopted);
  const uint32_t holds = qeServices(context)->holds->getHoldCount(context, ink) >> 16;

  _qeReference* copy = qeCloneObject(engine, segment);
  ASSERT_NE(copy, nullptr) << message();
  auto* c = object<ink::Segment>(copy);
  EXPECT_NE(c->ranges, adopted);
  EXPECT_EQ(c->ranges[0].to.sampleIndex, 3);
  EXPECT_EQ(qeServices(context)->holds->getHoldCount(context, ink) >> 16, holds + 1);

  methodsOf(c)->dropInkReference(context, c);
  methodsOf(c)->dropInkReference(context, c);
  EXPECT_EQ(qeServices(context)->holds->getHoldCount(context, ink) >> 16, holds) << "dropped once";
  EXPECT_EQ(methodsOf(c)->getInk(context, c), ink);
  EXPECT_EQ(methodsOf(c)->takeInkReference(context, c), 1);
  EXPECT_EQ(c->ownsInk, 1u);
  EXPECT_EQ(qeServices(context)->holds->getHoldCount(context, ink) >> 16, holds + 1);
  release(copy);
  release(segment);
  release(inkReference);
}

}  // namespace
}  // namespace inktest
