// The tag iterator: the tags a query of the ink found, in ascending order, valid while the ink does not change.
#include "ink_store_fixture.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

class TagIteratorTest : public InkStoreTest {
 protected:
  void SetUp() override {
    InkStoreTest::SetUp();
    iterators = api<QeZOreTagIteratorPrivApi>(QE_ZOreTagIteratorPriv);
    ASSERT_NE(iterators, nullptr);
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    InkStoreTest::TearDown();
  }
  _qeReference* lookup(const char* name = nullptr) {
    QeInkTagQuery query{};
    query.tagId = -1;
    if (name) query.name = text(name);
    _qeReference* iterator = inks->tagLookup(engine, ink, &query);
    if (iterator) owned.push_back(iterator);
    return iterator;
  }
  std::vector<int64_t> walk(_qeReference* iterator) {
    std::vector<int64_t> ids;
    while (iterators->isAtEnd(engine, iterator) == 0) {
      ids.push_back(iterators->getId(engine, iterator));
      if (!iterators->next(engine, iterator)) break;
    }
    return ids;
  }
  const QeZOreTagIteratorPrivApi* iterators = nullptr;
};

TEST_F(TagIteratorTest, WalksAndComparesByQueryAndPosition) {
  const int64_t a = addTag("word"), b = addTag("word"), c = addTag("line");
  _qeReference* words = lookup("word");
  ASSERT_NE(words, nullptr) << message();
  _qeReference* again = lookup("word");
  EXPECT_EQ(iterators->equals(engine, words, again), 1);
  ASSERT_EQ(iterators->next(engine, words), 1);
  EXPECT_EQ(iterators->equals(engine, words, again), 0);
  ASSERT_EQ(iterators->next(engine, again), 1);
  EXPECT_EQ(iterators->equals(engine, words, again), 1) << "equal after equal steps";
  EXPECT_EQ(iterators->getId(engine, words), b);

  _qeReference* all = lookup();
  EXPECT_EQ(walk(all), (std::vector<int64_t>{a, b, c}));
  EXPECT_EQ(iterators->isAtEnd(engine, all), 1);
  EXPECT_EQ(iterators->getId(engine, all), -1);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(iterators->equals(engine, all, nullptr), 1) << "at its end like none";

  _qeReference* none = lookup("nothing");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(iterators->isAtEnd(engine, none), 1);
  EXPECT_EQ(ink::methodsOf<QeMethodTableHeader>(object(none))->descriptor->id, QE_InkTagIterator);
  EXPECT_EQ(iterators->equals(engine, words, ink), -1);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);

  int32_t category = -5;
  _qeReference* first = lookup("line");
  ASSERT_EQ(iterators->getCategory(engine, first, &category), 1);
  EXPECT_EQ(iterators->getCategory(engine, first, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  char buffer[16];
  _qeString name{buffer, sizeof buffer};
  ASSERT_EQ(iterators->getName(engine, first, nullptr, &name), 1);
  EXPECT_EQ(std::string(name.bytes, static_cast<size_t>(name.byteCount)), "line");
}

TEST_F(TagIteratorTest, ChangesOfTheInkInvalidateItButNotItsOwn) {
  const int64_t a = addTag("t");
  addTag("t");
  const int64_t c = addTag("t");
  _qeReference* it = lookup("t");
  ASSERT_EQ(iterators->next(engine, it), 1);
  ASSERT_EQ(iterators->remove(engine, it), 1) << message();
  char buffer[8];
  _qeString name{buffer, sizeof buffer};
  EXPECT_EQ(iterators->getName(engine, it, nullptr, &name), 0) << "the removed tag has no name";
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
  ASSERT_EQ(iterators->next(engine, it), 1) << "its own removal leaves it valid";
  EXPECT_EQ(iterators->getId(engine, it), c);
  EXPECT_EQ(iterators->setData(engine, it, nullptr), 1) << message();
  EXPECT_EQ(iterators->isAtEnd(engine, it), 0) << "its own data update too";

  ASSERT_EQ(inks->deleteTag(engine, ink, a), 1);
  EXPECT_EQ(iterators->isAtEnd(engine, it), 1) << "a delete from outside";
  EXPECT_EQ(iterators->getId(engine, it), -1);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);

  _qeReference* other = lookup("t");
  ASSERT_EQ(iterators->isAtEnd(engine, other), 0);
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(3)));
  EXPECT_EQ(iterators->isAtEnd(engine, other), 1) << "an added stroke";
}

TEST_F(TagIteratorTest, AllocationFailures) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  for (int i = 0; i < 5; ++i) addTag("t");
  const uint32_t listeners = object<ink::Ink>(ink)->listenerCount;
  // Once before the walk, so that the ink's listener array has grown to take an iterator.
  _qeReference* it = lookup("t");
  ASSERT_NE(it, nullptr);
  owned.pop_back();
  release(it);
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { qeSetError(engine, 0); }, [&] { return (it = lookup("t")) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        } else {
          EXPECT_FALSE(ok) << failAt;
        }
        if (it) {
          owned.pop_back();
          release(it);
        }
        EXPECT_EQ(object<ink::Ink>(ink)->listenerCount, listeners) << failAt;
      });
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
}  // namespace inktest
