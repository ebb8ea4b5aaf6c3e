#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine_calls.h"
#include "probe_module.h"
#include "test_engine.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace {

using velinor::engine::Context;
using velinor::engine::EngineError;
using velinor::engine::EngineHolder;

TEST(Context, InstanceSetsUpOnceAndLaterCallsShareIt) {
  _qeReference* first = test_engine::create();
  _qeReference* second = test_engine::create();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  {
    auto context = Context::instance(first, true);
    EXPECT_EQ(Context::raw_engine(), first);
    auto again = Context::instance(second, false);
    EXPECT_EQ(again, context);
    EXPECT_EQ(Context::raw_engine(), first);
  }
  EXPECT_EQ(Context::raw_engine(), nullptr);
  qeDestroyEngine(second);
}

TEST(Context, NullEngineFailsAndLeavesNoContext) {
  try {
    Context::instance(nullptr, true);
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_NO_SUCH_ENGINE);
    EXPECT_STREQ(error.what(), "NO_SUCH_ENGINE");
  }
  EXPECT_EQ(Context::raw_engine(), nullptr);
  // The next call sets up a context for its own engine.
  auto context = test_engine::context();
  EXPECT_NE(Context::raw_engine(), nullptr);
}

TEST(Context, EngineIsDestroyedOnceWhenTheLastHolderGoes) {
  for (bool owns : {true, false}) {
    _qeReference* engine = test_engine::create();
    const int before = engine_calls::counts().destroyEngine.load();
    auto context = Context::instance(engine, owns);
    auto second = context;
    context.reset();
    EXPECT_EQ(engine_calls::counts().destroyEngine.load(), before);
    second.reset();
    EXPECT_EQ(engine_calls::counts().destroyEngine.load(), before + 1) << "owns " << owns;
    EXPECT_EQ(Context::raw_engine(), nullptr);
  }
}

TEST(Context, SecondConfigureIsRefused) {
  auto context = test_engine::context();
  try {
    context->configure(Context::raw_engine(), true);
    FAIL() << "no throw";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Context already set up");
  }
}

TEST(Context, ReleaseDestroysTheEngineWhileTheContextLives) {
  auto context = test_engine::context();
  const int before = engine_calls::counts().destroyEngine.load();
  context->release();
  EXPECT_EQ(Context::raw_engine(), nullptr);
  EXPECT_EQ(engine_calls::counts().destroyEngine.load(), before + 1);
  context->release();
  context.reset();
  EXPECT_EQ(engine_calls::counts().destroyEngine.load(), before + 1);
}

TEST(Context, SetsUtf8AsTheDefaultCharset) {
  auto context = test_engine::context();
  _qeReference* charset = nullptr;
  ASSERT_TRUE(qeGetTypeProperty(Context::raw_engine(), QE_Engine, QE_ENGINE_PROPERTY_DEFAULT_CHARSET, &charset,
                                sizeof charset));
  ASSERT_NE(charset, nullptr);
  EXPECT_EQ(qeGetType(Context::raw_engine(), charset), QE_Charset);
  qeReleaseObject(Context::raw_engine(), charset);
}

TEST(Context, UserObjectCountAndLimit) {
  auto context = test_engine::context();
  EXPECT_EQ(context->userObjectLimit(), 0u);
  context->setUserObjectCountLimit(7);
  EXPECT_EQ(context->userObjectLimit(), 7u);
  const uint32_t count = context->userObjectCount();
  _qeReference* object = qeCreateObject(Context::raw_engine(), probe::kProbeType);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(context->userObjectCount(), count + 1);
  qeReleaseObject(Context::raw_engine(), object);
  EXPECT_EQ(context->userObjectCount(), count);
}

TEST(Context, FailedCharsetFailsInstanceAndDestroysTheEngine) {
  _qeReference* engine = test_engine::create();
  // The default charset counts as an object created by users: a full engine refuses it.
  const uint32_t limit = 1;
  ASSERT_TRUE(qeSetTypeProperty(engine, QE_UserObjectBase, QE_USER_OBJECT_PROPERTY_LIMIT, &limit, sizeof limit));
  ASSERT_NE(qeCreateObject(engine, probe::kProbeType), nullptr);
  const int before = engine_calls::counts().destroyEngine.load();
  try {
    Context::instance(engine, false);
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_LIMIT_EXCEEDED);
    EXPECT_EQ(std::string(error.what()).rfind("LIMIT_EXCEEDED: Charset: ", 0), 0u);
  }
  EXPECT_EQ(Context::raw_engine(), nullptr);
  EXPECT_EQ(engine_calls::counts().destroyEngine.load(), before + 1);
}

TEST(Context, CountsWithoutAnEngineAreZero) {
  auto context = test_engine::context();
  context->release();
  const int before = engine_calls::counts().total.load();
  context->setUserObjectCountLimit(3);
  EXPECT_EQ(context->userObjectLimit(), 0u);
  EXPECT_EQ(context->userHandwritingContextCount(), 0u);
  EXPECT_EQ(engine_calls::counts().total.load(), before);
}

TEST(EngineHolder, NamesTheLastErrorAndDestroysOnlyWhenItOwns) {
  _qeReference* engine = test_engine::create();
  const int before = engine_calls::counts().destroyEngine.load();
  {
    EngineHolder holder(engine, false);
    EXPECT_EQ(holder.error(), "");
    EXPECT_EQ(qeCreateObject(engine, 6999), nullptr);
    EXPECT_EQ(holder.error(), "NO_SUCH_TYPE");
    EXPECT_EQ(EngineHolder::error(engine), "NO_SUCH_TYPE");
  }
  EXPECT_EQ(engine_calls::counts().destroyEngine.load(), before);
  {
    EngineHolder holder(engine, true);
    holder.destroy();
    holder.destroy();
  }
  EXPECT_EQ(engine_calls::counts().destroyEngine.load(), before + 1);
}

}  // namespace
