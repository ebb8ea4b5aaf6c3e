#include "engine_fixture.h"

using namespace testmodule;

namespace {

int gDestroyCalls = 0;
void* gParamSeenInDestroy = nullptr;

void countingDestroy(_qeReference* engine, _qeReference* userObject) {
  ++gDestroyCalls;
  // The user object can still be read while it is being destroyed.
  auto* priv = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  gParamSeenInDestroy = priv->getUserParam(engine, userObject);
}

class UserObjects : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gDestroyCalls = 0;
    gParamSeenInDestroy = nullptr;
    priv = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    host = static_cast<const QeIUserObjectHost*>(qeGetInterface(engine, QE_IUserObjectHost));
    ASSERT_TRUE(priv && host);
  }
  _qeReference* newUserObject(void* param, QeUserObjectDestroyFn destroy) {
    const QeUserObjectParameters block{param, destroy};
    return qeCreateObjectEx(engine, QE_UserObject, &block, sizeof block);
  }
  const QeIUserObjectPriv* priv = nullptr;
  const QeIUserObjectHost* host = nullptr;
};

TEST_F(UserObjects, BoundToAHostItsDestroyCallbackRunsOnceWithTheHost) {
  int record = 0;
  _qeReference* owner = qeCreateObject(engine, kHost);
  _qeReference* user = newUserObject(&record, countingDestroy);
  ASSERT_TRUE(owner && user) << message();

  ASSERT_EQ(host->bind(engine, owner, user), 1) << message();
  EXPECT_TRUE(qeReleaseObject(engine, user));  // the host holds it now
  EXPECT_EQ(gDestroyCalls, 0);

  _qeReference* bound = host->getBoundObject(engine, owner);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(priv->getUserParam(engine, bound), &record);
  _qeReference* boundHost = priv->getHost(engine, bound);
  EXPECT_EQ(qeIsSame(engine, boundHost, owner), 1);
  qeReleaseObject(engine, boundHost);
  qeReleaseObject(engine, bound);

  EXPECT_TRUE(qeReleaseObject(engine, owner));
  EXPECT_EQ(gDestroyCalls, 1);
  EXPECT_EQ(gParamSeenInDestroy, &record);
}

TEST_F(UserObjects, NullParametersAndNeighboursAreValidWithoutError) {
  _qeReference* user = newUserObject(nullptr, nullptr);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(priv->getUserParam(engine, user), nullptr);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(priv->getHost(engine, user), nullptr);
  EXPECT_EQ(error(), 0);

  static const void* const table[3] = {nullptr, nullptr, nullptr};
  EXPECT_EQ(priv->registerInterface(engine, user, QE_ZOreUpdateListener, table), 1);
  int value = 3;
  EXPECT_EQ(priv->setUserParam(engine, user, &value), 1);
  EXPECT_EQ(priv->getUserParam(engine, user), &value);

  _qeReference* owner = qeCreateObject(engine, kHost);
  EXPECT_EQ(host->getBoundObject(engine, owner), nullptr);
  EXPECT_EQ(error(), 0);
  qeReleaseObject(engine, owner);
  EXPECT_TRUE(qeReleaseObject(engine, user));
}

TEST_F(UserObjects, WrongTargetsAreRefused) {
  _qeReference* thing = qeCreateObject(engine, kThing);
  _qeReference* user = newUserObject(nullptr, nullptr);
  EXPECT_EQ(priv->getUserParam(engine, thing), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(host->bind(engine, thing, user), 0);
  EXPECT_EQ(error(), QE_NO_SUCH_INTERFACE);

  const int64_t wrong[4] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_UserObject, wrong, sizeof wrong), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  EXPECT_EQ(qeCreateObject(engine, QE_UserObject), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);

  qeReleaseObject(engine, thing);
  qeReleaseObject(engine, user);
}

int32_t gChangedValue = 0;
void* gChangedParam = nullptr;
int32_t onChanged(_qeReference* engine, _qeReference* userObject, int32_t value) {
  auto* priv = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  gChangedParam = priv->getUserParam(engine, userObject);
  gChangedValue = value;
  return 1;
}

TEST_F(UserObjects, AModuleReachesARegisteredClientTableThroughItsInvoker) {
  int record = 0;
  _qeReference* listener = newUserObject(&record, nullptr);
  _qeReference* silent = newUserObject(nullptr, nullptr);
  static const ListenerTable table = {onChanged};
  ASSERT_EQ(priv->registerInterface(engine, listener, kListenerInterface, &table), 1);

  QeModuleContext* context = contextOf(engine);
  const QeServiceDirectory* services = qeServices(context);
  void* object = services->references->resolveReference(context, listener);
  auto* invoker =
      static_cast<const ListenerInvoker*>(services->objects->queryInterface(context, object, kListenerInterface));
  ASSERT_NE(invoker, nullptr);
  EXPECT_EQ(invoker->changed(context, object, 5), 1);
  EXPECT_EQ(gChangedValue, 5);
  EXPECT_EQ(gChangedParam, &record);

  void* other = services->references->resolveReference(context, silent);
  EXPECT_EQ(services->objects->queryInterface(context, other, kListenerInterface), nullptr)
      << "no table registered: nothing to invoke";
  EXPECT_EQ(error(), QE_NO_SUCH_INTERFACE);
  qeReleaseObject(engine, listener);
  qeReleaseObject(engine, silent);
}

TEST_F(UserObjects, DestroyCallbackRunsOnceWhenTheLastReferenceGoes) {
  _qeReference* user = newUserObject(nullptr, countingDestroy);
  _qeReference* second = qeAcquireObject(engine, user);
  qeReleaseObject(engine, user);
  EXPECT_EQ(gDestroyCalls, 0);
  qeReleaseObject(engine, second);
  EXPECT_EQ(gDestroyCalls, 1);
  EXPECT_FALSE(qeReleaseObject(engine, second));
  EXPECT_EQ(gDestroyCalls, 1);
}

}  // namespace
