// Interval lists and their text form, on the engine's context.
#include "ink_engine.h"
#include "intervals.h"

namespace inktest {
namespace {

using namespace ink;

class IntervalsTest : public InkEngineTest {
 protected:
  void TearDown() override {
    freeIntervals(context, &list);
    InkEngineTest::TearDown();
  }
  // Parses without an ink; fails the test when the text does not read.
  IntervalList read(const char* text) {
    IntervalList parsed{};
    EXPECT_EQ(parseIntervals(context, &parsed, text, nullptr), 1) << text << ": " << message();
    return parsed;
  }
  std::string format(const IntervalList& l) {
    char* text = formatIntervals(context, l.segments, l.count);
    std::string result = text ? text : "<null>";
    qeServices(context)->memory->freeMemory(context, text);
    return result;
  }
  // Adds every interval of the text to `list` one by one, and gives the list's text.
  std::string addAll(std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
      IntervalList one = read(text);
      for (uint32_t i = 0; i < one.count; ++i)
        EXPECT_EQ(addInterval(context, &list, fromOf(one.segments[i]), toOf(one.segments[i])), 1);
      freeIntervals(context, &one);
    }
    return format(list);
  }
  IntervalList list{};
};

TEST_F(IntervalsTest, UnionMergesTouchingIntervalsOnly) {
  EXPECT_EQ(addAll({"[0:2,0:5]", "]0:5,0:9]"}), "[0:2,0:9]");
  freeIntervals(context, &list);
  EXPECT_EQ(addAll({"[0:2,0:5[", "]0:5,0:9]"}), "[0:2,0:5[U]0:5,0:9]");
  freeIntervals(context, &list);
  EXPECT_EQ(addAll({"[0:0,0:9$]", "[1:0,1:4]"}), "[0:0,1:4]");
  freeIntervals(context, &list);
  EXPECT_EQ(addAll({"[0:0,0:8]", "[1:0,1:4]"}), "[0:0,0:8]U[1:0,1:4]");
  freeIntervals(context, &list);
  list = read("]2:3,2:3[");
  EXPECT_EQ(addAll({"[0:0,0:4]"}), "]2:3,2:3[") << "a caret set ignores every add";
}

TEST_F(IntervalsTest, CutsAtTheBoundsOfEachCut) {
  list = read("[0:0,0:9]");
  IntervalList cut = read("[0:4,0:6]");
  BoundList bounds{};
  ASSERT_EQ(cutIntervals(context, &list, cut.segments, cut.count, &bounds), 1);
  EXPECT_EQ(list.count, 3u);
  char* text = formatIntervals(context, list.segments, list.count);
  // The pieces touch, so the written form is the normalised one; compare the pieces themselves.
  qeServices(context)->memory->freeMemory(context, text);
  const char* expected[] = {"[0:0,0:4[", "]0:4,0:6[", "]0:6,0:9]"};
  for (uint32_t i = 0; i < 3; ++i) {
    IntervalList one = read(expected[i]);
    EXPECT_EQ(std::memcmp(&list.segments[i], one.segments, sizeof(InkSegment)), 0) << expected[i];
    freeIntervals(context, &one);
  }
  ASSERT_EQ(bounds.count, 2u);
  EXPECT_EQ(bounds.bounds[0], makeBound(0, 4, 0, QE_INK_START_INCLUSIVE));
  EXPECT_EQ(bounds.bounds[1], makeBound(0, 6, 0, QE_INK_END_INCLUSIVE));
  qeServices(context)->memory->freeMemory(context, bounds.bounds);
  freeIntervals(context, &cut);
}

TEST_F(IntervalsTest, RemovesAndIntersects) {
  list = read("[0:2,0:9]");
  const Bound from = makeBound(0, 4, 0, QE_INK_START_INCLUSIVE), to = makeBound(0, 6, 0, QE_INK_END_INCLUSIVE);
  ASSERT_EQ(removeInterval(context, &list, nullptr, from, to), 1);
  EXPECT_EQ(format(list), "[0:2,0:4[U]0:6,0:9]");
  ASSERT_EQ(restrictToInterval(context, &list, makeBound(0, 3, 0, 3), makeBound(0, 7, 0, 5)), 1);
  EXPECT_EQ(format(list), "[0:3,0:4[U]0:6,0:7]");
  EXPECT_EQ(removeInterval(context, &list, nullptr, to, from), 0);
}

TEST_F(IntervalsTest, ComparesBoundsUpToInclusiveness) {
  IntervalList a = read("[0:1,0:5]"), b = read("]0:1,0:5]"), c = read("[0:1,0:5[");
  uint32_t flags = 9;
  EXPECT_EQ(compareIntervalBounds(a.segments, a.count, b.segments, b.count, &flags), 0);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(compareIntervalBounds(a.segments, a.count, c.segments, c.count, &flags), 0);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(compareIntervalBounds(c.segments, c.count, a.segments, a.count, &flags), 0);
  EXPECT_EQ(flags, 2u);
  for (IntervalList* l : {&a, &b, &c}) freeIntervals(context, l);
}

TEST_F(IntervalsTest, RelativizesOnTheCutPieces) {
  IntervalList a = read("[2:6,3:2]"), b = read("[2:4,3:5]");
  ASSERT_EQ(relativizeIntervals(context, nullptr, a.segments, a.count, b.segments, b.count, 0, &list), 1);
  EXPECT_EQ(format(list), "[0:2,1:2]");
  IntervalList empty{};
  EXPECT_EQ(relativizeIntervals(context, nullptr, empty.segments, 0, b.segments, b.count, 0, &list), 0);
  freeIntervals(context, &a);
  freeIntervals(context, &b);
}

TEST_F(IntervalsTest, PositionsCarryIntoTheNextSample) {
  EXPECT_EQ(boundAt(0, 2.999f, true, 5, 3), makeBound(0, 3, 0, 3));
  EXPECT_EQ(boundAtSample(0, 4, 0.9975f, true, 10, 3), makeBound(0, 5, 0, 3));
  EXPECT_EQ(boundAtSample(0, 4, 0.9975f, true, 6, 5), makeBound(0, 5, 255, 5));
  list = read("[0:2,0:7]");
  uint32_t index = 9;
  EXPECT_EQ(lookupCursor(list.segments, list.count, boundAt(0, 4.5f, true, 9, 5), true, &index), 1);
  EXPECT_EQ(index, 0u);
}

TEST_F(IntervalsTest, TextFormReadsAndWrites) {
  struct Case {
    const char* text;
    const char* written;
  } const cases[] = {
      {"", ""},
      {"   ", ""},
      {"[0:0,0:5]U]1:2.5,2:0[", "[0:0,0:5]U]1:2.5,2:0["},
      {"[0:0,0:5] u [0:3,0:9]", "[0:0,0:9]"},
      {"-0:1,0:4)", "]0:1,0:4["},
      {"*0:1,0:4]", "[0:1,0:4]"},
      {"[0:1.2346,0:2]", "[0:1.235,0:2]"},
      {"[0:1.999,0:2]", "[0:2,0:2]"},
      {"[2:4$,2:6]", "[2:4$,2:6]"},
      {"]3:2,3:2[", "]3:2,3:2["},
      {"[0:1;0:4]", "[0:1,0:4]"},
      {"[0:1,0:4]U", "[0:1,0:4]"},
      {"[4,6]", "[4:0,6:32767$]"},
      {"[0:1,0:2]\xE2\x88\xAA[0:7,0:8]", "[0:1,0:2]U[0:7,0:8]"},
  };
  for (const Case& c : cases) {
    IntervalList parsed = read(c.text);
    EXPECT_EQ(format(parsed), c.written) << c.text;
    freeIntervals(context, &parsed);
  }
}

TEST_F(IntervalsTest, TextFormRefusesWithItsMessages) {
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"x0:1,0:2]", "Parsing interval string \"x0:1,0:2]\" failed because of invalid left bound marker"},
      {"-0:1,0:4", "Parsing interval string \"-0:1,0:4\" failed because of invalid right bound marker"},
      {"[0:1 ,0:4]", "Parsing interval string \"[0:1 ,0:4]\" failed because of invalid separator"},
      {"[:1,0:4]", "Parsing interval string \"[:1,0:4]\" failed: could not read left stroke index"},
      {"[0:1,x]", "Parsing interval string \"[0:1,x]\" failed: could not read right stroke index"},
      {"  [2:6,2:4$]",
       "Parsing interval string \"[2:6,2:4$]\" failed because at stroke index 2, point index 6 is exceeding sample count 5"},
      {"]3:2,3:2]", "Parsing interval string \"]3:2,3:2]\" failed"},
      {"[3:2,3:2[", "Parsing interval string \"[3:2,3:2[\" failed"},
      {"[5:0,2:0]", "Parsing interval string \"[5:0,2:0]\" failed"},
      {"[0:32768,0:40000]", "Parsing interval string \"[0:32768,0:40000]\" failed"},
      {"[99999999999,1]", "Parsing interval string \"[99999999999,1]\" failed"},
  };
  for (const Case& c : cases) {
    IntervalList parsed{};
    EXPECT_EQ(parseIntervals(context, &parsed, c.text, nullptr), 0) << c.text;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << c.text;
    EXPECT_EQ(message(), c.message);
    freeIntervals(context, &parsed);
  }
}

}  // namespace
}  // namespace inktest
