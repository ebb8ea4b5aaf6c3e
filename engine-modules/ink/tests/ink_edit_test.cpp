// Edits of an ink: chopping and joining its strokes, un-erasing, removing a raw stroke.
#include <cmath>

#include "ink_store_fixture.h"
#include "intervals.h"
#include "selection.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

class InkEditTest : public InkStoreTest {
 protected:
  void TearDown() override {
    qeAllocSeamDisarm();
    InkStoreTest::TearDown();
  }
  const ink::InkMethods* methods() { return ink::inkMethods(inkObject()); }
  const ink::RangeIndexOps* ri() const {
    return static_cast<const ink::RangeIndexOps*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotRangeIndex]);
  }
  bool consistent() { return methods()->checkConsistency(context, inkObject()) == 1; }
  std::vector<void*> items() {
    std::vector<void*> out;
    for (uint32_t k = 0; k < inkObject()->itemCount; ++k) out.push_back(inkObject()->items[k].item);
    return out;
  }
  // Chops through the ink's method, with the cut list the chop makes (computed alike on a copy beforehand).
  int32_t chop(_qeReference* intervals, ink::BoundList* cuts) {
    ink::IntervalList copy;
    ink::initIntervals(&copy);
    const ink::IntervalList& live = inkObject()->activeIntervals;
    ink::appendIntervals(context, &copy, live.segments, live.count);
    const auto* segment = object<ink::Segment>(intervals);
    *cuts = {};
    ink::cutIntervals(context, &copy, segment->ranges, segment->count, cuts);
    ink::freeIntervals(context, &copy);
    return methods()->chop(context, inkObject(), object(intervals), 0, 1);
  }
  void freeCuts(ink::BoundList* cuts) {
    qeServices(context)->memory->freeMemory(context, cuts->bounds);
    *cuts = {};
  }
  std::string active() {
    char* text = ink::formatIntervals(context, inkObject()->activeIntervals.segments, inkObject()->activeIntervals.count);
    std::string result = text;
    qeServices(context)->memory->freeMemory(context, text);
    return result;
  }
};

TEST_F(InkEditTest, ChopAndJoin) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const std::string whole = active();

  _qeReference* middle = segment("[0:3,0:6]");
  ink::BoundList cuts{};
  ASSERT_EQ(chop(middle, &cuts), 1) << message();
  EXPECT_EQ(inkObject()->itemCount, 3u);
  EXPECT_EQ(cuts.count, 2u);
  EXPECT_TRUE(consistent());
  const std::vector<void*> chopped = items();

  // Chopping at bounds that are already there keeps every item.
  ASSERT_EQ(inks->chop(engine, ink, middle), 1) << message();
  EXPECT_EQ(items(), chopped);

  ASSERT_EQ(methods()->unchop(context, inkObject(), &cuts, object(middle), nullptr, nullptr), 1) << message();
  EXPECT_EQ(inkObject()->itemCount, 1u);
  EXPECT_EQ(active(), whole);
  EXPECT_EQ(ink::itemMethods(inkObject()->items[0].item)->stroke.getSampleCount(context, inkObject()->items[0].item), 10u);
  EXPECT_TRUE(consistent());
  freeCuts(&cuts);
}

TEST_F(InkEditTest, UneraseOfLiveInkAndStrokeRemoval) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(5)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(4)));
  const std::vector<void*> before = items();
  ASSERT_EQ(methods()->unerase(context, inkObject(), object(segment("[0:0,0:4]")), nullptr, nullptr), 1) << message();
  EXPECT_EQ(items(), before) << "live ink changes no item";

  void* last = inkObject()->rawStrokes[1].stroke;
  ASSERT_EQ(methods()->removeStroke(context, inkObject(), 1, last), 1) << message();
  EXPECT_EQ(inkObject()->rawStrokeCount, 2u);
  EXPECT_EQ(inkObject()->rawStrokes[1].stroke, nullptr);
  EXPECT_EQ(inkObject()->itemCount, 1u);
  EXPECT_TRUE(consistent());
  EXPECT_EQ(methods()->removeStroke(context, inkObject(), 1, nullptr), 0);
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), QE_INVALID_STATE);
  EXPECT_EQ(methods()->removeStroke(context, inkObject(), 0, last), 0) << "not the expected stroke";
}

TEST_F(InkEditTest, ChopsThatRunOutOfMemoryLeaveTheInkAsItWas) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  _qeReference* part = segment("[0:2,1:4]");
  const std::string whole = active();
  const std::vector<void*> original = items();
  // Once before the walk, so that every array has grown to what a chop needs.
  ink::BoundList cuts{};
  ASSERT_EQ(chop(part, &cuts), 1);
  ASSERT_EQ(methods()->unchop(context, inkObject(), &cuts, object(part), nullptr, nullptr), 1);
  freeCuts(&cuts);
  ink::BoundList planned{};
  ASSERT_EQ(chop(part, &planned), 1);
  ASSERT_EQ(methods()->unchop(context, inkObject(), &planned, object(part), nullptr, nullptr), 1);
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return methods()->chop(context, inkObject(), object(part), 0, 1) == 1; },
      [&](bool ok, uint64_t failAt) {
        EXPECT_TRUE(consistent()) << failAt;
        if (ok) {
          EXPECT_EQ(methods()->unchop(context, inkObject(), &planned, object(part), nullptr, nullptr), 1);
        } else {
          EXPECT_EQ(active(), whole) << failAt;
          EXPECT_EQ(inkObject()->itemCount, 2u) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  freeCuts(&planned);
}

TEST_F(InkEditTest, TransformsThatRunOutOfMemoryKeepTheInkConsistent) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  _qeReference* half = segment("[0:0,0:4]");
  const float right[6] = {1, 0, 5, 0, 1, 0}, left[6] = {1, 0, -5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, half, right), 1);
  ASSERT_EQ(inks->transform(engine, ink, half, left), 1);
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return inks->transform(engine, ink, half, right) == 1; },
      [&](bool ok, uint64_t failAt) {
        EXPECT_TRUE(consistent()) << failAt;
        if (ok) {
          EXPECT_EQ(inks->transform(engine, ink, half, left), 1) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
}

int gErases = 0;

TEST_F(InkEditTest, Erase) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(6)));
  static QeZOreChangeListenerClient table{};
  table.onPreErase = [](void*, _qeReference*, _qeReference*, _qeReference*) { ++gErases; };
  table.onPostErase = [](void*, _qeReference*, _qeReference*, int32_t, _qeReference*) { gErases += 10; };
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(user);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_ZOreChangeListener, &table);
  ASSERT_TRUE(inks->addListener(engine, ink, user));
  gErases = 0;
  const QeInkSegmentParameters nothing = {inkObject(), nullptr, 0, 0};
  _qeReference* empty = qeCreateObjectEx(engine, QE_InkSegment, &nothing, sizeof nothing);
  ASSERT_NE(empty, nullptr) << message();
  owned.push_back(empty);
  EXPECT_EQ(inks->erase(engine, ink, empty), 1);
  EXPECT_EQ(gErases, 0) << "nothing to erase sends nothing";

  const int64_t gone = addTag("gone", segment("[0:3,0:5]"));
  const int64_t kept = addTag("kept", segment("[0:1,0:7]"));
  void* other = inkObject()->items[1].item;
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:3,0:5]")), 1) << message();
  EXPECT_EQ(gErases, 11);
  EXPECT_TRUE(consistent());
  ASSERT_EQ(inkObject()->itemCount, 3u);
  EXPECT_EQ(active(), "[0:0,0:3[U]0:5,1:5$]");
  EXPECT_EQ(inkObject()->items[2].item, other) << "other strokes keep their items";
  EXPECT_FALSE(inks->getTagSegment(engine, ink, gone)) << "a tag over erased ink only is deleted";
  EXPECT_EQ(tagText(kept), "[0:1,0:3[U]0:5,0:7]");

  ASSERT_EQ(inks->erase(engine, ink, segment("[1:0,1:5$]")), 1) << message();
  EXPECT_EQ(inkObject()->rawStrokes[1].stroke, nullptr) << "nothing shows or keeps the stroke";
  EXPECT_EQ(inkObject()->rawStrokeCount, 2u);
  EXPECT_TRUE(consistent());
  inks->removeListener(engine, ink, user);
}

TEST_F(InkEditTest, ErasesThatRunOutOfMemoryLeaveTheInkAsItWas) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  addTag("t", segment("[0:2,1:3]"));
  _qeReference* part = segment("[0:3,0:5]");
  const std::string whole = active();
  const std::vector<void*> original = items();
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return inks->erase(engine, ink, part) == 1; },
      [&](bool ok, uint64_t failAt) {
        EXPECT_TRUE(consistent()) << failAt;
        if (ok) {
          EXPECT_EQ(methods()->unerase(context, inkObject(), object(part), nullptr, nullptr), 1) << failAt;
        } else {
          EXPECT_EQ(active(), whole) << failAt;
          EXPECT_EQ(items(), original) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
}

TEST_F(InkEditTest, RetainAndRestore) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  static QeZOreChangeListenerClient table{};
  table.onPreErase = [](void*, _qeReference*, _qeReference*, _qeReference*) { ++gErases; };
  table.onPostErase = [](void*, _qeReference*, _qeReference*, int32_t, _qeReference*) { gErases += 10; };
  table.onPreUnerase = [](void*, _qeReference*, _qeReference*, _qeReference*) { gErases += 100; };
  table.onPostUnerase = [](void*, _qeReference*, _qeReference*, int32_t, _qeReference*) { gErases += 1000; };
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(user);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_ZOreChangeListener, &table);
  ASSERT_TRUE(inks->addListener(engine, ink, user));
  const float right[6] = {1, 0, 5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9$]"), right), 1);

  gErases = 0;
  const QeInkSegmentParameters nothing = {inkObject(), nullptr, 0, 0};
  _qeReference* empty = qeCreateObjectEx(engine, QE_InkSegment, &nothing, sizeof nothing);
  owned.push_back(empty);
  EXPECT_EQ(methods()->retainIntervals(context, inkObject(), object(empty)), 1);
  EXPECT_EQ(gErases, 0);

  // The middle of a moved stroke: two views with its transform stay, the middle becomes a piece.
  _qeReference* middle = segment("[0:3,0:5]");
  ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(middle)), 1) << message();
  EXPECT_EQ(gErases, 11) << "told as an erase";
  EXPECT_TRUE(consistent());
  ASSERT_EQ(inkObject()->itemCount, 3u);
  EXPECT_EQ(inkObject()->pieceTreeSize, 1u);
  for (uint32_t k = 0; k < 2; ++k) {
    const double* t = ink::itemMethods(inkObject()->items[k].item)->getTransform(context, inkObject()->items[k].item);
    ASSERT_NE(t, nullptr) << k;
    EXPECT_EQ(t[2], 5);
  }
  ASSERT_NE(inkObject()->pieceTree, nullptr);
  const double* kept = ink::itemMethods(inkObject()->pieceTree->item)->getTransform(context, inkObject()->pieceTree->item);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept[2], 5);

  // A wrong piece count is repaired before restoring.
  ++inkObject()->pieceTreeSize;
  const auto* m = object<ink::Segment>(middle);
  ASSERT_EQ(methods()->restoreIntervals(context, inkObject(), m->ranges, m->count), 1) << message();
  EXPECT_EQ(gErases, 1111);
  EXPECT_TRUE(consistent());
  ASSERT_EQ(inkObject()->itemCount, 2u);
  EXPECT_EQ(inkObject()->pieceTreeSize, 0u);
  const double* back = ink::itemMethods(inkObject()->items[0].item)->getTransform(context, inkObject()->items[0].item);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[2], 5) << "one view over the whole stroke, still moved";
  EXPECT_EQ(ink::itemMethods(inkObject()->items[0].item)->stroke.getSampleCount(context, inkObject()->items[0].item), 10u);

  // A whole untransformed stroke comes back as the very same object; intervals outside restore nothing.
  void* second = inkObject()->items[1].item;
  ASSERT_EQ(second, inkObject()->rawStrokes[1].stroke);
  _qeReference* whole = segment("[1:0,1:9$]");
  ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(whole)), 1) << message();
  EXPECT_EQ(inkObject()->itemCount, 1u);
  EXPECT_EQ(inkObject()->rawStrokes[1].stroke, second) << "retained ink keeps its stroke";
  const std::string shown = active();
  const auto* outside = object<ink::Segment>(segment("[0:0,0:2]"));
  ASSERT_EQ(methods()->restoreIntervals(context, inkObject(), outside->ranges, outside->count), 1);
  EXPECT_EQ(active(), shown);
  const auto* w = object<ink::Segment>(whole);
  ASSERT_EQ(methods()->restoreIntervals(context, inkObject(), w->ranges, w->count), 1) << message();
  ASSERT_EQ(inkObject()->itemCount, 2u);
  EXPECT_EQ(inkObject()->items[1].item, second);
  EXPECT_TRUE(consistent());
  inks->removeListener(engine, ink, user);
}

TEST_F(InkEditTest, RetainsAndRestoresThatRunOutOfMemory) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  _qeReference* part = segment("[0:3,1:5]");
  const auto* p = object<ink::Segment>(part);
  const std::string whole = active();
  // Once before the walks, so that the arrays have grown.
  ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(part)), 1);
  ASSERT_EQ(methods()->restoreIntervals(context, inkObject(), p->ranges, p->count), 1);
  const qe::AllocWalk retains = qe::walkAllocations(
      [&] {}, [&] { return methods()->retainIntervals(context, inkObject(), object(part)) == 1; },
      [&](bool ok, uint64_t failAt) {
        EXPECT_TRUE(consistent()) << failAt;
        if (ok) {
          EXPECT_EQ(methods()->restoreIntervals(context, inkObject(), p->ranges, p->count), 1) << failAt;
        } else {
          EXPECT_EQ(active(), whole) << failAt;
          EXPECT_EQ(inkObject()->retainedIntervals.count, 0u) << failAt;
        }
      });
  EXPECT_GT(retains.allocations, 0u);
  ASSERT_EQ(active(), whole);
  const qe::AllocWalk restores = qe::walkAllocations(
      [&] { ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(part)), 1); },
      [&] { return methods()->restoreIntervals(context, inkObject(), p->ranges, p->count) == 1; },
      [&](bool ok, uint64_t failAt) {
        EXPECT_TRUE(consistent()) << failAt;
        if (!ok) {
          EXPECT_EQ(methods()->restoreIntervals(context, inkObject(), p->ranges, p->count), 1) << failAt;
        }
        EXPECT_EQ(active(), whole) << failAt;
      });
  EXPECT_GT(restores.allocations, 0u);
}

TEST_F(InkEditTest, CopiesAndExtracts) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(6)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(4)));
  const float right[6] = {1, 0, 5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9$]"), right), 1);
  const int64_t middle = addTag("middle", segment("[0:3,0:5]"));
  const int64_t over = addTag("over", segment("[0:4,0:8]"));
  addTag("elsewhere", segment("[2:0,2:3$]"));
  const int64_t next = ri()->getNextTagId(context, inkObject()->rangeIndex);

  // A tag the ink does not have: the raw numbering and the next tag id, nothing else.
  auto* none = static_cast<ink::Ink*>(methods()->extract(context, inkObject(), 0, 999, 0, 0));
  ASSERT_NE(none, nullptr) << message();
  EXPECT_EQ(none->rawStrokeCount, 3u);
  for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(none->rawStrokes[r].stroke, nullptr);
  EXPECT_EQ(none->itemCount, 0u);
  EXPECT_EQ(ri()->getTagCount(context, none->rangeIndex), 0u);
  EXPECT_EQ(ri()->getNextTagId(context, none->rangeIndex), next);
  EXPECT_NE(none->changeLog, nullptr) << "the source has a change log";
  qeServices(context)->holds->releaseObject(context, none);

  // By a tag over the middle of the moved stroke: that middle, moved; an overlapping tag cut to it.
  auto* part = static_cast<ink::Ink*>(methods()->extract(context, inkObject(), 0, middle, 0, 1));
  ASSERT_NE(part, nullptr) << message();
  EXPECT_EQ(part->changeLog, nullptr) << "without history";
  ASSERT_EQ(part->itemCount, 1u);
  EXPECT_EQ(ink::inkMethods(part)->checkConsistency(context, part), 1);
  void* shown = part->items[0].item;
  const double* t = ink::itemMethods(shown)->getTransform(context, shown);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[2], 5);
  EXPECT_EQ(ink::itemMethods(shown)->stroke.getSampleCount(context, shown), 3u);
  EXPECT_EQ(ink::itemMethods(shown)->getSourceItem(context, shown), part->rawStrokes[0].stroke);
  EXPECT_NE(part->rawStrokes[0].stroke, inkObject()->rawStrokes[0].stroke) << "raw strokes are copies";
  const ink::TagRecord* cut = ri()->findTag(context, part->rangeIndex, over);
  ASSERT_NE(cut, nullptr);
  auto* cutSegment = static_cast<ink::Segment*>(cut->segment);
  char* text = ink::formatIntervals(context, cutSegment->ranges, cutSegment->count);
  EXPECT_STREQ(text, "[0:4,0:5]");
  qeServices(context)->memory->freeMemory(context, text);
  EXPECT_EQ(ri()->getTagCount(context, part->rangeIndex), 2u) << "not the tag elsewhere";
  qeServices(context)->holds->releaseObject(context, part);

  // A clone is a full copy: same kinds of items, a raw stroke shown whole is its own item.
  _qeReference* clone = qeCloneObject(engine, ink);
  ASSERT_NE(clone, nullptr) << message();
  auto* whole = object<ink::Ink>(clone);
  ASSERT_EQ(whole->itemCount, inkObject()->itemCount);
  EXPECT_EQ(ink::inkMethods(whole)->checkConsistency(context, whole), 1);
  EXPECT_EQ(qeServices(context)->objects->getType(context, whole->items[0].item), QE_InkItemKind3148);
  EXPECT_EQ(whole->items[inkObject()->itemCount - 1].item, whole->rawStrokes[2].stroke);
  EXPECT_EQ(ri()->getTagCount(context, whole->rangeIndex), 3u);
  char* a = ink::formatIntervals(context, whole->activeIntervals.segments, whole->activeIntervals.count);
  EXPECT_EQ(std::string(a), active());
  qeServices(context)->memory->freeMemory(context, a);
  release(clone);
}

TEST_F(InkEditTest, CopiesThatRunOutOfMemory) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(6)));
  const float right[6] = {1, 0, 5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:2,0:7]"), right), 1);
  const int64_t tag = addTag("t", segment("[0:3,1:2]"));
  void* copy = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { qeSetError(engine, 0); },
      [&] { return (copy = methods()->extract(context, inkObject(), 0, tag, 1, 0)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        }
        if (copy) {
          auto* c = static_cast<ink::Ink*>(copy);
          EXPECT_EQ(ink::inkMethods(c)->checkConsistency(context, c), 1) << failAt;
          qeServices(context)->holds->releaseObject(context, copy);
        }
        copy = nullptr;
        EXPECT_TRUE(consistent()) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

int gResets = 0;

TEST_F(InkEditTest, Paste) {
  _qeReference* other = qeCreateObject(engine, QE_Ink);
  owned.push_back(other);
  auto* source = object<ink::Ink>(other);
  static QeZOreChangeListenerClient table{};
  table.onReset = [](void*, _qeReference*, _qeReference*) { ++gResets; };
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(user);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_ZOreChangeListener, &table);
  ASSERT_TRUE(inks->addListener(engine, ink, user));
  gResets = 0;
  EXPECT_EQ(inks->paste(engine, ink, other), 1) << message();
  EXPECT_EQ(gResets, 0) << "nothing to paste sends nothing";

  for (int k = 0; k < 10; ++k) ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(3)));
  ASSERT_TRUE(inks->addStroke(engine, other, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, other, newStroke(6)));
  const float right[6] = {1, 0, 5, 0, 1, 0};
  // The source's raw stroke 1 is moved there.
  ink::IntervalList list{};
  ASSERT_EQ(ink::parseIntervals(context, &list, "[1:0,1:5$]", source), 1);
  const QeInkSegmentParameters block = {source, list.segments, list.count, 0};
  _qeReference* secondOfSource = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
  ink::freeIntervals(context, &list);
  owned.push_back(secondOfSource);
  ASSERT_EQ(inks->transform(engine, other, secondOfSource, right), 1) << message();
  ink::IntervalList tagged{};
  ASSERT_EQ(ink::parseIntervals(context, &tagged, "[0:1,0:2]", source), 1);
  const QeInkSegmentParameters tagBlock = {source, tagged.segments, tagged.count, 0};
  _qeReference* tagSegment = qeCreateObjectEx(engine, QE_InkSegment, &tagBlock, sizeof tagBlock);
  ink::freeIntervals(context, &tagged);
  owned.push_back(tagSegment);
  for (int64_t id : {5, 6, 7, 9})
    ASSERT_EQ(ink::inkMethods(source)->addTag(context, source, "t", object(tagSegment), nullptr, nullptr, nullptr, id, 0), id);
  ri()->setNextTagId(context, inkObject()->rangeIndex, 20);

  ink::PasteTagRuns runs{};
  ASSERT_EQ(methods()->paste(context, inkObject(), source, &runs), 1) << message();
  EXPECT_EQ(gResets, 1);
  EXPECT_TRUE(consistent());
  ASSERT_EQ(inkObject()->rawStrokeCount, 12u) << "raw strokes 10 and 11, in the source's order";
  EXPECT_EQ(inkObject()->rawStrokes[10].sampleCount, 10u);
  EXPECT_EQ(inkObject()->rawStrokes[11].sampleCount, 6u);
  EXPECT_EQ(inkObject()->itemCount, 12u);
  void* moved = inkObject()->items[11].item;
  const double* t = ink::itemMethods(moved)->getTransform(context, moved);
  ASSERT_NE(t, nullptr) << "it lands where the source shows it";
  EXPECT_EQ(t[2], 5);
  ASSERT_EQ(runs.count, 2u);
  EXPECT_EQ(runs.runs[0].sourceFirst, 5);
  EXPECT_EQ(runs.runs[0].sourceLast, 7);
  EXPECT_EQ(runs.runs[0].destinationFirst, 20);
  EXPECT_EQ(runs.runs[1].sourceFirst, 9);
  EXPECT_EQ(runs.runs[1].destinationFirst, 23);
  // The copied raw strokes by source index: their copies follow on from the first new raw stroke.
  EXPECT_EQ(runs.firstStroke, 10u);
  ASSERT_EQ(runs.strokeCount, 2u);
  EXPECT_LT(runs.strokes[0], runs.strokes[1]);
  EXPECT_EQ(inkObject()->rawStrokes[10].sampleCount, source->rawStrokes[runs.strokes[0]].sampleCount);
  EXPECT_EQ(inkObject()->rawStrokes[11].sampleCount, source->rawStrokes[runs.strokes[1]].sampleCount);
  qeServices(context)->memory->freeMemory(context, runs.runs);
  qeServices(context)->memory->freeMemory(context, runs.strokes);

  // Half a source stroke: the whole raw stroke comes, shown on that half.
  ink::IntervalList half{};
  ASSERT_EQ(ink::parseIntervals(context, &half, "[0:0,0:4]", source), 1);
  const QeInkSegmentParameters halfBlock = {source, half.segments, half.count, 0};
  _qeReference* firstHalf = qeCreateObjectEx(engine, QE_InkSegment, &halfBlock, sizeof halfBlock);
  ink::freeIntervals(context, &half);
  owned.push_back(firstHalf);
  ASSERT_EQ(inks->paste(engine, ink, firstHalf), 1) << message() << " " << error();
  ASSERT_EQ(inkObject()->rawStrokeCount, 13u);
  EXPECT_EQ(inkObject()->rawStrokes[12].sampleCount, 10u);
  void* shown = inkObject()->items[inkObject()->itemCount - 1].item;
  EXPECT_EQ(ink::itemMethods(shown)->stroke.getSampleCount(context, shown), 5u);
  EXPECT_TRUE(consistent());
  inks->removeListener(engine, ink, user);
}

TEST_F(InkEditTest, PastesThatRunOutOfMemory) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(6)));
  addTag("t", segment("[0:2,1:3]"));
  _qeReference* destination = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        destination = qeCreateObject(engine, QE_Ink);
        inks->addStroke(engine, destination, newStroke(3));
      },
      [&] { return inks->paste(engine, destination, ink) == 1; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        }
        auto* d = object<ink::Ink>(destination);
        EXPECT_EQ(ink::inkMethods(d)->checkConsistency(context, d), 1) << failAt;
        release(destination);
      });
  EXPECT_GT(walk.allocations, 0u);
}

TEST_F(InkEditTest, Selections) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const auto* selections = api<QeISelectionApi>(QE_ISelection);
  const auto* own = api<QeZOreSelectionApi>(QE_ZOreSelection);
  ASSERT_TRUE(selections && own);
  const QeInkSelectionParameters block{ink};
  _qeReference* selection = qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block);
  ASSERT_NE(selection, nullptr) << message();
  owned.push_back(selection);
  void* object = this->object(selection);
  auto text = [&] {
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    ink::methodsOf<ink::IntervalsMethods>(object)->getSegments(context, object, &segments, &count);
    char* t = ink::formatIntervals(context, segments, count);
    std::string r = t;
    qeServices(context)->memory->freeMemory(context, t);
    return r;
  };
  const char bad[12] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_InkSelection, bad, sizeof bad), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);

  QeInkInterval whole{0, 0.0f, 1, 0, 9.0f, 1};
  ASSERT_EQ(own->selectInterval(engine, selection, &whole, 0), 1) << message();
  EXPECT_EQ(text(), "[0:0,0:9$]");
  EXPECT_EQ(selections->isEmpty(engine, selection), 0);
  QeInkInterval late{0, 3.999f, 1, 0, 3.999f, 1};
  ASSERT_EQ(own->selectInterval(engine, selection, &late, 0), 1);
  EXPECT_EQ(text(), "[0:4,0:4]") << "3.999 is sample 4";
  QeInkInterval half{0, 3.5f, 1, 0, 5.0f, 1};
  ASSERT_EQ(own->selectInterval(engine, selection, &half, 0), 1);
  EXPECT_EQ(text(), "[0:3.5,0:5]");
  QeInkInterval empty{0, 4.0f, 0, 0, 4.0f, 0};
  ASSERT_EQ(own->selectInterval(engine, selection, &empty, 0), 1);
  QeInkInterval mixed{0, 4.0f, 1, 0, 4.0f, 0};
  EXPECT_EQ(own->selectInterval(engine, selection, &mixed, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  QeInkInterval beyond{0, 0.0f, 1, 0, 9.5f, 1};
  EXPECT_EQ(own->selectInterval(engine, selection, &beyond, 0), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  QeInkInterval nan{0, NAN, 1, 0, 5.0f, 1};
  EXPECT_EQ(own->selectInterval(engine, selection, &nan, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);

  // With nothing: SET empties, UNION and DIFFERENCE change nothing.
  ASSERT_EQ(own->selectInterval(engine, selection, &whole, 0), 1);
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:2,0:4]"), 3), 1);
  EXPECT_EQ(text(), "[0:0,0:2[U]0:4,0:9$]");
  const QeInkSegmentParameters nothing = {inkObject(), nullptr, 0, 0};
  _qeReference* none = qeCreateObjectEx(engine, QE_InkSegment, &nothing, sizeof nothing);
  owned.push_back(none);
  ASSERT_EQ(own->selectIntervals(engine, selection, none, 1), 1);
  EXPECT_EQ(text(), "[0:0,0:2[U]0:4,0:9$]");
  ASSERT_EQ(own->selectIntervals(engine, selection, none, 0), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);

  // It follows its ink.
  ASSERT_EQ(selections->selectAll(engine, selection), 1);
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:0,0:4]")), 1);
  EXPECT_EQ(text(), "]0:4,0:9$]");
  EXPECT_EQ(selections->intersects(engine, selection, ink), -1);
  EXPECT_EQ(message(), "other does not implement qeISelection");
  _qeReference* same = qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block);
  owned.push_back(same);
  ASSERT_EQ(selections->selectAll(engine, same), 1);
  EXPECT_EQ(selections->equals(engine, selection, same), 1);
  EXPECT_EQ(selections->intersects(engine, selection, same), 1);
}

// A stroke reports the item type QE_InkItem though its object is of a storage class: selecting by that type
// finds the strokes, and keeps or drops them under INTERSECTION and DIFFERENCE.
TEST_F(InkEditTest, StrokesAreSelectedByTheirReportedType) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const auto* selections = api<QeISelectionApi>(QE_ISelection);
  ASSERT_TRUE(selections);
  const QeInkSelectionParameters block{ink};
  _qeReference* selection = qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block);
  ASSERT_NE(selection, nullptr) << message();
  owned.push_back(selection);
  void* object = this->object(selection);
  const auto* methods = ink::methodsOf<ink::SelectionMethods>(object);
  ASSERT_EQ(methods->selectType(context, object, QE_InkItem, 0), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 0);
  ASSERT_EQ(methods->selectType(context, object, QE_Glyph, 2), 1);  // no glyph: nothing kept
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);
  ASSERT_EQ(methods->selectType(context, object, QE_InkItem, 1), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 0);
  ASSERT_EQ(methods->selectType(context, object, QE_InkItem, 3), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);
}

TEST_F(InkEditTest, RectanglesAndHits) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const auto* selections = api<QeISelectionApi>(QE_ISelection);
  const auto* own = api<QeZOreSelectionApi>(QE_ZOreSelection);
  const QeInkSelectionParameters block{ink};
  _qeReference* selection = qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block);
  ASSERT_NE(selection, nullptr);
  owned.push_back(selection);
  void* object = this->object(selection);
  auto text = [&] {
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    ink::methodsOf<ink::IntervalsMethods>(object)->getSegments(context, object, &segments, &count);
    char* t = ink::formatIntervals(context, segments, count);
    std::string r = t;
    qeServices(context)->memory->freeMemory(context, t);
    return r;
  };
  // Samples (i, 2i): the rectangle keeps samples 0 to 4 of both strokes, the corner sample on its edge.
  const QeRectangle box{0, 0, 4, 8};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &box, 0), 1) << message();
  EXPECT_EQ(text(), "[0:0,0:4]U[1:0,1:4]");
  const QeRectangle all{0, 0, 9, 18};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &all, 0), 1);
  EXPECT_EQ(text(), "[0:0,1:9$]") << "strokes on the edges are inside";
  const QeRectangle flat{0, 0, 0, 8};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &flat, 0), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1) << "no width, SET empties";
  EXPECT_EQ(selections->selectRectangle(engine, selection, nullptr, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  const QeInkPoint lasso[5] = {{2.5f, -1}, {6.5f, -1}, {6.5f, 20}, {2.5f, 20}, {2.5f, -1}};
  ASSERT_EQ(selections->selectPolygon(engine, selection, lasso, 5, 0), 1) << message();
  EXPECT_EQ(text(), "[0:2.5,0:6.5]U[1:2.5,1:6.5]") << "cut where the strokes cross the lasso";
  const QeInkPoint line[3] = {{1, 1}, {1, 5}, {1, 9}};
  ASSERT_EQ(selections->selectPolygon(engine, selection, line, 3, 0), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1) << "no width selects nothing";
  EXPECT_EQ(selections->selectPolygon(engine, selection, nullptr, 0, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER) << "the points are checked first";
  EXPECT_EQ(selections->selectPolygon(engine, selection, lasso, 0, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);

  // In INTERSECTION mode shapes select whole strokes.
  const int32_t key = QE_InkSelection << 16;
  const uint32_t wholeMode = 1, exact = 0;
  ASSERT_TRUE(qeSetProperty(engine, selection, key, &wholeMode, 4)) << message();
  ASSERT_EQ(selections->selectRectangle(engine, selection, &box, 0), 1);
  EXPECT_EQ(text(), "[0:0,1:9$]");
  ASSERT_EQ(selections->selectNone(engine, selection), 1);
  ASSERT_EQ(selections->selectPolygon(engine, selection, lasso, 5, 1), 1);
  EXPECT_EQ(text(), "[0:0,1:9$]");
  ASSERT_TRUE(qeSetProperty(engine, selection, key, &exact, 4));

  const QeCircle round{5, 10, 2.5f};
  ASSERT_EQ(selections->selectCircle(engine, selection, &round, 0), 1) << message();
  EXPECT_EQ(text(), "[0:3.88,0:6.12]U[1:3.88,1:6.12]") << "cut where the strokes cross the circle";
  EXPECT_EQ(selections->selectCircle(engine, selection, nullptr, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  // Whole strokes by the share of their length that is selected.
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:0,0:5.4]U[1:0,1:3.6]"), 0), 1) << message();
  ASSERT_EQ(own->adjustToStrokeBoundaries(engine, selection, 0.5f), 1) << message();
  EXPECT_EQ(text(), "[0:0,0:9$]") << "60 % stays whole, 40 % goes";
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:0,0:9["), 0), 1) << message();
  ASSERT_EQ(own->adjustToStrokeBoundaries(engine, selection, 0.99f), 1);
  EXPECT_EQ(text(), "[0:0,0:9$]");
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:0,0:9["), 0), 1);
  ASSERT_EQ(own->adjustToStrokeBoundaries(engine, selection, 1.0f), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1) << "missing one excluded sample";
  EXPECT_EQ(own->adjustToStrokeBoundaries(engine, selection, 0.0f), 1);
  EXPECT_EQ(own->adjustToStrokeBoundaries(engine, selection, -0.01f), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(own->adjustToStrokeBoundaries(engine, selection, 1.01f), 0);

  // Tags: the one with more length in the circle; the selection fitted to the tags it covers.
  addTag("word", segment("[0:0,0:4]"));
  const int64_t tail = addTag("word", segment("[0:5,0:9$]"));
  const _qeString word = inktest::text("word"), nothing = inktest::text("nothing");
  int64_t hit = 0;
  const QeCircle onTail{6, 12, 1.5f};
  ASSERT_EQ(own->hitTag(engine, selection, nullptr, &word, &onTail, &hit, 0), 1) << message();
  EXPECT_EQ(hit, tail);
  EXPECT_EQ(text(), "[0:5,0:9$]");
  ASSERT_EQ(own->hitTag(engine, selection, nullptr, &nothing, &onTail, &hit, 0), 1);
  EXPECT_EQ(hit, -1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1) << "no tag hit with SET empties";
  EXPECT_EQ(own->hitTag(engine, selection, nullptr, &word, nullptr, &hit, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:0,0:3]"), 0), 1);
  ASSERT_EQ(own->adjustToTagBoundaries(engine, selection, nullptr, &word, 0.5f), 1) << message();
  EXPECT_EQ(text(), "[0:0,0:4]") << "three quarters of the head tag";

  ASSERT_EQ(own->adjustToTagBoundaries(engine, selection, nullptr, &nothing, 0.5f), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);

  const QeCircle near{3, 6.5f, 1};
  ASSERT_EQ(own->hitStroke(engine, selection, &near, 0), 1) << message();
  EXPECT_EQ(text(), "[1:0,1:9$]") << "equally near: the later item";
  const QeCircle far{100, 100, 1};
  ASSERT_EQ(own->hitStroke(engine, selection, &far, 1), 1);
  EXPECT_EQ(text(), "[1:0,1:9$]");
  const QeCircle none{3, 6, 0};
  EXPECT_EQ(own->hitStroke(engine, selection, &none, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
}

std::vector<uint32_t> gSelectionFlags;

TEST_F(InkEditTest, SelectionListenersFollowTheInk) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const auto* selections = api<QeISelectionApi>(QE_ISelection);
  const QeInkSelectionParameters block{ink};
  _qeReference* selection = qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block);
  ASSERT_NE(selection, nullptr);
  owned.push_back(selection);
  static QeISelectionChangeListenerClient table{};
  table.onSelectionChanged = [](void*, _qeReference*, _qeReference*, uint32_t flags) { gSelectionFlags.push_back(flags); };
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(user);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_ISelectionChangeListener, &table);
  EXPECT_EQ(selections->addChangeListener(engine, selection, ink), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT) << "an ink is no selection listener";
  ASSERT_EQ(selections->addChangeListener(engine, selection, user), 1) << message();
  EXPECT_EQ(selections->addChangeListener(engine, selection, user), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);

  gSelectionFlags.clear();
  const auto* own = api<QeZOreSelectionApi>(QE_ZOreSelection);
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:0,0:9$]"), 0), 1);
  EXPECT_EQ(gSelectionFlags, std::vector<uint32_t>{1});
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:0,0:9$]"), 1), 1);
  EXPECT_EQ(gSelectionFlags.size(), 1u) << "no change, nobody told";

  gSelectionFlags.clear();
  ASSERT_EQ(inks->erase(engine, ink, segment("[1:2,1:4]")), 1);
  EXPECT_TRUE(gSelectionFlags.empty()) << "unselected ink";
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:2,0:4]")), 1);
  EXPECT_EQ(gSelectionFlags, std::vector<uint32_t>{1}) << "once, after the outermost change";
  gSelectionFlags.clear();
  const float right[6] = {1, 0, 5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:6,0:8]"), right), 1) << message();
  ASSERT_EQ(gSelectionFlags.size(), 1u);
  EXPECT_EQ(gSelectionFlags[0] & 2u, 2u) << "transform applied";
  ASSERT_EQ(selections->removeChangeListener(engine, selection, user), 1);
  gSelectionFlags.clear();
  selections->selectNone(engine, selection);
  EXPECT_TRUE(gSelectionFlags.empty());
}

TEST_F(InkEditTest, IntervalQueries) {
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const float moved[6] = {1, 0, 5, 0, 1, 0}, minusZero[6] = {1, -0.0f, 5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9$]"), moved), 1);
  ASSERT_EQ(inks->transform(engine, ink, segment("[2:0,2:9$]"), minusZero), 1);
  ink::TransformGroups groups{};
  ASSERT_EQ(methods()->groupByTransform(context, inkObject(), nullptr, 0, &groups), 1);
  EXPECT_EQ(groups.count, 0u) << "nothing to group";
  const auto* all = object<ink::Segment>(segment("[0:0,2:9$]"));
  ASSERT_EQ(methods()->groupByTransform(context, inkObject(), all->ranges, all->count, &groups), 1) << message();
  ASSERT_EQ(groups.count, 2u) << "the identity forms none; a zero's sign makes another group";
  EXPECT_EQ(groups.groups[0].transform[2], 5);
  EXPECT_FALSE(std::signbit(groups.groups[0].transform[1]));
  EXPECT_TRUE(std::signbit(groups.groups[1].transform[1]));
  for (uint32_t g = 0; g < groups.count; ++g) ink::freeIntervals(context, &groups.groups[g].intervals);
  qeServices(context)->memory->freeMemory(context, groups.groups);

  // Without origins, what of A lies in B.
  ink::IntervalList out{};
  const auto* a = object<ink::Segment>(segment("[0:0,0:9$]"));
  const auto* b = object<ink::Segment>(segment("[0:3,0:5]"));
  ASSERT_EQ(methods()->intersectByOrigin(context, inkObject(), nullptr, 0, b->ranges, b->count, &out), 1);
  EXPECT_EQ(out.count, 0u) << "empty intervals add nothing";
  ASSERT_EQ(methods()->intersectByOrigin(context, inkObject(), a->ranges, a->count, b->ranges, b->count, &out), 1);
  char* inB = ink::formatIntervals(context, out.segments, out.count);
  EXPECT_STREQ(inB, "[0:3,0:5]");
  qeServices(context)->memory->freeMemory(context, inB);
  ink::freeIntervals(context, &out);

  // A range that is a retained piece's key answers the piece's item.
  _qeReference* middle = segment("[1:3,1:5]");
  ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(middle)), 1);
  ASSERT_NE(inkObject()->pieceTree, nullptr);
  void* piece = inkObject()->pieceTree->item;
  ink::HeldItems found{};
  const auto* m = object<ink::Segment>(middle);
  ASSERT_EQ(methods()->getItemsForIntervals(context, inkObject(), m->ranges, m->count, &found), 1) << message();
  ASSERT_EQ(found.count, 1u);
  EXPECT_EQ(found.items[0], piece);
  for (uint32_t k = 0; k < found.count; ++k) qeServices(context)->holds->releaseObject(context, found.items[k]);
  qeServices(context)->memory->freeMemory(context, found.items);
}

int gTransforms = 0;

TEST_F(InkEditTest, TransformMovesOnlyTheInkInside) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  static QeZOreChangeListenerClient table{};
  table.onPreTransform = [](void*, _qeReference*, _qeReference*, _qeReference*, const float*) { ++gTransforms; };
  table.onPostTransform = [](void*, _qeReference*, _qeReference*, int32_t ok, _qeReference*, const float*) {
    gTransforms += ok ? 10 : 100;
  };
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(user);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_ZOreChangeListener, &table);
  ASSERT_TRUE(inks->addListener(engine, ink, user)) << message();
  void* raw = inkObject()->rawStrokes[0].stroke;
  auto points = [&](void* item) {
    std::vector<QeInkPoint> out(ink::itemMethods(item)->stroke.getSampleCount(context, item));
    ink::itemMethods(item)->stroke.getPoints(context, item, 0, static_cast<uint32_t>(out.size()), out.data());
    return out;
  };
  const std::vector<QeInkPoint> original = points(raw);

  gTransforms = 0;
  const float identity[6] = {1, 0, 0, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9]"), identity), 1);
  EXPECT_EQ(gTransforms, 0) << "the identity sends nothing";
  const float singular[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(inks->transform(engine, ink, segment("[0:0,0:9]"), singular), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);

  const float right[6] = {1, 0, 5, 0, 1, 0};
  _qeReference* half = segment("[0:0,0:4]");
  ASSERT_EQ(inks->transform(engine, ink, half, right), 1) << message();
  EXPECT_EQ(gTransforms, 11) << "one before, one after";
  ASSERT_EQ(inkObject()->itemCount, 2u);
  EXPECT_TRUE(consistent());
  void* moved = inkObject()->items[0].item;
  EXPECT_EQ(qeServices(context)->objects->getType(context, moved), QE_InkItemKind3148);
  EXPECT_FLOAT_EQ(points(moved)[0].x, original[0].x + 5);
  EXPECT_FLOAT_EQ(points(inkObject()->items[1].item).back().x, original.back().x) << "the other half stays";
  EXPECT_EQ(points(raw)[0].x, original[0].x) << "the raw stroke does not change";

  const float left[6] = {1, 0, -5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, half, left), 1) << message();
  std::vector<QeInkPoint> shown;
  for (uint32_t k = 0; k < inkObject()->itemCount; ++k)
    for (const QeInkPoint& p : points(inkObject()->items[k].item)) shown.push_back(p);
  ASSERT_GE(shown.size(), original.size());
  EXPECT_FLOAT_EQ(shown.front().x, original.front().x);
  EXPECT_FLOAT_EQ(shown.back().x, original.back().x);
  EXPECT_TRUE(consistent());
  inks->removeListener(engine, ink, user);
}


TEST_F(InkEditTest, FilteredTagBoundariesAndHits) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  const auto* own = api<QeZOreSelectionApi>(QE_ZOreSelection);
  const QeInkSelectionParameters block{ink};
  _qeReference* selection = qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block);
  ASSERT_NE(selection, nullptr);
  owned.push_back(selection);
  void* o = object(selection);
  const auto* methods = ink::methodsOf<ink::SelectionMethods>(o);
  auto text = [&] {
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    methods->base.getSegments(context, o, &segments, &count);
    char* t = ink::formatIntervals(context, segments, count);
    std::string result = t;
    qeServices(context)->memory->freeMemory(context, t);
    return result;
  };
  const int64_t head = addTag("word", segment("[0:0,0:4]"));
  const int64_t tail = addTag("word", segment("[0:5,0:9$]"));
  struct Data {
    int64_t refused;
    int collected;
    float lastShare;
  } data{head, 0, -1};
  ink::TagBoundaryCallbacks callbacks{};
  callbacks.filter = [](ink::Context*, void*, int64_t id, void* d) { return static_cast<Data*>(d)->refused != id ? 1 : 0; };

  // The filter leaves the head tag out: only the tail stays.
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:0,0:9$]"), 0), 1);
  ASSERT_EQ(methods->adjustToTagBoundariesFiltered(context, o, "word", &callbacks, 0.5f, &data), 1) << message();
  EXPECT_EQ(text(), "[0:5,0:9$]");

  // Collect measures a part of the tag; decide takes by the share it is given.
  callbacks.collect = [](ink::Context* c, void*, int64_t, void* list, void* d, uint8_t* keep) {
    ++static_cast<Data*>(d)->collected;
    *keep = 1;
    return ink::addInterval(c, static_cast<ink::IntervalList*>(list), ink::makeBound(0, 5, 0, 3),
                            ink::makeBound(0, 7, 0, 5));
  };
  callbacks.decide = [](ink::Context*, void*, int64_t, float share, void* d) {
    static_cast<Data*>(d)->lastShare = share;
    return share > 0.99f ? 1 : 0;
  };
  ASSERT_EQ(own->selectIntervals(engine, selection, segment("[0:5,0:7]"), 0), 1);
  ASSERT_EQ(methods->adjustToTagBoundariesFiltered(context, o, "word", &callbacks, 0.5f, &data), 1);
  EXPECT_EQ(data.collected, 1);
  EXPECT_FLOAT_EQ(data.lastShare, 1.0f) << "the collected part is wholly selected";
  EXPECT_EQ(text(), "[0:5,0:9$]") << "a taken tag adds all of its intervals";
  // A collect that fails ends the adjustment with 0 and leaves the selection.
  callbacks.collect = [](ink::Context*, void*, int64_t, void*, void*, uint8_t*) { return 0; };
  EXPECT_EQ(methods->adjustToTagBoundariesFiltered(context, o, "word", &callbacks, 0.5f, &data), 0);
  EXPECT_EQ(text(), "[0:5,0:9$]");

  // A hit filter: the circle lies over the tail, which the filter refuses, so the head is hit.
  data.refused = tail;
  int64_t hit = 0;
  const QeCircle overBoth{4.5f, 9, 3};
  ASSERT_EQ(methods->hitTagFiltered(context, o, "word", &overBoth, callbacks.filter, &data, &hit, 0), 1);
  EXPECT_EQ(hit, head);
  EXPECT_EQ(text(), "[0:0,0:4]");
  data.refused = -1;
  const QeCircle onTail{6, 12, 1.5f};
  ASSERT_EQ(methods->hitTagFiltered(context, o, "word", &onTail, callbacks.filter, &data, &hit, 0), 1);
  EXPECT_EQ(hit, tail);
}


TEST_F(InkEditTest, TransformOfInkWithRetainedPieces) {
  ASSERT_TRUE(inks->addStroke(engine, ink, newStroke(10)));
  void* raw = inkObject()->rawStrokes[0].stroke;
  ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(segment("[0:3,0:6]"))), 1) << message();
  const std::string before = active();
  const auto firstPoints = [&] {
    std::vector<float> xs;
    for (void* item : items()) {
      QeInkPoint p{};
      ink::itemMethods(item)->stroke.getPoints(context, item, 0, 1, &p);
      xs.push_back(p.x);
    }
    return xs;
  };
  const float right[6] = {1, 0, 5, 0, 1, 0}, left[6] = {1, 0, -5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9$]"), right), 1) << message();
  EXPECT_EQ(active(), before) << "the moved ink keeps its end samples";
  EXPECT_EQ(firstPoints(), (std::vector<float>{5, 11}));
  EXPECT_TRUE(consistent());
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9$]"), left), 1) << message();
  EXPECT_EQ(firstPoints(), (std::vector<float>{0, 6}));
  EXPECT_EQ(inkObject()->rawStrokes[0].stroke, raw);

  // A bound inside the retained piece: the piece gives the bound's point up.
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:3]"), right), 1) << message();
  char* retained = ink::formatIntervals(context, inkObject()->retainedIntervals.segments,
                                        inkObject()->retainedIntervals.count);
  EXPECT_STREQ(retained, "]0:3,0:6]");
  qeServices(context)->memory->freeMemory(context, retained);
  EXPECT_EQ(inkObject()->pieceTreeSize, 1u);
  EXPECT_EQ(firstPoints(), (std::vector<float>{5, 6}));
  EXPECT_TRUE(consistent());
}

}  // namespace
}  // namespace inktest
