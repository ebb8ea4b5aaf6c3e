#include <gtest/gtest.h>

#include <stdexcept>

#include "probe_binding.h"
#include "test_engine.h"
#include "velinor/engine/user_object.h"

namespace {

using probe::Probe;
using velinor::engine::Context;
using velinor::engine::EngineError;
using velinor::engine::IUserObjectHost;
using velinor::engine::IUserObjectPriv;
using velinor::engine::UserObject;

// A kit record reached through a user object, with a registered listener function.
struct Record {
  int lastValue = 0;
  bool throws = false;
};

int32_t onValue(_qeReference* engine, _qeReference* userObject, int32_t value) {
  return velinor::engine::registered_call<Record>(engine, userObject, 0, [&](Record& record) -> int32_t {
    if (record.throws) throw std::runtime_error("listener failed");
    record.lastValue = value;
    return 1;
  });
}

const probe::ProbeListener kListener = {onValue};

int gDestroyCalls = 0;
void* gDestroyedParam = nullptr;
void countDestroy(_qeReference* engine, _qeReference* userObject) {
  ++gDestroyCalls;
  gDestroyedParam = velinor::engine::registered_user_param(engine, userObject);
}

TEST(UserObject, CarriesItsUserParameter) {
  auto context = test_engine::context();
  Record record;
  UserObject object(&record, nullptr);
  EXPECT_EQ(object.getUserParam(), &record);
  const auto set = object.setUserParam_(nullptr);
  ASSERT_TRUE(set.valid);
  EXPECT_NE(set.value, 0);
  const auto param = object.getUserParam_();
  EXPECT_TRUE(param.valid);
  EXPECT_EQ(param.value, nullptr);
  EXPECT_EQ(object.getUserParam(), nullptr);
}

TEST(UserObject, FailuresNameTheMethodOrClass) {
  auto context = test_engine::context();
  UserObject object(nullptr, nullptr);
  const auto registered = object.registerInterface_(probe::kProbeListener, nullptr);
  EXPECT_FALSE(registered.valid);
  EXPECT_EQ(std::string(registered.engineError.what()).rfind("INVALID_ARGUMENT: registerInterface_: ", 0), 0u);
  EXPECT_THROW(object.registerInterface(probe::kProbeListener, nullptr), EngineError);

  context->setUserObjectCountLimit(context->userObjectCount());
  try {
    UserObject refused(nullptr, nullptr);
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_EQ(std::string(error.what()).find(": UserObject: "), std::string(strVelinorError(error.code)).size());
  }
}

TEST(UserObject, RegisteredFunctionsFindTheirRecordAndStopAtAClearedOne) {
  auto context = test_engine::context();
  Probe source(1);
  Record record;
  UserObject listener(&record, nullptr);
  listener.registerInterface(probe::kProbeListener, &kListener);

  EXPECT_EQ(source.notify_(listener, 5).get(), 1);
  EXPECT_EQ(record.lastValue, 5);

  record.throws = true;
  EXPECT_FALSE(source.notify_(listener, 6).valid);
  EXPECT_EQ(record.lastValue, 5);
  record.throws = false;

  ASSERT_TRUE(listener.setUserParam_(nullptr).valid);
  const auto cleared = source.notify_(listener, 7);
  EXPECT_FALSE(cleared.valid);
  EXPECT_EQ(cleared.engineError.code, QE_INVALID_STATE);
  EXPECT_EQ(record.lastValue, 5);
}

TEST(UserObject, DestroyCallbackRunsOnceWhenTheLastReferenceGoes) {
  auto context = test_engine::context();
  gDestroyCalls = 0;
  Record record;
  {
    UserObject object(&record, countDestroy);
    UserObject copy = object;
  }
  EXPECT_EQ(gDestroyCalls, 1);
  EXPECT_EQ(gDestroyedParam, &record);
}

TEST(UserObjectHost, BoundObjectLivesWithItsHost) {
  auto context = test_engine::context();
  gDestroyCalls = 0;
  Record record;
  {
    Probe host(1);
    IUserObjectHost view(host);
    const auto none = view.getBoundObject_();
    EXPECT_TRUE(none.valid);
    EXPECT_TRUE(none.value.isNull());
    {
      UserObject data(&record, countDestroy);
      ASSERT_TRUE(view.bind_(data).valid);
    }  // the kit lets its own handle go; the host keeps the user object
    EXPECT_EQ(gDestroyCalls, 0);
    const auto bound = view.getBoundObject_();
    ASSERT_TRUE(bound.valid);
    EXPECT_EQ(bound.value.getUserParam(), &record);
    const auto boundHost = IUserObjectPriv(bound.value).getHost_();
    ASSERT_TRUE(boundHost.valid);
    EXPECT_TRUE(boundHost.value == host);
  }
  EXPECT_EQ(gDestroyCalls, 1);
}

TEST(UserObjectHost, UnboundUserObjectHasANullHost) {
  auto context = test_engine::context();
  UserObject object(nullptr, nullptr);
  const auto host = IUserObjectPriv(object).getHost_();
  EXPECT_TRUE(host.valid);
  EXPECT_TRUE(host.value.isNull());
}

}  // namespace
