// The ink's derived-property cache: built-in and client properties, computed once and kept until an edit
// makes them wrong.
#include <cmath>
#include <deque>
#include <string>

#include "ink_store_fixture.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

struct Provider {
  int inits = 0;
  int computes = 0;
  int releases = 0;
  int32_t initResult = 1;
  bool compute = true;
  bool init = true;
};

QeQorviClientCallbackClient callbacks(bool withCompute, bool withInit) {
  QeQorviClientCallbackClient table{};
  if (withInit)
    table.initValue = [](void* user, _qeReference*, void* value) {
      auto* p = static_cast<Provider*>(user);
      ++p->inits;
      *static_cast<int32_t*>(value) = -1;
      return p->initResult;
    };
  table.releaseValue = [](void* user, _qeReference*, void*) { ++static_cast<Provider*>(user)->releases; };
  if (withCompute) {
    table.computeStrokeProperty = [](void* user, _qeReference*, _qeReference*, _qeReference*, void* value) {
      auto* p = static_cast<Provider*>(user);
      *static_cast<int32_t*>(value) = ++p->computes;
      return 1;
    };
    table.computeTagProperty = [](void* user, _qeReference*, _qeReference*, _qeReference*, int64_t id, void* value) {
      auto* p = static_cast<Provider*>(user);
      ++p->computes;
      *static_cast<int32_t*>(value) = static_cast<int32_t>(id) * 100;
      return 1;
    };
  }
  return table;
}
const QeQorviClientCallbackClient kFull = callbacks(true, true);
const QeQorviClientCallbackClient kNoCompute = callbacks(false, true);
const QeQorviClientCallbackClient kNoInit = callbacks(true, false);

class DerivedPropertiesTest : public InkStoreTest {
 protected:
  void SetUp() override {
    InkStoreTest::SetUp();
    manager = api<QeZOreDerivedPropertyManagerApi>(QE_ZOreDerivedPropertyManager);
    strokeSet = api<QeZOreStrokeSetApi>(QE_ZOreStrokeSet);
    ASSERT_TRUE(manager && strokeSet);
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    InkStoreTest::TearDown();
  }
  // Providers live as long as the test's ink (its store releases values at the end).
  Provider& newProvider() { return providers.emplace_back(); }
  _qeReference* provider(Provider& p, const QeQorviClientCallbackClient& table) {
    const QeUserObjectParameters parameters{&p, nullptr};
    _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
    api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_QorviClientCallback, &table);
    owned.push_back(user);
    return user;
  }
  // The ink's item k as a reference.
  _qeReference* item(int k) {
    _qeReference* r = strokeSet->getStrokeAt(engine, ink, k);
    owned.push_back(r);
    return r;
  }
  int32_t valueOf(int32_t id, _qeReference* stroke) {
    const void* v = manager->getStrokeProperty(engine, ink, id, stroke);
    return v ? *static_cast<const int32_t*>(v) : INT32_MIN;
  }
  const ink::DerivedProperties* store() {
    return static_cast<const ink::DerivedProperties*>(inkObject()->derivedProperties);
  }
  const QeZOreDerivedPropertyManagerApi* manager = nullptr;
  const QeZOreStrokeSetApi* strokeSet = nullptr;
  std::deque<Provider> providers;
};

TEST_F(DerivedPropertiesTest, BuiltInPropertiesForStrokesAndTags) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  _qeReference* first = item(0);
  const auto* length = static_cast<const float*>(manager->getStrokeProperty(engine, ink, 0, first));
  ASSERT_NE(length, nullptr) << message();
  EXPECT_FLOAT_EQ(*length, 4 * std::sqrt(5.0f));
  const auto* extent = static_cast<const _qeExtent*>(manager->getStrokeProperty(engine, ink, 1, first));
  ASSERT_NE(extent, nullptr);
  EXPECT_EQ(extent->xMax, 4.0f);
  EXPECT_EQ(extent->yMax, 8.0f);

  // A built-in has no tag function: the tag's value is the aggregate over its strokes.
  const int64_t whole = addTag("whole", segment("[0:0,0:4]"));
  const auto* tagLength = static_cast<const float*>(manager->getTagProperty(engine, ink, 0, whole));
  ASSERT_NE(tagLength, nullptr) << message();
  EXPECT_FLOAT_EQ(*tagLength, *length);
  const int64_t none = addTag("none");
  const auto* empty = static_cast<const _qeExtent*>(manager->getTagProperty(engine, ink, 1, none));
  ASSERT_NE(empty, nullptr) << message();
  EXPECT_EQ(empty->xMin, 3.4028235e38f);
  EXPECT_EQ(empty->yMax, -3.4028235e38f);
  EXPECT_EQ(manager->getTagProperty(engine, ink, 0, 77), nullptr) << "no such tag";
  EXPECT_EQ(manager->getStrokeProperty(engine, ink, 555, first), nullptr) << "no such property";
}

TEST_F(DerivedPropertiesTest, ClientValuesAreComputedOnceAndFollowTheInk) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(10)), 1);
  Provider& p = newProvider();
  ASSERT_EQ(manager->registerProperty(engine, ink, 1000, provider(p, kFull), 4), 1) << message();
  _qeReference* stroke = item(0);
  EXPECT_EQ(valueOf(1000, stroke), 1);
  EXPECT_EQ(valueOf(1000, stroke), 1) << "two reads compute once";
  EXPECT_EQ(p.inits, 1);

  // A transform over the stroke makes the next read compute again, in the same entry.
  const float right[6] = {1, 0, 3, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9$]"), right), 1);
  _qeReference* moved = item(0);
  EXPECT_EQ(valueOf(1000, moved), 2);
  EXPECT_EQ(p.inits, 1);

  // A chop at the stroke's own bounds keeps the value; a cut inside drops it, so init runs again.
  ASSERT_EQ(inks->chop(engine, ink, segment("[0:0,0:9$]")), 1);
  EXPECT_EQ(valueOf(1000, item(0)), 2);
  EXPECT_EQ(p.inits, 1);
  ASSERT_EQ(inks->chop(engine, ink, segment("[0:3,0:5]")), 1);
  EXPECT_EQ(valueOf(1000, moved), 3);
  EXPECT_EQ(p.inits, 2);

  // Erasing inside the stroke drops the value as well.
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:1,0:2]")), 1) << message();
  EXPECT_EQ(valueOf(1000, moved), 4);
  EXPECT_EQ(p.inits, 3);

  // Tag values come from the tag function.
  const int64_t tag = addTag("t", segment("[0:6,0:8]"));
  const void* v = manager->getTagProperty(engine, ink, 1000, tag);
  ASSERT_NE(v, nullptr) << message();
  EXPECT_EQ(*static_cast<const int32_t*>(v), static_cast<int32_t>(tag) * 100);

  // Unregistering releases every value; a second time is refused.
  const int releasesBefore = p.releases;
  ASSERT_EQ(manager->unregisterProperty(engine, ink, 1000), 1);
  EXPECT_GT(p.releases, releasesBefore);
  EXPECT_EQ(manager->unregisterProperty(engine, ink, 1000), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "no derived property is registered at 1000.");
}

TEST_F(DerivedPropertiesTest, MissingAndFailingCallbacks) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(4)), 1);
  _qeReference* stroke = item(0);
  Provider& noCompute = newProvider();
  Provider& noInit = newProvider();
  Provider& failing = newProvider();
  ASSERT_EQ(manager->registerProperty(engine, ink, 1001, provider(noCompute, kNoCompute), 4), 1);
  ASSERT_EQ(manager->registerProperty(engine, ink, 1002, provider(noInit, kNoInit), 4), 1);
  ASSERT_EQ(manager->registerProperty(engine, ink, 1003, provider(failing, kFull), 4), 1);
  EXPECT_EQ(valueOf(1001, stroke), INT32_MIN) << "no compute function: none";
  EXPECT_EQ(valueOf(1001, stroke), INT32_MIN);
  EXPECT_EQ(valueOf(1002, stroke), 1) << "no init function: the read goes on";
  // A failed init leaves nothing behind: the next read runs init again.
  failing.initResult = 0;
  EXPECT_EQ(valueOf(1003, stroke), INT32_MIN);
  EXPECT_EQ(failing.releases, 0) << "nothing to release of a block that was never initialised";
  failing.initResult = 1;
  EXPECT_EQ(valueOf(1003, stroke), 1);
  EXPECT_EQ(failing.inits, 2);
}

TEST_F(DerivedPropertiesTest, TheThirteenthEntryDoublesTheTable) {
  for (int k = 0; k < 13; ++k) ASSERT_EQ(inks->addStroke(engine, ink, newStroke(3)), 1);
  for (int k = 0; k < 12; ++k) ASSERT_NE(manager->getStrokeProperty(engine, ink, 0, item(k)), nullptr);
  EXPECT_EQ(store()->strokes.bucketCount, 16u);
  EXPECT_EQ(store()->strokes.threshold, 12u);
  const void* first = manager->getStrokeProperty(engine, ink, 0, item(0));
  ASSERT_NE(manager->getStrokeProperty(engine, ink, 0, item(12)), nullptr);
  EXPECT_EQ(store()->strokes.bucketCount, 32u);
  EXPECT_EQ(store()->strokes.threshold, 24u);
  EXPECT_EQ(store()->strokes.entryCount, 13u);
  EXPECT_EQ(manager->getStrokeProperty(engine, ink, 0, item(0)), first) << "entries keep their place";
}

TEST_F(DerivedPropertiesTest, ReadsThatRunOutOfMemoryAnswerNoneAndRecover) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  Provider& p = newProvider();
  _qeReference* user = provider(p, kFull);
  _qeReference* stroke = nullptr;
  // A fresh ink each run, so that the read makes its tables and pool pages.
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        release(ink);
        ink = qeCreateObject(engine, QE_Ink);
        ASSERT_EQ(inks->addStroke(engine, ink, newStroke(6)), 1);
        ASSERT_EQ(manager->registerProperty(engine, ink, 1000, user, 4), 1);
        stroke = item(0);
      },
      [&] { return manager->getStrokeProperty(engine, ink, 1000, stroke) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        const void* v = manager->getStrokeProperty(engine, ink, 1000, stroke);
        EXPECT_NE(v, nullptr) << failAt;
        if (!ok && v) {
          EXPECT_EQ(*static_cast<const int32_t*>(v), p.computes) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
}

}  // namespace
}  // namespace inktest
