// The allocation seam: counting, failing the chosen allocation, and engine creation walked through it.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"

namespace {

class AllocSeamTest : public EngineTest {
 protected:
  void SetUp() override {
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
    EngineTest::SetUp();
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    if (engine) EngineTest::TearDown();
  }
  QeModuleContext* context() const { return testmodule::contextOf(engine); }
};

TEST_F(AllocSeamTest, ContextEntriesCountAndFailTheChosenOne) {
  const QeMemoryServices* memory = qeServices(context())->memory;
  qeAllocSeamArm(2);
  void* first = memory->allocate(context(), 16, 1);
  void* second = memory->allocateArray(context(), 4, 4);
  void* third = memory->allocate(context(), 16, 0);
  qeAllocSeamDisarm();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(error(), QE_OUT_OF_MEMORY);
  EXPECT_EQ(qeAllocSeamCount(), 3u);
  EXPECT_TRUE(qeAllocSeamFired());
  // Disarmed, nothing is counted.
  void* fourth = memory->allocate(context(), 8, 0);
  EXPECT_EQ(qeAllocSeamCount(), 3u);
  for (void* block : {first, third, fourth}) memory->freeMemory(context(), block);
}

TEST_F(AllocSeamTest, FailedGrowthKeepsTheBlock) {
  const QeMemoryServices* memory = qeServices(context())->memory;
  auto* block = static_cast<unsigned char*>(memory->allocateArray(context(), 1, 4));
  ASSERT_NE(block, nullptr);
  block[3] = 7;
  qeAllocSeamArm(1);
  void* grown = memory->reallocateArray(context(), block, 1, 4096);
  qeAllocSeamDisarm();
  EXPECT_EQ(grown, nullptr);
  EXPECT_EQ(block[3], 7);
  memory->freeMemory(context(), block);
}

TEST_F(AllocSeamTest, EveryAllocationOfEngineCreationFailsCleanly) {
  const QeModuleDescriptor* modules[] = {&testmodule::descriptor};
  QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
  _qeReference* created = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [] {}, [&] { return (created = qeCreateEngine(QE_API_VERSION, &parameters)) != nullptr; },
      [&](bool succeeded, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(succeeded);
        } else {
          EXPECT_FALSE(succeeded) << "allocation " << failAt;
          EXPECT_EQ(qeGetError(nullptr), QE_OUT_OF_MEMORY) << "allocation " << failAt;
        }
        if (created) qeDestroyEngine(created);
        created = nullptr;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
