// Ink chunks: the definition of one channel (name, value type, unit and optional attributes).
#include "ink_engine.h"
#include "qe/alloc_walk.h"
#include "records.h"

namespace inktest {
namespace {

class ChunkTest : public InkEngineTest {
 protected:
  void TearDown() override {
    qeAllocSeamDisarm();
    for (void* c : made) qeServices(context)->types->discardObject(context, c);
    InkEngineTest::TearDown();
  }
  ink::Chunk* chunk(const char* name) {
    const QeInkChunkParameters parameters{name};
    void* c = qeServices(context)->types->createObjectWithParams(context, QE_InkChunk, &parameters, sizeof parameters);
    if (c) made.push_back(c);
    return static_cast<ink::Chunk*>(c);
  }
  const ink::ChunkMethods* m(const ink::Chunk* c) const { return ink::methodsOf<ink::ChunkMethods>(c); }
  int32_t error() const { return qeServices(context)->memory->getErrorCode(context); }
  std::vector<void*> made;
};

TEST_F(ChunkTest, StandardChannelsAndUnits) {
  ink::Chunk* t = chunk("T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->standardIndex, 4u);
  EXPECT_EQ(t->type, static_cast<uint32_t>(QE_VALUE_TYPE_INT32));
  EXPECT_STREQ(m(t)->getUnit(context, t), "\xC2\xB5s");
  EXPECT_EQ(t->definedFields & ink::kFieldUnit, ink::kFieldUnit);

  ink::Chunk* x = chunk("X");
  EXPECT_EQ(m(x)->getUnit(context, x), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(m(x)->setUnit(context, x, "mm"), 1);
  EXPECT_EQ(m(x)->setUnit(context, x, "s"), 0) << "a time is no length";
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_STREQ(x->unit, "mm") << "unchanged";
  ink::Chunk* custom = chunk("pressure");
  EXPECT_EQ(m(custom)->setUnit(context, custom, "s"), 1) << "any unit that parses";
  EXPECT_EQ(m(custom)->setUnit(context, custom, "no such unit"), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);

  ink::Chunk* y = chunk("Y");
  EXPECT_EQ(m(y)->setType(context, y, QE_VALUE_TYPE_FLOAT32), 1);
  EXPECT_EQ(m(y)->setType(context, y, QE_VALUE_TYPE_INT32), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  ink::Chunk* f = chunk("F");
  EXPECT_EQ(m(f)->setType(context, f, QE_VALUE_TYPE_INT32), 1);
  EXPECT_EQ(m(f)->setType(context, f, 0x12345), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);

  const char wrong[12] = {};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_InkChunk, wrong, sizeof wrong), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(ChunkTest, ResetEqualsAndCopies) {
  ink::Chunk* a = chunk("F");
  const ink::ChunkMethods* ops = m(a);
  ops->setUnit(context, a, "N");
  ops->setResolution(context, a, 2);
  ops->setQuantization(context, a, 3);
  ops->setMin(context, a, 4);
  ops->setMax(context, a, 5);
  ops->setAppliedFactor(context, a, 6);
  ASSERT_EQ(ops->reset(context, a, ink::kFieldResolution | ink::kFieldMin), 1);
  float v = -1;
  EXPECT_EQ(ops->getResolution(context, a, &v), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(ops->getMin(context, a, &v), 0);
  ASSERT_EQ(ops->getQuantization(context, a, &v), 1);
  EXPECT_EQ(v, 3);
  ASSERT_EQ(ops->getMax(context, a, &v), 1);
  EXPECT_EQ(a->appliedFactor, 6);
  EXPECT_STREQ(a->unit, "N");

  ink::Chunk* b = chunk("F");
  ink::Chunk* c = chunk("F");
  ops->setUnit(context, b, "N");
  ops->setUnit(context, c, "kg*m/s^2");
  EXPECT_TRUE(ops->equals(context, b, b));
  EXPECT_FALSE(ops->equals(context, b, c)) << "the unit texts are compared, not what they denote";

  ink::Chunk* custom = chunk("pressure");
  ASSERT_EQ(ops->setUnit(context, custom, "N"), 1);
  auto* copy = static_cast<ink::Chunk*>(qeServices(context)->objects->cloneObject(context, custom));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->name, custom->name);
  EXPECT_NE(copy->unit, custom->unit);
  EXPECT_TRUE(ops->equals(context, copy, custom));
  qeServices(context)->types->discardObject(context, custom);
  made.erase(std::find(made.begin(), made.end(), custom));
  EXPECT_STREQ(copy->name, "pressure") << "the copy owns its texts";
  EXPECT_STREQ(copy->unit, "N");
  qeServices(context)->types->discardObject(context, copy);

  // No chunk: the failure value, and nothing reported.
  qeServices(context)->memory->reportError(context, 0, nullptr);
  EXPECT_EQ(ops->setName(context, nullptr, "X"), 0);
  EXPECT_EQ(ops->setUnit(context, nullptr, "mm"), 0);
  EXPECT_EQ(ops->getUnit(context, nullptr), nullptr);
  EXPECT_EQ(ops->getMax(context, nullptr, &v), 0);
  EXPECT_EQ(error(), 0);
}

TEST_F(ChunkTest, RenamingThatCannotAllocateLeavesTheName) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ink::Chunk* c = chunk("first");
  ASSERT_NE(c, nullptr);
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return m(c)->setName(context, c, "second") != 0; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        } else {
          EXPECT_FALSE(ok);
          EXPECT_STREQ(c->name, "first") << failAt;
        }
        m(c)->setName(context, c, "first");
      });
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
}  // namespace inktest
