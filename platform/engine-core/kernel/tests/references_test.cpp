#include <cstdint>

#include "engine_fixture.h"

using namespace testmodule;

namespace {

TEST_F(EngineTest, EachAcquisitionIsAReferenceOfItsOwn) {
  _qeReference* first = qeCreateObject(engine, kThing);
  _qeReference* second = qeAcquireObject(engine, first);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);

  EXPECT_TRUE(qeReleaseObject(engine, first));
  EXPECT_TRUE(destroyLog().empty()) << "still referenced";
  EXPECT_FALSE(qeReleaseObject(engine, first)) << "a double release answers false";
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_REFERENCE);
  EXPECT_EQ(qeGetType(engine, first), -1) << "a stale reference is refused";
  EXPECT_EQ(qeGetType(engine, second), kThing);

  EXPECT_TRUE(qeReleaseObject(engine, second));
  EXPECT_EQ(destroyLog(), std::vector<int32_t>{kThing});
}

TEST_F(EngineTest, ForgedAndForeignReferencesAreRefused) {
  _qeReference* thing = qeCreateObject(engine, kThing);
  const auto value = reinterpret_cast<uintptr_t>(thing);
  const uintptr_t generationBit = uintptr_t{1} << (sizeof(uintptr_t) == 8 ? 32 : 20);
  for (uintptr_t forged : {uintptr_t{0}, uintptr_t{1}, value + 1, value ^ generationBit,
                           reinterpret_cast<uintptr_t>(&value)}) {
    EXPECT_EQ(qeGetType(engine, reinterpret_cast<_qeReference*>(forged)), -1);
    EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_REFERENCE);
  }

  QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
  _qeReference* other = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(qeReleaseObject(other, thing)) << "a reference belongs to its engine";
  EXPECT_EQ(qeGetError(other), QE_NO_SUCH_REFERENCE);
  qeDestroyEngine(other);

  EXPECT_EQ(qeCreateObject(other, kThing), nullptr) << "a destroyed engine is refused";
  EXPECT_EQ(qeGetError(other), QE_NO_SUCH_ENGINE);
  EXPECT_TRUE(qeReleaseObject(engine, thing));
}

TEST_F(EngineTest, ReusedSlotsDoNotRevivePreviousReferences) {
  _qeReference* old = qeCreateObject(engine, kThing);
  qeReleaseObject(engine, old);
  _qeReference* fresh = qeCreateObject(engine, kHost);
  EXPECT_EQ(qeGetType(engine, old), -1);
  EXPECT_EQ(qeGetType(engine, fresh), kHost);
  qeReleaseObject(engine, fresh);
}

}  // namespace
