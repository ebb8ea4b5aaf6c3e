// The ink's update notifier: one update per operation, change group or history transaction, with the
// area the changed strokes cover and the merged tag changes.
#include <deque>
#include <string>
#include <vector>

#include "ink_object.h"
#include "ink_store_fixture.h"
#include "qe/alloc_walk.h"
#include "qe/history.h"

namespace inktest {
namespace {

struct Update {
  _qeExtent extent;
  std::vector<QeInkUpdateTagInfo> tags;
};

struct Client {
  std::vector<Update> updates;
  int attached = 0;
  int detached = 0;
  _qeReference* object = nullptr;
};

QeZOreUpdateListenerClient updateTable() {
  QeZOreUpdateListenerClient table{};
  table.slot0 = [](void* user, _qeReference*, _qeReference*) { ++static_cast<Client*>(user)->attached; };
  table.slot1 = [](void* user, _qeReference*, _qeReference*) { ++static_cast<Client*>(user)->detached; };
  table.onInkUpdate = [](void* user, _qeReference*, _qeReference*, const _qeExtent* extent,
                         const QeInkUpdateTagInfo* tags, int32_t count) {
    static_cast<Client*>(user)->updates.push_back({*extent, std::vector<QeInkUpdateTagInfo>(tags, tags + count)});
  };
  return table;
}
const QeZOreUpdateListenerClient kUpdateTable = updateTable();

// Tag records as "{id, change, flags}" texts, to compare and print.
std::string describe(const std::vector<QeInkUpdateTagInfo>& tags) {
  std::string out;
  for (const QeInkUpdateTagInfo& t : tags)
    out += "{" + std::to_string(t.tagId) + "," + std::to_string(t.change) + "," + std::to_string(t.flags) + "}";
  return out;
}

class UpdateNotifierTest : public InkStoreTest {
 protected:
  void TearDown() override {
    qeAllocSeamDisarm();
    for (Client& c : clients) release(c.object);
    InkStoreTest::TearDown();
  }
  // A client that lives as long as the test.
  Client& attach() {
    Client& c = clients.emplace_back();
    const QeUserObjectParameters parameters{&c, nullptr};
    c.object = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
    api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, c.object, QE_ZOreUpdateListener, &kUpdateTable);
    EXPECT_EQ(inks->addListener(engine, ink, c.object), 1) << message();
    return c;
  }
  const ink::InkMethods* methods() { return ink::inkMethods(inkObject()); }
  void beginGroup() { methods()->notifyReset(context, inkObject()); }
  void endGroup(int32_t success) { methods()->notifyValue(context, inkObject(), success); }
  ink::UpdateNotifier* notifier() {
    const ink::Ink* target = inkObject();
    for (uint32_t k = 0; k < target->listenerCount; ++k)
      if (qeServices(context)->objects->getType(context, target->listeners[k].listener) == QE_InkIndexQuery)
        return static_cast<ink::UpdateNotifier*>(target->listeners[k].listener);
    return nullptr;
  }
  // A stroke of `samples` points at (x0 + i, 2 i).
  _qeReference* strokeAt(int samples, float x0) {
    _qeReference* builder = makeBuilder(format);
    for (int i = 0; i < samples; ++i)
      builders->addSampleXY(engine, builder, x0 + static_cast<float>(i), static_cast<float>(2 * i));
    _qeReference* stroke = builders->createStroke(engine, builder);
    release(builder);
    owned.push_back(stroke);
    return stroke;
  }
  std::deque<Client> clients;
};

void expectExtent(const _qeExtent& e, float x0, float y0, float x1, float y1) {
  EXPECT_FLOAT_EQ(e.xMin, x0);
  EXPECT_FLOAT_EQ(e.yMin, y0);
  EXPECT_FLOAT_EQ(e.xMax, x1);
  EXPECT_FLOAT_EQ(e.yMax, y1);
}

TEST_F(UpdateNotifierTest, OneUpdatePerOperation) {
  Client& c = attach();
  EXPECT_EQ(c.attached, 1);
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(5, 10)), 1);
  ASSERT_EQ(c.updates.size(), 1u) << "the add-stroke bracket around its inner addition is one update";
  expectExtent(c.updates[0].extent, 10, 0, 14, 8);
  EXPECT_TRUE(c.updates[0].tags.empty());

  const int64_t tag = addTag("t", segment("[0:1,0:3]"));
  ASSERT_EQ(c.updates.size(), 2u);
  EXPECT_EQ(describe(c.updates[1].tags), describe({{tag, 0, 0}}));

  // A transform covers the strokes before and after the move.
  const float right[6] = {1, 0, 100, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:4]"), right), 1) << message();
  ASSERT_EQ(c.updates.size(), 3u);
  expectExtent(c.updates.back().extent, 10, 0, 114, 8);

  const size_t before = c.updates.size();
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:0,0:1]")), 1) << message();
  EXPECT_EQ(c.updates.size(), before + 1);
  EXPECT_EQ(notifier()->batchKind, -1);
}

TEST_F(UpdateNotifierTest, AGroupIsOneUpdateWithMergedTags) {
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(4, 0)), 1);
  const int64_t modified = addTag("modified", segment("[0:0,0:2]"));
  const int64_t deleted = addTag("deleted", segment("[0:0,0:2]"));
  const int64_t readded = addTag("readded", segment("[0:0,0:2]"));
  Client& c = attach();

  beginGroup();
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(3, 50)), 1);
  const int64_t transient = addTag("transient", segment("[0:0,0:1]"));
  ASSERT_EQ(inks->deleteTag(engine, ink, transient), 1);
  ASSERT_EQ(inks->updateTag(engine, ink, modified, segment("[0:0,0:1]"), nullptr), 1) << message();
  ASSERT_EQ(inks->updateTag(engine, ink, modified, segment("[0:0,0:3]"), nullptr), 1);
  ASSERT_EQ(inks->updateTag(engine, ink, deleted, segment("[0:0,0:1]"), nullptr), 1);
  ASSERT_EQ(inks->deleteTag(engine, ink, deleted), 1);
  // Deleted and added again under its id: its content changed.
  ASSERT_EQ(inks->deleteTag(engine, ink, readded), 1);
  uint8_t first = 0, kept = 0;
  ASSERT_EQ(methods()->addTag(context, inkObject(), "readded", object(segment("[0:0,0:1]")), nullptr, &first, &kept,
                              readded, 0),
            readded)
      << message();
  EXPECT_TRUE(c.updates.empty()) << "nothing before the group ends";
  endGroup(1);

  ASSERT_EQ(c.updates.size(), 1u);
  expectExtent(c.updates[0].extent, 50, 0, 52, 4);
  ASSERT_FALSE(c.updates[0].tags.empty());
  const std::vector<QeInkUpdateTagInfo> expected = {{modified, 1, c.updates[0].tags[0].flags}, {deleted, 2, 0},
                                                    {readded, 1, 1}};
  EXPECT_EQ(describe(c.updates[0].tags), describe(expected));
  EXPECT_EQ(notifier()->batchKind, -1);
}

TEST_F(UpdateNotifierTest, AFailedBatchReportsNothing) {
  Client& c = attach();
  beginGroup();
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(3, 0)), 1);
  endGroup(0);
  EXPECT_TRUE(c.updates.empty());
  EXPECT_EQ(notifier()->batchKind, -1);
  // Deleting a tag that is not there changes nothing and reports nothing.
  EXPECT_EQ(inks->deleteTag(engine, ink, 42), 1);
  EXPECT_TRUE(c.updates.empty());
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(3, 0)), 1);
  EXPECT_EQ(c.updates.size(), 1u) << "the notifier is idle again";
}

TEST_F(UpdateNotifierTest, ClientsComeAndGoWithTheNotifier) {
  Client& a = attach();
  ink::UpdateNotifier* n = notifier();
  ASSERT_NE(n, nullptr);
  Client& b = attach();
  EXPECT_EQ(notifier(), n) << "one notifier per ink";
  EXPECT_EQ(b.attached, 1);
  EXPECT_EQ(inks->addListener(engine, ink, a.object), 0) << "already a client";
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(2, 0)), 1);
  EXPECT_EQ(a.updates.size(), 1u);
  EXPECT_EQ(b.updates.size(), 1u);
  ASSERT_EQ(inks->removeListener(engine, ink, a.object), 1);
  EXPECT_EQ(a.detached, 1);
  ASSERT_EQ(inks->removeListener(engine, ink, b.object), 1);
  EXPECT_EQ(notifier(), nullptr) << "the last client takes the notifier with it";
}

TEST_F(UpdateNotifierTest, AHistoryTransactionIsOneUpdate) {
  Client& c = attach();
  const QeHistoryServices* history = qeServices(context)->history;
  void* manager = qeServices(context)->types->createObject(context, QE_HistoryManager);
  ASSERT_NE(manager, nullptr) << message();
  ASSERT_EQ(history->setModel(context, manager, notifier(), 0), 1) << message();
  ASSERT_EQ(history->beginTransaction(context, manager), 1);
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(2, 0)), 1);
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(2, 30)), 1);
  addTag("t", segment("[0:0,1:1]"));
  EXPECT_TRUE(c.updates.empty());
  ASSERT_EQ(history->commitTransaction(context, manager, 0, 0), 1) << message();
  ASSERT_EQ(c.updates.size(), 1u);
  expectExtent(c.updates[0].extent, 0, 0, 31, 2);
  EXPECT_EQ(c.updates[0].tags.size(), 1u);
  ASSERT_EQ(history->setModel(context, manager, notifier(), 1), 1);
  qeServices(context)->types->discardObject(context, manager);
}

TEST_F(UpdateNotifierTest, RunningOutOfMemoryDropsRecordsButStillReports) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_EQ(inks->addStroke(engine, ink, strokeAt(3, 0)), 1);
  Client& c = attach();
  _qeReference* all = segment("[0:0,0:2]");
  std::vector<int64_t> ids;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { c.updates.clear(); },
      [&] {
        const int64_t id = addTag("t", all);
        if (id >= 0) ids.push_back(id);
        return id >= 0;
      },
      [&](bool ok, uint64_t failAt) {
        if (ok) {
          EXPECT_EQ(c.updates.size(), 1u) << failAt;
          EXPECT_LE(c.updates.back().tags.size(), 1u) << failAt;
        } else {
          EXPECT_TRUE(c.updates.empty()) << failAt;
        }
        EXPECT_EQ(notifier()->batchKind, -1) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
}

}  // namespace
}  // namespace inktest
