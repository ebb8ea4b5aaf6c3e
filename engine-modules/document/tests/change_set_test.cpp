// Page change sets as the core creates them: entries by version, ownership of their changes, copies and
// the client's apply.
#include <cstring>
#include <vector>

#include "content/change_set.h"
#include "doc_engine.h"

namespace doctest {
namespace {

using doc::changeset::ChangeSet;
using doc::changeset::Methods;

class ChangeSetTest : public DocEngineTest {
 protected:
  void TearDown() override {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) qeServices(context)->holds->releaseObject(context, *it);
    DocEngineTest::TearDown();
  }
  // New objects come without a hold: the test takes one.
  void* keep(void* object) {
    if (object) objects.push_back(qeServices(context)->holds->retainObject(context, object));
    return object;
  }
  void* create(void* source, uint32_t flags) {
    const QePageChangeSetParameters block{source, flags};
    return keep(qeServices(context)->types->createObjectWithParams(context, QE_PageChangeSet, &block, sizeof block));
  }
  void* buffer() {
    static char bytes[] = "x";
    const QeByteBufferParameters block{bytes, 1, 0};
    return keep(qeServices(context)->types->createObjectWithParams(context, QE_ByteBuffer, &block, sizeof block));
  }
  uint32_t holds(void* object) { return qeServices(context)->holds->getHoldCount(context, object) >> 16; }
  static const Methods* m(void* set) {
    return static_cast<const Methods*>(static_cast<const QeObjectHeader*>(set)->methods);
  }
  static std::vector<uint64_t> versions(void* set) {
    const ChangeSet* s = static_cast<const ChangeSet*>(set);
    std::vector<uint64_t> out;
    for (uint32_t k = 0; k < s->count; ++k) out.push_back(s->entries[k].version);
    return out;
  }
  std::vector<void*> objects;
};

TEST_F(ChangeSetTest, CreationBlocks) {
  void* source = buffer();
  ASSERT_NE(source, nullptr);
  const uint32_t before = holds(source);
  void* set = create(source, 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(holds(source), before + 1);
  EXPECT_NE(keep(qeServices(context)->types->createObjectWithParams(context, QE_PageChangeSet, nullptr, 0)), nullptr);
  // A block that matches no form is refused.
  const uint32_t odd[3] = {};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_PageChangeSet, odd, sizeof odd), nullptr);
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(ChangeSetTest, ApplyWithoutWorkOrTarget) {
  void* pending = create(nullptr, 2);
  EXPECT_EQ(m(pending)->apply(context, pending), QE_CHANGE_SET_PROCESS_REQUIRED);
  void* set = create(nullptr, 0);
  EXPECT_EQ(m(set)->apply(context, set), -1);
  // Only a content processor applies change sets; a target of another type is not called.
  void* target = buffer();
  ASSERT_TRUE(m(set)->setTarget(context, set, target));
  EXPECT_EQ(m(set)->apply(context, set), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  // The client's entry answers the same; another object is refused.
  const auto* api = static_cast<const QeIPageChangeSet*>(qeGetInterface(engine, QE_IPageChangeSet));
  ASSERT_NE(api, nullptr);
  _qeReference* ref = qeServices(context)->references->newReference(context, pending, 0);
  EXPECT_EQ(api->apply(engine, ref), 1);
  qeServices(context)->references->releaseReference(context, ref, 0);
  _qeReference* other = qeServices(context)->references->newReference(context, buffer(), 0);
  EXPECT_EQ(api->apply(engine, other), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  qeServices(context)->references->releaseReference(context, other, 0);
}

TEST_F(ChangeSetTest, DiscardUpToKeepsLaterVersions) {
  struct Case {
    uint64_t limit;
    std::vector<uint64_t> left;
  };
  const Case cases[] = {{6, {9}}, {UINT64_MAX, {}}, {3, {3, 5, 9}}, {10, {}}, {(uint64_t{1} << 32) + 1, {}}};
  for (const Case& c : cases) {
    void* set = create(nullptr, 0);
    for (uint64_t v : {3u, 5u, 9u})
      ASSERT_TRUE(m(set)->addEntry(context, set, static_cast<uint32_t>(v), 0, 0, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(m(set)->discardUpTo(context, set, static_cast<uint32_t>(c.limit), static_cast<uint32_t>(c.limit >> 32)));
    EXPECT_EQ(versions(set), c.left) << c.limit;
  }
}

TEST_F(ChangeSetTest, OnlyTheOwningSetReleasesItsChanges) {
  void* change = buffer();
  void* ink = buffer();
  const uint32_t base = holds(change);
  void* owner = create(nullptr, 1);
  // The owning set takes over a hold of each change.
  qeServices(context)->holds->retainObject(context, change);
  qeServices(context)->holds->retainObject(context, ink);
  ASSERT_TRUE(m(owner)->addEntry(context, owner, 4, 0, 7, 8, change, nullptr, ink));
  void* copy = qeServices(context)->objects->cloneObject(context, owner);
  ASSERT_NE(copy, nullptr);
  qeServices(context)->holds->retainObject(context, copy);
  EXPECT_EQ(versions(copy), std::vector<uint64_t>{4});
  EXPECT_EQ(static_cast<ChangeSet*>(copy)->flags, 0u);
  qeServices(context)->holds->releaseObject(context, copy);
  EXPECT_EQ(holds(change), base + 1);
  // Discarding the entry releases its changes.
  ASSERT_TRUE(m(owner)->discardUpTo(context, owner, 5, 0));
  EXPECT_EQ(holds(change), base);
  EXPECT_EQ(holds(ink), base);
}

}  // namespace
}  // namespace doctest
