// The ink's change log on a real history manager: what is recorded, undo and redo through the history
// interface, replay of change sets, and the dump.
#include <string>
#include <vector>

#include "change_log.h"
#include "ink_store_fixture.h"
#include "intervals.h"
#include "qe/alloc_walk.h"
#include "qe/history.h"
#include "qe/text.h"

namespace inktest {
namespace {

class ChangeLogTest : public InkStoreTest {
 protected:
  void SetUp() override {
    InkStoreTest::SetUp();
    historyApi = api<QeIHistoryManager>(QE_IHistoryManager);
    ASSERT_NE(historyApi, nullptr);
    history = qeCreateObject(engine, QE_HistoryManager);
    ASSERT_NE(history, nullptr) << message();
    ASSERT_EQ(qeServices(context)->history->attachLog(context, log(), object(history)), 1) << message();
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    release(history);
    InkStoreTest::TearDown();
  }
  ink::ChangeLog* log() { return static_cast<ink::ChangeLog*>(inkObject()->changeLog); }
  const ink::InkMethods* methods() { return ink::inkMethods(inkObject()); }
  const ink::ChangeLogFunctions* functions() {
    return static_cast<const ink::ChangeLogFunctions*>(qeServices(context)->types->lookupType(context, QE_InkChangeLog)->apiTable);
  }
  int32_t depth() { return historyApi->getUndoStackDepth(engine, history); }
  bool undo() { return historyApi->undo(engine, history) == 1; }
  bool redo() { return historyApi->redo(engine, history) == 1; }
  bool consistent() { return methods()->checkConsistency(context, inkObject()) == 1; }
  // What an undo or redo must bring back: the live intervals, the raw strokes present, each item's first point.
  std::string state() {
    const ink::Ink* i = inkObject();
    char* text = ink::formatIntervals(context, i->activeIntervals.segments, i->activeIntervals.count);
    std::string out = text;
    qeServices(context)->memory->freeMemory(context, text);
    // Raw strokes present; emptied entries at the end do not count (their indexes stay reserved).
    out += " raw";
    uint32_t used = i->rawStrokeCount;
    while (used && !i->rawStrokes[used - 1].stroke) --used;
    for (uint32_t k = 0; k < used; ++k) out += i->rawStrokes[k].stroke ? "+" : "-";
    for (uint32_t k = 0; k < i->itemCount; ++k) {
      QeInkPoint p{};
      ink::itemMethods(i->items[k].item)->stroke.getPoints(context, i->items[k].item, 0, 1, &p);
      out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return out;
  }
  int64_t nextTagId() {
    const auto* ops = static_cast<const ink::RangeIndexOps*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotRangeIndex]);
    return ops->getNextTagId(context, inkObject()->rangeIndex);
  }
  QeHistoryChange* newSet() { return functions()->createChangeSet(context, nullptr); }
  std::string dump(const QeHistoryChange* change) {
    void* out = qeServices(context)->types->createObject(context, QE_StringPrintFormatter);
    EXPECT_NE(out, nullptr) << message();
    functions()->dumpChange(context, change, out);
    int32_t n = 0;
    const char* text = qeServices(context)->output->text(context, out, &n);
    std::string result(text, static_cast<size_t>(n));
    qeServices(context)->types->discardObject(context, out);
    // Compare without the writer's indentation.
    std::string plain;
    bool lineStart = true;
    for (char ch : result) {
      if (lineStart && ch == ' ') continue;
      lineStart = ch == '\n';
      plain += ch;
    }
    return plain;
  }

  const QeIHistoryManager* historyApi = nullptr;
  _qeReference* history = nullptr;
};

TEST_F(ChangeLogTest, EveryEditIsOneCommitThatUndoAndRedoReplay) {
  std::vector<std::string> states{state()};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5 + k)), 1);
    states.push_back(state());
  }
  // The whole middle stroke and part of the last: the raw stroke of the middle one goes.
  ASSERT_EQ(inks->erase(engine, ink, segment("[1:0,1:5$]")), 1) << message();
  states.push_back(state());
  EXPECT_EQ(inkObject()->rawStrokes[1].stroke, nullptr);
  ASSERT_EQ(depth(), 4);

  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(state(), states[3]);
  EXPECT_TRUE(consistent());
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(state(), states[2]);
  EXPECT_TRUE(consistent());
  ASSERT_TRUE(redo()) << message();
  EXPECT_EQ(state(), states[3]);
  ASSERT_TRUE(redo()) << message();
  EXPECT_EQ(state(), states[4]);
  EXPECT_TRUE(consistent());
  EXPECT_EQ(depth(), 4) << "undo and redo record nothing of their own";
  while (depth()) ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(state(), states[0]);
}

TEST_F(ChangeLogTest, ChopAndTransformAreUndoneWithTheirTransforms) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(10)), 1);
  const std::string start = state();
  const float right[6] = {1, 0, 7, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:9$]"), right), 1) << message();
  const std::string moved = state();
  // A chop of the moved stroke; undoing it joins the pieces back with their transform.
  ASSERT_EQ(inks->chop(engine, ink, segment("[0:3,0:6]")), 1) << message();
  EXPECT_EQ(inkObject()->itemCount, 3u);
  ASSERT_EQ(depth(), 3);
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(state(), moved);
  EXPECT_EQ(inkObject()->itemCount, 1u);
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(state(), start) << "a transform is undone by its inverse";
  EXPECT_TRUE(consistent());
  ASSERT_TRUE(redo());
  EXPECT_EQ(state(), moved);
}

TEST_F(ChangeLogTest, WhatIsAndIsNotRecorded) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  ASSERT_EQ(depth(), 1);
  // Recording off: nothing.
  log()->recording = 0;
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  log()->recording = 1;
  EXPECT_EQ(depth(), 1);
  // Removing strokes and un-erasing are never recorded.
  ASSERT_EQ(methods()->removeStroke(context, inkObject(), 1, nullptr), 1);
  ASSERT_EQ(methods()->unerase(context, inkObject(), object(segment("[0:0,0:4]")), nullptr, nullptr), 1);
  EXPECT_EQ(depth(), 1);
  // A tag update that only tells a transform was applied (flags 2) records nothing; a data change does.
  const int64_t tag = addTag("t", segment("[0:0,0:2]"));
  ASSERT_EQ(depth(), 2);
  uint8_t changed = 0;
  ASSERT_EQ(methods()->updateTag(context, inkObject(), tag, nullptr, &changed, 2, nullptr, 0), 1);
  EXPECT_EQ(depth(), 2);
  ASSERT_EQ(inks->updateTag(engine, ink, tag, segment("[0:0,0:3]"), nullptr), 1) << message();
  EXPECT_EQ(depth(), 3);
  ASSERT_TRUE(undo());
  EXPECT_EQ(tagText(tag), "[0:0,0:2]");
  ASSERT_TRUE(redo());
  EXPECT_EQ(tagText(tag), "[0:0,0:3]");
  ASSERT_EQ(inks->deleteTag(engine, ink, tag), 1);
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(tagText(tag), "[0:0,0:3]") << "deleted and added back under its id";
  ASSERT_TRUE(undo());
  ASSERT_TRUE(undo());
  EXPECT_EQ(tagText(tag), "<none>");
}

TEST_F(ChangeLogTest, AGroupIsOneChangeSetAndAFailedEventInItDropsOnlyItself) {
  methods()->notifyReset(context, inkObject());
  methods()->notifyReset(context, inkObject());
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(4)), 1);
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(6)), 1);
  addTag("t", segment("[0:0,1:2]"));
  methods()->notifyValue(context, inkObject(), 1);
  EXPECT_EQ(depth(), 1) << "nested groups: one set, committed at the inner end";
  methods()->notifyValue(context, inkObject(), 1);
  EXPECT_EQ(depth(), 1);
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(inkObject()->itemCount, 0u);
  ASSERT_TRUE(redo()) << message();
  EXPECT_EQ(inkObject()->itemCount, 2u);

  // Inside a group, an event that fails leaves what the group recorded before it.
  methods()->notifyReset(context, inkObject());
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(3)), 1);
  EXPECT_EQ(inks->updateTag(engine, ink, 99, segment("[0:0,0:1]"), nullptr), 0) << "no such tag";
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(3)), 1);
  methods()->notifyValue(context, inkObject(), 1);
  ASSERT_EQ(depth(), 2);
  ASSERT_TRUE(undo());
  EXPECT_EQ(inkObject()->itemCount, 2u);
  // A group that ends in failure records nothing.
  methods()->notifyReset(context, inkObject());
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(3)), 1);
  methods()->notifyValue(context, inkObject(), 0);
  EXPECT_EQ(depth(), 1);
}

TEST_F(ChangeLogTest, AFailedUndoLeavesTheLogRecording) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  // Taken away behind the log's back: the add cannot be undone.
  ASSERT_EQ(methods()->removeStroke(context, inkObject(), 0, nullptr), 1);
  EXPECT_FALSE(undo());
  EXPECT_EQ(log()->recording, 1);
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  EXPECT_EQ(historyApi->getUndoStackDepth(engine, history), 1);
}

TEST_F(ChangeLogTest, RetainAndRestoreAreRecorded) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(10)), 1);
  const std::string start = state();
  ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(segment("[0:2,0:5]"))), 1) << message();
  const std::string retained = state();
  ASSERT_EQ(depth(), 2);
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(state(), start);
  ASSERT_TRUE(redo()) << message();
  EXPECT_EQ(state(), retained);
  EXPECT_TRUE(consistent());
}

TEST_F(ChangeLogTest, ReplayingChangeSets) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  const int64_t first = addTag("first", segment("[0:0,0:1]"));
  ASSERT_EQ(first, 0);
  ASSERT_EQ(depth(), 2);

  QeHistoryChange* change = newSet();
  ASSERT_NE(change, nullptr);
  ink::ChangeBuilder builder{change, nullptr, inkObject(), inkObject(), 0};
  // Recorded as tag 0, which the ink already has.
  ASSERT_EQ(functions()->appendAddTagAction(context, &builder, 0, "zero", object(segment("[0:1,0:2]")), 0, nullptr, 2), 1);
  // Without a map the ink must give the recorded id: it gives 1.
  EXPECT_EQ(functions()->replayActions(context, inkObject(), &change->kind, 1, nullptr, 0), 0);
  ASSERT_EQ(inks->deleteTag(engine, ink, 1), 1);

  // A map sends 0 to 9; the id the ink gives is reported.
  ink::TagIdMap map{};
  ink::TagIdPair pair{0, 9};
  map.input = {&pair, 1, 1};
  const int32_t before = depth();
  ASSERT_EQ(functions()->applyChange(context, log(), change, &map, 0), 1) << message();
  EXPECT_EQ(tagText(9), "[0:1,0:2]");
  EXPECT_EQ(map.output.count, 1u);
  EXPECT_EQ(map.output.items[0].from, 0);
  EXPECT_EQ(map.output.items[0].to, 9);
  qeServices(context)->memory->freeMemory(context, map.output.items);
  EXPECT_EQ(depth(), before + 1) << "an applied change is one history entry";
  ASSERT_TRUE(undo());
  EXPECT_EQ(tagText(9), "<none>");
  functions()->freeChange(context, change);

  // Set-new-tag-id never lowers the counter; skipTags leaves tag actions out.
  change = newSet();
  builder = {change, nullptr, inkObject(), inkObject(), 0};
  ASSERT_EQ(functions()->appendSetNextTagIdAction(context, &builder, 0, 1), 1);
  ASSERT_EQ(functions()->appendAddTagAction(context, &builder, 30, "skipped", nullptr, 0, nullptr, 0), 1);
  const int64_t next = nextTagId();
  ASSERT_EQ(functions()->replayActions(context, inkObject(), &change->kind, 1, nullptr, 1), 1);
  EXPECT_EQ(tagText(30), "<none>") << "skipped";
  EXPECT_EQ(nextTagId(), next);
  ASSERT_EQ(functions()->replayActions(context, inkObject(), &change->kind, 1, nullptr, 0), 1) << message();
  EXPECT_NE(tagText(30), "<none>");
  EXPECT_GT(nextTagId(), next) << "the counter never goes down to 1";
  functions()->freeChange(context, change);
}

TEST_F(ChangeLogTest, RecordsAndTheirDump) {
  QeHistoryChange* a = newSet();
  QeHistoryChange* b = newSet();
  ink::ChangeBuilder ba{a, nullptr, inkObject(), inkObject(), 0}, bb{b, nullptr, inkObject(), inkObject(), 1};
  ASSERT_EQ(functions()->appendSetNextTagIdAction(context, &ba, 3, 4), 1);
  ASSERT_EQ(functions()->appendSetNextTagIdAction(context, &bb, 3, 4), 1);
  EXPECT_EQ(functions()->changesEqual(context, a, b), 1);
  ASSERT_EQ(functions()->appendAddTagAction(context, &ba, 1, "n", nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(functions()->changesEqual(context, a, b), 0) << "the lists must end together";

  ink::Action fresh;
  ASSERT_TRUE(ink::initAction(&fresh, ink::kActionRemoveStroke));
  EXPECT_EQ(fresh.index, -1);
  ASSERT_TRUE(ink::initAction(&fresh, ink::kActionUpdateTag));
  EXPECT_EQ(fresh.id, -1);
  ASSERT_TRUE(ink::initAction(&fresh, ink::kActionSetNewTagId));
  EXPECT_EQ(fresh.newId, -1);
  EXPECT_EQ(fresh.oldId, -1);
  EXPECT_FALSE(ink::initAction(&fresh, 14));

  // Two changes: the first closes with "},".
  a->next = b;
  const std::string text = dump(a);
  a->next = nullptr;
  EXPECT_NE(text.find("\"type\": \"change-set\",\n\"actions\": [\n{\n\"type\": \"set-new-tag-id\",\n\"old\": 3,\n\"new\": 4\n},"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("]\n},\n{\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "]\n}\n]\n}\n") << text;
  EXPECT_NE(text.find("\"data\": null,\n\"category\": 0\n"), std::string::npos) << text;
  b->kind = 12;
  EXPECT_EQ(dump(b).find("\"type\": \"change"), std::string::npos) << "kind 12 has no type line";
  b->kind = ink::kChangeSet;

  ink::Action update;
  ink::initAction(&update, ink::kActionUpdateTag);
  update.flags = 3;
  QeHistoryChange single{0, ink::kChangeUpdateTag, &update.header, nullptr};
  EXPECT_NE(dump(&single).find("\"flags\": [\"data-changed\", \"transform-applied\"]"), std::string::npos);
  functions()->freeChange(context, a);
  functions()->freeChange(context, b);
}

TEST_F(ChangeLogTest, PositionTexts) {
  const struct {
    uint8_t fraction;
    const char* text;
  } cases[] = {{0, "3:17"}, {100, "3:17.5"}, {1, "3:17.005"}, {199, "3:17.995"}, {255, "3:17$"}, {221, "3:17.1105"}};
  for (const auto& c : cases) {
    char text[32];
    ink::positionText(ink::makeBound(3, 17, c.fraction, 3), text);
    EXPECT_STREQ(text, c.text) << int(c.fraction);
  }
}

TEST_F(ChangeLogTest, RecordingThatRunsOutOfMemoryLeavesTheEditDone) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(10)), 1);
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:1,0:2]")), 1);
  ASSERT_TRUE(undo());
  const std::string start = state();
  _qeReference* part = segment("[0:1,0:2]");
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return inks->erase(engine, ink, part) == 1; },
      [&](bool ok, uint64_t failAt) {
        EXPECT_TRUE(consistent()) << failAt;
        if (!ok) {
          EXPECT_EQ(state(), start) << failAt;
          return;
        }
        // Recorded or not, the history matches the ink.
        if (depth() == 1) {
          EXPECT_TRUE(undo()) << failAt;
        } else {
          EXPECT_EQ(methods()->unerase(context, inkObject(), object(part), nullptr, nullptr), 1);
        }
        EXPECT_EQ(state(), start) << failAt;
        historyApi->setMaximumUndoStackDepth(engine, history, 0);
        historyApi->setMaximumUndoStackDepth(engine, history, 100);
      });
  EXPECT_GT(walk.allocations, 0u);
}

}  // namespace
}  // namespace inktest
