// Compaction: a new ink of what an ink shows, items as raw strokes, tags carried and numbered anew.
#include "ink_store_fixture.h"
#include "intervals.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

class InkCompactTest : public InkStoreTest {
 protected:
  void TearDown() override {
    qeAllocSeamDisarm();
    InkStoreTest::TearDown();
  }
  _qeReference* compact() {
    _qeReference* c = inks->compact(engine, ink);
    if (c) owned.push_back(c);
    return c;
  }
  // The tag text and name of the compacted ink.
  std::string tagIn(_qeReference* other, int64_t id) {
    std::swap(ink, other);
    std::string r = tagText(id);
    std::swap(ink, other);
    return r;
  }
  std::string nameIn(_qeReference* other, int64_t id) {
    const char* name = ink::inkMethods(object<ink::Ink>(other))->getTagName(context, object<ink::Ink>(other), id);
    return name ? name : "<none>";
  }
  bool consistent(_qeReference* r) {
    return ink::inkMethods(object<ink::Ink>(r))->checkConsistency(context, object<ink::Ink>(r)) == 1;
  }
};

TEST_F(InkCompactTest, AnEmptyInkCompactsToAnEmptyInk) {
  _qeReference* c = compact();
  ASSERT_NE(c, nullptr) << message();
  EXPECT_NE(c, ink);
  EXPECT_EQ(object<ink::Ink>(c)->itemCount, 0u);
  EXPECT_EQ(object<ink::Ink>(c)->rawStrokeCount, 0u);
  EXPECT_TRUE(consistent(c));
}

TEST_F(InkCompactTest, AHalfErasedStrokeBecomesOneRawStroke) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const int64_t whole = addTag("whole", segment("[0:0,0:9$]"));
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:5,0:9$]")), 1) << message();
  _qeReference* c = compact();
  ASSERT_NE(c, nullptr) << message();
  const ink::Ink* out = object<ink::Ink>(c);
  ASSERT_EQ(out->rawStrokeCount, 1u);
  ASSERT_EQ(out->itemCount, 1u);
  EXPECT_EQ(out->items[0].item, out->rawStrokes[0].stroke) << "the item is the raw stroke";
  const uint32_t n = out->rawStrokes[0].sampleCount;
  EXPECT_EQ(n, 6u) << "samples 0 to 5 remain";
  EXPECT_EQ(tagIn(c, 0), "[0:0,0:" + std::to_string(n - 1) + "$]") << "the tag covers the whole new stroke";
  EXPECT_EQ(nameIn(c, 0), "whole");
  EXPECT_TRUE(consistent(c));
  EXPECT_NE(tagText(whole), "<none>") << "the source keeps its tag";
}

TEST_F(InkCompactTest, TagsAreNumberedAnewAndEmptyOnesSurvive) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  std::vector<int64_t> ids;
  for (int k = 0; k < 13; ++k) ids.push_back(addTag(("t" + std::to_string(k)).c_str(), k == 12 ? nullptr : segment("[0:2,0:4]")));
  for (int k = 0; k < 13; ++k)
    if (k != 7 && k != 12) {
      ASSERT_EQ(inks->deleteTag(engine, ink, ids[k]), 1);
    }
  ASSERT_EQ(inks->erase(engine, ink, segment("[1:0,1:9$]")), 1) << message();
  const std::string unplaced = tagText(ids[12]);
  _qeReference* c = compact();
  ASSERT_NE(c, nullptr) << message();
  EXPECT_EQ(nameIn(c, 0), "t7");
  EXPECT_EQ(nameIn(c, 1), "t12");
  EXPECT_EQ(nameIn(c, 2), "<none>");
  EXPECT_EQ(tagIn(c, 0), "[0:2,0:4]");
  EXPECT_EQ(tagIn(c, 1), unplaced) << "a tag without intervals stays";
  EXPECT_EQ(object<ink::Ink>(c)->rawStrokeCount, 1u);
  // The source still answers its own ids.
  EXPECT_EQ(nameIn(ink, ids[7]), "t7");
  EXPECT_EQ(nameIn(ink, ids[12]), "t12");
  EXPECT_TRUE(consistent(ink));
}

TEST_F(InkCompactTest, AChoppedStrokeBecomesTwoRawStrokes) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  addTag("all", segment("[0:0,0:9$]"));
  addTag("inner", segment("[0:2,0:7]"));
  ASSERT_EQ(inks->chop(engine, ink, segment("[0:3,0:6]")), 1) << message();
  _qeReference* c = compact();
  ASSERT_NE(c, nullptr) << message();
  const ink::Ink* out = object<ink::Ink>(c);
  ASSERT_EQ(out->rawStrokeCount, object<ink::Ink>(ink)->itemCount);
  ASSERT_GE(out->rawStrokeCount, 2u);
  ASSERT_EQ(out->rawStrokeCount, 3u);
  EXPECT_EQ(tagIn(c, 0), "[0:0,2:3$]") << "items 0-3, 3-6 and 6-9 as three strokes of four samples";
  EXPECT_EQ(tagIn(c, 1), "[0:2,2:1]") << "source samples 2 and 7 on the first and last new stroke";
  EXPECT_TRUE(consistent(c));
}

TEST_F(InkCompactTest, ABoundInTheShortenedFirstStepKeepsItsPlace) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  addTag("inside", segment("[0:2.75,0:5]"));
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:0,0:2.5]")), 1) << message();
  _qeReference* c = compact();
  ASSERT_NE(c, nullptr) << message();
  EXPECT_EQ(tagIn(c, 0), "[0:0.5,0:3]") << "halfway along the step from 2.5 to 3";
  EXPECT_TRUE(consistent(c));
}

TEST_F(InkCompactTest, AllocationFailuresReleaseTheTarget) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(8)));
  addTag("a", segment("[0:1,1:3]"));
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:3,0:5]")), 1) << message();
  _qeReference* c = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { c = nullptr; }, [&] { return (c = inks->compact(engine, ink)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
        if (c) release(c);
        EXPECT_TRUE(consistent(ink)) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
}  // namespace inktest
