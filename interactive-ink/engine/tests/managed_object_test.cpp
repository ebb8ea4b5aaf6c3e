#include <gtest/gtest.h>

#include <stdexcept>

#include "engine_calls.h"
#include "probe_binding.h"
#include "test_engine.h"

namespace {

using probe::Probe;
using velinor::engine::Context;
using velinor::engine::EngineError;
using velinor::engine::Expected;

int32_t userReferences(const Probe& object) {
  int32_t count = -1;
  qeGetProperty(Context::raw_engine(), object.reference(), QE_PROPERTY_USER_REFERENCE_COUNT, &count, sizeof count);
  return count;
}

TEST(ManagedObject, NullHandlesMakeNoEngineCall) {
  auto context = test_engine::context();
  const int before = engine_calls::counts().total.load();
  {
    Probe null;
    Probe copy = null;
    Probe assigned;
    assigned = null;
    EXPECT_TRUE(copy == null);
    EXPECT_TRUE(velinor::engine::acquire<Probe>(nullptr).isNull());
  }
  EXPECT_EQ(engine_calls::counts().total.load(), before);

  Probe object(3);
  const int withObject = engine_calls::counts().total.load();
  EXPECT_FALSE(object == Probe());
  EXPECT_FALSE(Probe() == object);
  EXPECT_EQ(engine_calls::counts().total.load(), withObject);
}

TEST(ManagedObject, CopiesCountReferencesAndCompareEqual) {
  auto context = test_engine::context();
  Probe object(3);
  EXPECT_EQ(userReferences(object), 1);
  {
    Probe copy = object;
    EXPECT_NE(copy.reference(), nullptr);
    EXPECT_EQ(userReferences(object), 2);
    EXPECT_TRUE(copy == object);
    EXPECT_FALSE(copy == Probe(3));
  }
  EXPECT_EQ(userReferences(object), 1);
  EXPECT_EQ(object.type(), probe::kProbeType);
}

TEST(ManagedObject, AssignmentReleasesTheOldAndSelfAssignmentKeepsTheCount) {
  auto context = test_engine::context();
  const int destroyedBefore = probe::calls().destroyed.load();
  Probe first(1);
  Probe target(2);
  target = first;
  EXPECT_EQ(probe::calls().destroyed.load(), destroyedBefore + 1);  // the probe of value 2 had no other holder
  EXPECT_EQ(userReferences(first), 2);
  Probe& alias = target;
  target = alias;
  EXPECT_EQ(userReferences(first), 2);
  EXPECT_TRUE(target == first);
}

TEST(ManagedObject, StaleReferencesThrowOnUseButNotOnDestruction) {
  auto context = test_engine::context();
  Probe object(1);
  _qeReference* stale = object.reference();
  Probe copy = object;
  ASSERT_TRUE(qeReleaseObject(Context::raw_engine(), stale));
  // `object` still carries the released reference.
  EXPECT_THROW(object.type(), EngineError);
  EXPECT_THROW(Probe{object}, EngineError);
  try {
    Probe target(5);
    target = object;
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_NO_SUCH_REFERENCE);
  }
  // Its destructor releases the stale reference again and drops the failure.
}

TEST(ManagedObject, AcquireTakesItsOwnReference) {
  auto context = test_engine::context();
  Probe object(4);
  {
    Probe other = velinor::engine::acquire<Probe>(object.reference());
    EXPECT_NE(other.reference(), object.reference());
    EXPECT_EQ(userReferences(object), 2);
  }
  EXPECT_EQ(userReferences(object), 1);
}

TEST(Expected, ValidResultsRefuseErrorAndRethrow) {
  const auto valid = velinor::engine::success<int>(5);
  EXPECT_EQ(valid.get(), 5);
  EXPECT_EQ(valid.engineError.code, 0);
  EXPECT_STREQ(valid.engineError.what(), "");
  for (auto action : {+[](const Expected<int>& e) { e.error(); }, +[](const Expected<int>& e) { e.rethrow(); }}) {
    try {
      action(valid);
      FAIL() << "no throw";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Expected<> is valid");
    }
  }
  const auto none = velinor::engine::success<void>();
  EXPECT_NO_THROW(none.get());
  EXPECT_THROW(none.error(), std::runtime_error);
  EXPECT_THROW(none.rethrow(), std::runtime_error);
}

TEST(Expected, FailedResultsHoldADefaultValueAndThrowACopy) {
  const auto failed = Expected<std::string>::fromErrorCode(EngineError(QE_IO_FAILURE, "read_"));
  EXPECT_FALSE(failed.valid);
  EXPECT_EQ(failed.value, "");
  EXPECT_EQ(failed.error().code, QE_IO_FAILURE);
  try {
    failed.get();
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_STREQ(error.what(), "IO_FAILURE: read_");
  }
  EXPECT_THROW(failed.rethrow(), EngineError);
  const auto failedVoid = Expected<void>::fromErrorCode(EngineError(QE_IO_FAILURE));
  EXPECT_THROW(failedVoid.get(), EngineError);
  EXPECT_TRUE(Expected<Probe>::fromErrorCode(EngineError(QE_IO_FAILURE)).value.isNull());
}

}  // namespace
