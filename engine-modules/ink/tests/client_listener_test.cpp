// Client change listeners under allocation failure: a listener that implements a slot hears every change,
// with none for an argument that could not be handed over; slots it does not implement cost nothing.
#include "ink_store_fixture.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

struct Heard {
  int preAddTag = 0;
  int postAddTag = 0;
  int withIntervals = 0;
};

QeZOreChangeListenerClient tagTable() {
  QeZOreChangeListenerClient table{};
  table.onPreAddTag = [](void* user, _qeReference*, _qeReference*, const _qeString*, _qeReference* intervals) {
    auto* heard = static_cast<Heard*>(user);
    ++heard->preAddTag;
    if (intervals) ++heard->withIntervals;
  };
  table.onPostAddTag = [](void* user, _qeReference*, _qeReference*, int32_t success, int64_t, uint8_t, uint8_t) {
    if (success) ++static_cast<Heard*>(user)->postAddTag;
  };
  return table;
}
const QeZOreChangeListenerClient kTagTable = tagTable();

class ClientListenerTest : public InkStoreTest {
 protected:
  void TearDown() override {
    qeAllocSeamDisarm();
    InkStoreTest::TearDown();
  }
};

TEST_F(ClientListenerTest, AListenerHearsEveryTagAddedWhileMemoryRunsOut) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(6)), 1);
  Heard heard;
  const QeUserObjectParameters parameters{&heard, nullptr};
  _qeReference* listener = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(listener);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, listener, QE_ZOreChangeListener, &kTagTable);
  ASSERT_EQ(inks->addListener(engine, ink, listener), 1);
  _qeReference* part = segment("[0:1,0:3]");
  const std::string name = "t";
  const _qeString tag = text(name.c_str());
  int added = 0;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return inks->addTag(engine, ink, nullptr, &tag, part, nullptr) >= 0; },
      [&](bool ok, uint64_t failAt) {
        if (ok) ++added;
        EXPECT_EQ(heard.postAddTag, added) << failAt;
        EXPECT_GE(heard.preAddTag, heard.postAddTag) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_LE(heard.withIntervals, heard.preAddTag);
}

}  // namespace
}  // namespace inktest
