#include <gtest/gtest.h>

#include <barrier>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine_calls.h"
#include "probe_binding.h"
#include "test_engine.h"

namespace {

using probe::Probe;
using probe::ProbeApi;
using velinor::engine::Context;
using velinor::engine::EngineError;
using velinor::engine::InterfaceSlot;

TEST(Binding, ResultKindsOnSuccess) {
  auto context = test_engine::context();
  Probe object(0);
  EXPECT_EQ(object.getValue_().get(), 0);
  EXPECT_FALSE(object.isPositive_().get());
  EXPECT_TRUE(object.setValue_(12).valid);
  EXPECT_EQ(object.getValue_().get(), 12);
  EXPECT_TRUE(object.isPositive_().get());

  const auto child = object.createChild_();
  ASSERT_TRUE(child.valid);
  EXPECT_EQ(child.value.getValue_().get(), 13);
}

// Failure values of each result kind, judged with a failure of the engine standing.
TEST(Binding, ResultKindsJudgeTheirFailureValues) {
  namespace e = velinor::engine;
  auto context = test_engine::context();
  Probe object(1);
  ASSERT_FALSE(object.fail_(QE_IO_FAILURE).valid);
  _qeReference* engine = Context::raw_engine();
  enum class Unit : int32_t { None = 0, Word = 2 };

  const struct {
    const char* kind;
    bool failedOnFailureValue;
    bool validOnOtherValue;
  } cases[] = {
      {"action", !e::Action::judge(engine, "m_", 0).valid, e::Action::judge(engine, "m_", 7).valid},
      {"action result", !e::ActionResult<>::judge(engine, "m_", 0).valid,
       e::ActionResult<>::judge(engine, "m_", 7).value == 7},
      {"truth", !e::Truth::judge(engine, "m_", -1).valid,
       !e::Truth::judge(engine, "m_", 0).value && e::Truth::judge(engine, "m_", 2).value},
      {"count", !e::Count<>::judge(engine, "m_", -1).valid, e::Count<>::judge(engine, "m_", 0).value == 0},
      {"enumeration", !e::Enumeration<Unit>::judge(engine, "m_", 0).valid,
       e::Enumeration<Unit>::judge(engine, "m_", 2).value == Unit::Word},
      {"real", !e::Real::judge(engine, "m_", -1.0f).valid, e::Real::judge(engine, "m_", -0.5f).value == -0.5f},
      {"created", !e::Created<Probe>::judge(engine, "m_", nullptr).valid, true},
      {"neighbour", !e::Neighbour<Probe>::judge(engine, "m_", nullptr).valid, true},
      {"pointer", !e::Pointer<void*>::judge(engine, "m_", nullptr).valid,
       e::Pointer<void*>::judge(engine, "m_", &object).value == &object},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.failedOnFailureValue) << c.kind;
    EXPECT_TRUE(c.validOnOtherValue) << c.kind;
  }
  EXPECT_STREQ(e::Count<>::judge(engine, "m_", -1).engineError.what(), "IO_FAILURE: m_: forced failure");
}

TEST(Binding, FailedMethodNamesCodeMethodAndEngineMessage) {
  auto context = test_engine::context();
  Probe object(probe::kSealed);
  const auto child = object.getFirstChild_();
  EXPECT_FALSE(child.valid);
  EXPECT_TRUE(child.value.isNull());
  EXPECT_EQ(child.engineError.code, QE_INVALID_STATE);
  EXPECT_STREQ(child.engineError.what(), "INVALID_STATE: getFirstChild_: probe is sealed");
  try {
    object.getFirstChild();
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_STREQ(error.what(), "INVALID_STATE: getFirstChild_: probe is sealed");
  }
  const auto failed = object.setValue_(-1);
  EXPECT_STREQ(failed.engineError.what(), "INVALID_ARGUMENT: setValue_: negative value");
  EXPECT_FALSE(object.createChild_().valid);
}

TEST(Binding, NullNeighbourWithoutErrorIsAValidNullHandle) {
  auto context = test_engine::context();
  Probe parent(1);
  // A failure just before must not make the absent neighbour look failed.
  EXPECT_FALSE(parent.fail_(QE_IO_FAILURE).valid);
  const auto none = parent.getFirstChild_();
  EXPECT_TRUE(none.valid);
  EXPECT_TRUE(none.value.isNull());

  Probe child(2);
  ASSERT_TRUE(parent.setFirstChild_(child).valid);
  const auto some = parent.getFirstChild_();
  ASSERT_TRUE(some.valid);
  EXPECT_TRUE(some.value == child);
}

TEST(Binding, StaleReferenceFailsEveryKindWithItsMethodName) {
  auto context = test_engine::context();
  Probe object(1);
  Probe stale = object;
  ASSERT_TRUE(qeReleaseObject(Context::raw_engine(), stale.reference()));
  const auto count = stale.getValue_();
  EXPECT_FALSE(count.valid);
  EXPECT_EQ(count.engineError.code, QE_NO_SUCH_REFERENCE);
  EXPECT_EQ(count.value, 0);
  const auto truth = stale.isPositive_();
  EXPECT_FALSE(truth.valid);
  EXPECT_FALSE(truth.value);
  const auto text = stale.getText_();
  EXPECT_FALSE(text.valid);
  EXPECT_EQ(text.value, "");
  EXPECT_EQ(std::string(text.engineError.what()).rfind("NO_SUCH_REFERENCE: getText_: ", 0), 0u);
}

TEST(Binding, ConstructorFailureNamesTheClass) {
  auto context = test_engine::context();
  try {
    Probe object(-4);
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_STREQ(error.what(), "INVALID_ARGUMENT: Probe: negative value");
  }
}

TEST(Binding, InterfaceTableIsFetchedOnceAndAgainAfterAFailedFetch) {
  InterfaceSlot<ProbeApi> slot{probe::kProbeApi};
  // No engine yet: the fetch fails and nothing is kept.
  const int before = engine_calls::getInterfaceFor(probe::kProbeApi);
  EXPECT_EQ(slot.table(Context::raw_engine()), nullptr);
  EXPECT_EQ(engine_calls::getInterfaceFor(probe::kProbeApi), before + 1);

  auto context = test_engine::context();
  const ProbeApi* table = slot.table(Context::raw_engine());
  EXPECT_NE(table, nullptr);
  EXPECT_EQ(engine_calls::getInterfaceFor(probe::kProbeApi), before + 2);
  EXPECT_EQ(slot.table(Context::raw_engine()), table);
  EXPECT_EQ(engine_calls::getInterfaceFor(probe::kProbeApi), before + 2);
}

TEST(Binding, MethodsReuseTheFamilySlot) {
  auto context = test_engine::context();
  Probe object(1);
  object.getValue_();
  const int before = engine_calls::getInterfaceFor(probe::kProbeApi);
  object.getValue_();
  object.isPositive_();
  EXPECT_EQ(engine_calls::getInterfaceFor(probe::kProbeApi), before);
}

TEST(Binding, MissingInterfaceFailsWithTheEngineError) {
  auto context = test_engine::context();
  InterfaceSlot<ProbeApi> slot{probe::kUnregisteredApi};
  Probe object(1);
  const int before = engine_calls::getInterfaceFor(probe::kUnregisteredApi);
  for (int i = 0; i < 2; ++i) {
    const auto result = velinor::engine::call<velinor::engine::Count<>>(slot, "getValue_", &ProbeApi::getValue,
                                                                        object.reference());
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.engineError.code, QE_NO_SUCH_INTERFACE);
    EXPECT_EQ(std::string(result.engineError.what()).rfind("NO_SUCH_INTERFACE: getValue_: ", 0), 0u);
  }
  EXPECT_EQ(engine_calls::getInterfaceFor(probe::kUnregisteredApi), before + 2);
}

TEST(Binding, TextProtocolCallsOnceUpTo32BytesAndTwiceBeyond) {
  auto context = test_engine::context();
  Probe object(1);
  const struct {
    std::string text;
    int calls;
  } cases[] = {
      {"", 1},
      {"short", 1},
      {std::string(32, 'a'), 1},
      {std::string(33, 'b'), 2},
      {std::string(100, 'c') + std::string(1, '\0') + "tail", 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(object.setText_(c.text).valid);
    const int before = probe::calls().getText.load();
    const auto text = object.getText_();
    ASSERT_TRUE(text.valid);
    EXPECT_EQ(text.value, c.text);
    EXPECT_EQ(probe::calls().getText.load() - before, c.calls) << c.text.size() << " bytes";
  }
}

TEST(Binding, CallbackStubsPassUserDataAndStopExceptions) {
  auto context = test_engine::context();
  Probe object(21);
  int seen = 0;
  auto record = +[](int32_t value, void* user) -> int32_t {
    *static_cast<int*>(user) = value;
    return 2 * value;
  };
  EXPECT_EQ(object.visit_(record, &seen).get(), 42);
  EXPECT_EQ(seen, 21);

  auto thrower = +[](int32_t, void*) -> int32_t { throw std::runtime_error("caller failed"); };
  const auto failed = object.visit_(thrower, nullptr);
  EXPECT_FALSE(failed.valid);  // the stub answered 0

  // A null function passes a null stub.
  EXPECT_EQ(object.visit_(nullptr, &seen).get(), 1);
}

TEST(Binding, EachThreadReadsItsOwnLastError) {
  auto context = test_engine::context();
  Probe object(1);
  std::barrier bothFailed(2);
  int32_t seen[2] = {0, 0};
  const int32_t codes[2] = {QE_IO_FAILURE, QE_LIMIT_EXCEEDED};
  auto run = [&](int index) {
    const auto result = object.fail_(codes[index]);
    bothFailed.arrive_and_wait();
    seen[index] = velinor::engine::get_error();
    EXPECT_EQ(result.engineError.code, codes[index]);
  };
  std::thread first(run, 0);
  std::thread second(run, 1);
  first.join();
  second.join();
  EXPECT_EQ(seen[0], QE_IO_FAILURE);
  EXPECT_EQ(seen[1], QE_LIMIT_EXCEEDED);
}

}  // namespace
