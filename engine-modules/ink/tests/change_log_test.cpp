// The ink's change log on a real history manager: what is recorded, undo and redo through the history
// interface, replay of change sets, and the dump.
#include <algorithm>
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
  // Flags 3 (intervals changed and a transform applied) are recorded.
  ASSERT_EQ(methods()->updateTag(context, inkObject(), tag, object(segment("[0:0,0:4]")), &changed, 3, nullptr, 0), 1);
  EXPECT_EQ(depth(), 4);
  ASSERT_TRUE(undo());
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

  // Matrices and data are not compared.
  QeHistoryChange* moveA = newSet();
  QeHistoryChange* moveB = newSet();
  for (QeHistoryChange* c : {moveA, moveB}) {
    auto* t = static_cast<ink::Action*>(qeServices(context)->memory->allocateArray(context, 1, sizeof(ink::Action)));
    ink::initAction(t, ink::kActionTransform);
    t->matrix[0] = t->matrix[4] = 1;
    t->matrix[2] = c == moveA ? 3 : 4;
    c->actions = &t->header;
  }
  EXPECT_EQ(functions()->changesEqual(context, moveA, moveB), 1);
  functions()->freeChange(context, moveA);
  functions()->freeChange(context, moveB);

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


TEST_F(ChangeLogTest, ErasesRecordTheStrokesTheyDrop) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(6)), 1);
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(6)), 1);
  const float right[6] = {1, 0, 4, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, ink, segment("[1:0,1:5$]"), right), 1);
  // Inside a group the change set stays open and its actions can be read.
  methods()->notifyReset(context, inkObject());
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:1,0:2]")), 1);
  ASSERT_EQ(inks->erase(engine, ink, segment("[1:0,1:5$]")), 1);
  ASSERT_NE(log()->openChange, nullptr);
  const QeHistoryChange* set = qeHistoryChangeOf(log()->openChange);
  ASSERT_NE(set->actions, nullptr);
  const auto* partial = reinterpret_cast<const ink::Action*>(set->actions);
  EXPECT_EQ(partial->header.kind, ink::kActionErase);
  EXPECT_EQ(partial->strokes.count, 0u) << "an erase that drops no stroke records empty lists";
  EXPECT_EQ(partial->transforms.count, 0u);
  ASSERT_NE(partial->header.next, nullptr);
  const auto* whole = reinterpret_cast<const ink::Action*>(partial->header.next);
  ASSERT_EQ(whole->strokes.count, 1u) << "the raw stroke it dropped";
  EXPECT_EQ(whole->strokes.items[0].rawIndex, 1u);
  ASSERT_EQ(whole->transforms.count, 1u) << "the moved stroke's transform";
  EXPECT_EQ(whole->transforms.items[0].matrix[2], 4);
  methods()->notifyValue(context, inkObject(), 1);
  const std::string erased = state();
  ASSERT_TRUE(undo()) << message();
  EXPECT_NE(inkObject()->rawStrokes[1].stroke, nullptr) << "the dropped raw stroke is back";
  QeInkPoint p{};
  ink::itemMethods(inkObject()->items[inkObject()->itemCount - 1].item)->stroke.getPoints(context, inkObject()->items[inkObject()->itemCount - 1].item, 0, 1, &p);
  EXPECT_EQ(p.x, 4) << "with its transform";
  EXPECT_TRUE(consistent());
  ASSERT_TRUE(redo());
  EXPECT_EQ(state(), erased);
}

TEST_F(ChangeLogTest, OriginUpdatesAndReleasesAreUndone) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(10)), 1);
  ASSERT_EQ(methods()->retainIntervals(context, inkObject(), object(segment("[0:3,0:6]"))), 1) << message();
  const auto retained = [&] {
    char* t = ink::formatIntervals(context, inkObject()->retainedIntervals.segments,
                                   inkObject()->retainedIntervals.count);
    std::string r = t;
    qeServices(context)->memory->freeMemory(context, t);
    return r;
  };
  const std::string start = state();
  // A move whose bound lies in the retained piece updates that piece: undone with the move.
  const float right[6] = {1, 0, 5, 0, 1, 0};
  const int32_t before = depth();
  ASSERT_EQ(inks->transform(engine, ink, segment("[0:0,0:3]"), right), 1) << message();
  EXPECT_EQ(retained(), "]0:3,0:6]");
  EXPECT_EQ(depth(), before + 1);
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(retained(), "[0:3,0:6]");
  EXPECT_EQ(state(), start);
  EXPECT_TRUE(consistent());
  ASSERT_TRUE(redo()) << message();
  EXPECT_EQ(retained(), "]0:3,0:6]");
  ASSERT_TRUE(undo());

  // Releasing retained ink is undone by taking it back.
  ASSERT_EQ(methods()->releaseRetained(context, inkObject(), object(segment("[0:3,0:6]")), nullptr), 1) << message();
  EXPECT_EQ(retained(), "");
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(retained(), "[0:3,0:6]");
  EXPECT_EQ(inkObject()->pieceTreeSize, 1u);
  EXPECT_TRUE(consistent());
}

TEST_F(ChangeLogTest, AHistoryOutlivingItsInk) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:0,0:4]")), 1);
  ASSERT_EQ(depth(), 2);
  for (_qeReference* r : owned) release(r);
  owned.clear();
  release(ink);
  ink = nullptr;
  EXPECT_FALSE(undo()) << "nothing to undo into";
  release(history);
  history = nullptr;
}

TEST_F(ChangeLogTest, TheParentLogHearsAnEndForEveryBegin) {
  // The parent: another ink's log, recording into a history that a notifier follows.
  _qeReference* other = qeCreateObject(engine, QE_Ink);
  owned.push_back(other);
  void* parent = object<ink::Ink>(other)->changeLog;
  _qeReference* parentHistory = qeCreateObject(engine, QE_HistoryManager);
  owned.push_back(parentHistory);
  const QeHistoryServices* services = qeServices(context)->history;
  ASSERT_EQ(services->attachLog(context, parent, object(parentHistory)), 1);
  ASSERT_EQ(services->setParent(context, log(), parent), 1) << message();
  void* notifier = qeServices(context)->types->createObject(context, QE_InkIndexQuery);
  ASSERT_NE(notifier, nullptr);
  static int groups = 0;
  groups = 0;
  QeZOreUpdateListenerClient table{};
  table.slot0 = [](void*, _qeReference*, _qeReference*) {};
  table.slot1 = [](void*, _qeReference*, _qeReference*) {};
  table.onInkUpdate = [](void*, _qeReference*, _qeReference*, const _qeExtent*, const QeInkUpdateTagInfo*, int32_t) {
    ++groups;
  };
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* client = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(client);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, client, QE_ZOreUpdateListener, &table);
  const auto* methods = ink::methodsOf<ink::UpdateNotifierMethods>(notifier);
  ASSERT_EQ(methods->addClient(context, static_cast<ink::UpdateNotifier*>(notifier), object(client), 1), 1);
  ASSERT_EQ(services->setModel(context, object(parentHistory), notifier, 0), 1) << message();

  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(log()->parentGroups, 0u);
  // A group that fails still ends the parent's group.
  this->methods()->notifyReset(context, inkObject());
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  this->methods()->notifyValue(context, inkObject(), 0);
  EXPECT_EQ(log()->parentGroups, 0u);
  EXPECT_EQ(groups, 2);
  // An event that fails inside a group ends its own part too.
  this->methods()->notifyReset(context, inkObject());
  EXPECT_EQ(inks->updateTag(engine, ink, 77, segment("[0:0,0:1]"), nullptr), 0);
  this->methods()->notifyValue(context, inkObject(), 1);
  EXPECT_EQ(log()->parentGroups, 0u);

  ASSERT_EQ(services->setModel(context, object(parentHistory), notifier, 1), 1);
  qeServices(context)->types->discardObject(context, notifier);
  ASSERT_EQ(services->setParent(context, log(), nullptr), 1);
}

TEST_F(ChangeLogTest, ALogTakenOffDuringAnEraseStillGetsItsEnd) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(5)), 1);
  ASSERT_EQ(depth(), 1);
  // A tag over the erased ink goes with the erase; a client takes the log off the ink's listeners when that
  // deletion begins, in the middle of the erase.
  addTag("t", segment("[0:0,0:4]"));
  ASSERT_EQ(depth(), 2);
  struct Remover {
    const QeZOrePrivApi* inks;
    _qeReference* engine;
    _qeReference* log;
  } remover{inks, engine, qeServices(context)->references->newReference(context, log(), 0)};
  ASSERT_NE(remover.log, nullptr);
  static QeZOreChangeListenerClient table{};
  table.onPreDeleteTag = [](void* user, _qeReference*, _qeReference* ink, int64_t) {
    auto* r = static_cast<Remover*>(user);
    if (r->log) r->inks->removeListener(r->engine, ink, r->log);
  };
  const QeUserObjectParameters parameters{&remover, nullptr};
  _qeReference* client = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(client);
  api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, client, QE_ZOreChangeListener, &table);
  ASSERT_EQ(inks->addListener(engine, ink, client), 1);
  ASSERT_EQ(inks->erase(engine, ink, segment("[0:0,0:4]")), 1) << message();
  EXPECT_EQ(depth(), 3) << "the erase reached the history although the log left during it";
  EXPECT_EQ(inkObject()->changeLog, nullptr);
  qeServices(context)->references->releaseReference(context, remover.log, 0);
  remover.log = nullptr;
}

// Change sets between two inks: a clone of the ink, edited, compared with the ink.
class ChangeSetTest : public ChangeLogTest {
 protected:
  void SetUp() override {
    ChangeLogTest::SetUp();
    for (int k = 0; k < 3; ++k) ASSERT_EQ(inks->addStroke(engine, ink, newStroke(10)), 1);
    copy = qeCloneObject(engine, ink);
    ASSERT_NE(copy, nullptr) << message();
    owned.push_back(copy);
  }
  ink::Ink* copyObject() { return object<ink::Ink>(copy); }
  // The change that turns the ink into the copy.
  QeHistoryChange* diff(uint8_t skipData = 0) {
    QeHistoryChange* change = functions()->createDiffChange(context, inkObject(), -1, copyObject(), -1, skipData);
    EXPECT_NE(change, nullptr) << message();
    return change;
  }
  std::vector<int> kinds(const QeHistoryChange* change) {
    std::vector<int> out;
    for (const QeHistoryAction* a = change ? change->actions : nullptr; a; a = a->next) out.push_back(a->kind);
    return out;
  }
  _qeReference* copySegment(const char* text) {
    ink::IntervalList list{};
    EXPECT_EQ(ink::parseIntervals(context, &list, text, copyObject()), 1);
    const QeInkSegmentParameters block = {copyObject(), list.segments, list.count, 0};
    _qeReference* reference = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
    ink::freeIntervals(context, &list);
    owned.push_back(reference);
    return reference;
  }
  _qeReference* copy = nullptr;
};

TEST_F(ChangeSetTest, EqualInksDifferInNothing) {
  QeHistoryChange* change = diff();
  EXPECT_TRUE(kinds(change).empty());
  functions()->freeChange(context, change);
  // Only the copy's tag counter is ahead.
  const _qeString name = text("t");
  ASSERT_GE(inks->addTag(engine, copy, nullptr, &name, nullptr, nullptr), 0);
  ASSERT_EQ(inks->deleteTag(engine, copy, 0), 1);
  change = diff();
  EXPECT_EQ(kinds(change), (std::vector<int>{ink::kActionSetNewTagId}));
  functions()->freeChange(context, change);
}

TEST_F(ChangeSetTest, StrokesErasuresAndMoves) {
  ASSERT_EQ(inks->addStroke(engine, copy, newStroke(4)), 1);
  ASSERT_EQ(inks->erase(engine, copy, copySegment("[0:2,0:4]")), 1) << message();
  const float right[6] = {1, 0, 5, 0, 1, 0}, up[6] = {1, 0, 0, 0, 1, 5};
  ASSERT_EQ(inks->transform(engine, copy, copySegment("[1:0,1:9$]"), right), 1);
  ASSERT_EQ(inks->transform(engine, copy, copySegment("[2:0,2:9$]"), up), 1);
  QeHistoryChange* change = diff();
  EXPECT_EQ(kinds(change), (std::vector<int>{ink::kActionAddStroke, ink::kActionErase, ink::kActionTransform,
                                             ink::kActionTransform}));
  const auto* added = reinterpret_cast<const ink::Action*>(change->actions);
  EXPECT_EQ(added->index, 3) << "at the index beyond the ink's strokes";
  const auto* moved = reinterpret_cast<const ink::Action*>(change->actions->next->next);
  EXPECT_EQ(moved->matrix[2], 5) << "first the matrix met first";

  // Applied to the ink, the change makes it show what the copy shows, as one undoable entry.
  uint8_t ok = 0, touched = 9;
  ASSERT_EQ(functions()->checkChange(context, inkObject(), change, &ok, &touched, nullptr, 0), 1);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(touched, 0);
  const std::string before = state();
  const int32_t entries = depth();
  ASSERT_EQ(ink::inkMethods(inkObject())->applyChange(context, inkObject(), change, nullptr, 0), 1) << message();
  EXPECT_EQ(depth(), entries + 1);
  EXPECT_TRUE(consistent());
  QeHistoryChange* rest = diff();
  EXPECT_TRUE(kinds(rest).empty()) << "nothing left between the two";
  functions()->freeChange(context, rest);
  ASSERT_TRUE(undo()) << message();
  EXPECT_EQ(state(), before);
  functions()->freeChange(context, change);

  // The reverse: ink erased in the ink and shown in the copy is one unerase.
  ASSERT_EQ(inks->erase(engine, ink, segment("[1:1,1:3]")), 1);
  change = functions()->createDiffChange(context, inkObject(), -1, copyObject(), -1, 0);
  const std::vector<int> found = kinds(change);
  EXPECT_NE(std::find(found.begin(), found.end(), ink::kActionUnerase), found.end());
  functions()->freeChange(context, change);
}

TEST_F(ChangeSetTest, TagsAndTheirData) {
  const _qeString name = text("t");
  ASSERT_GE(inks->addTag(engine, ink, nullptr, &name, segment("[0:0,0:3]"), nullptr), 0);
  ASSERT_GE(inks->addTag(engine, copy, nullptr, &name, copySegment("[0:0,0:5]"), nullptr), 0);
  QeHistoryChange* change = diff();
  EXPECT_EQ(kinds(change), (std::vector<int>{ink::kActionUpdateTag}));
  functions()->freeChange(context, change);
  EXPECT_EQ(functions()->createDiffChange(context, inkObject(), 42, copyObject(), -1, 0), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE) << "no region tag 42";

  // Tags that differ only in their data: nothing with skipData.
  const _qeString same = text("same");
  const int64_t a = inks->addTag(engine, ink, nullptr, &same, segment("[1:0,1:2]"), nullptr);
  const int64_t b = inks->addTag(engine, copy, nullptr, &same, copySegment("[1:0,1:2]"), nullptr);
  ASSERT_EQ(a, b);
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* data = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  owned.push_back(data);
  ASSERT_EQ(ink::inkMethods(copyObject())->setTagData(context, copyObject(), b, object(data)), 1) << message();
  change = functions()->createDiffChange(context, inkObject(), 1, copyObject(), 1, 1);
  ASSERT_NE(change, nullptr) << message();
  EXPECT_TRUE(kinds(change).empty()) << "data only, skipped";
  functions()->freeChange(context, change);
  change = functions()->createDiffChange(context, inkObject(), 1, copyObject(), 1, 0);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(kinds(change), (std::vector<int>{ink::kActionUpdateTag}));
  functions()->freeChange(context, change);
}

TEST_F(ChangeSetTest, APartialPieceAtTheRegionsEdgeStaysInItsGroup) {
  const float right[6] = {1, 0, 5, 0, 1, 0};
  ASSERT_EQ(inks->transform(engine, copy, copySegment("[0:3,0:9$]"), right), 1) << message();
  const _qeString part = text("part");
  const int64_t partTag = inks->addTag(engine, ink, nullptr, &part, segment("[0:3,0:9$]"), nullptr);
  // The move cut the copy's stroke at 0:3, which neither side includes.
  ASSERT_EQ(inks->addTag(engine, copy, nullptr, &part, copySegment("]0:3,0:9$]"), nullptr), partTag) << message();
  // The moved piece covers part of its stroke; the region's edge cuts the stroke where the piece starts.
  QeHistoryChange* change = functions()->createDiffChange(context, inkObject(), partTag, copyObject(), partTag, 1);
  ASSERT_NE(change, nullptr) << message();
  std::vector<int> found = kinds(change);
  EXPECT_EQ(std::count(found.begin(), found.end(), ink::kActionTransform), 1);
  functions()->freeChange(context, change);
  // The whole ink: the piece lies in one item of each ink.
  change = diff();
  found = kinds(change);
  EXPECT_EQ(std::count(found.begin(), found.end(), ink::kActionTransform), 1);
  const auto* move = reinterpret_cast<const ink::Action*>(change->actions);
  while (move && move->header.kind != ink::kActionTransform) move = reinterpret_cast<const ink::Action*>(move->header.next);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->matrix[2], 5);
  functions()->freeChange(context, change);
}

TEST_F(ChangeSetTest, ChecksOfHandMadeChanges) {
  QeHistoryChange* change = newSet();
  ink::ChangeBuilder b{change, nullptr, inkObject(), inkObject(), 0};
  auto stroke = [&](uint16_t kind, int32_t index) {
    auto* a = static_cast<ink::Action*>(qeServices(context)->memory->allocateArray(context, 1, sizeof(ink::Action)));
    ink::initAction(a, kind);
    a->index = index;
    if (b.tail)
      b.tail->header.next = &a->header;
    else
      b.change->actions = &a->header;
    b.tail = a;
  };
  uint8_t ok = 9;
  stroke(ink::kActionAddStroke, 1);
  ASSERT_EQ(functions()->checkChange(context, inkObject(), change, &ok, nullptr, nullptr, 0), 1);
  EXPECT_EQ(ok, 0) << "slot 1 holds a stroke";
  functions()->freeChange(context, change);

  change = newSet();
  b = {change, nullptr, inkObject(), inkObject(), 0};
  stroke(ink::kActionRemoveStroke, 7);
  ASSERT_EQ(functions()->checkChange(context, inkObject(), change, &ok, nullptr, nullptr, 0), 1);
  EXPECT_EQ(ok, 0) << "beyond the slots: nothing to remove";
  functions()->freeChange(context, change);

  change = newSet();
  b = {change, nullptr, inkObject(), inkObject(), 0};
  stroke(ink::kActionRemoveStroke, 1);
  stroke(ink::kActionRemoveStroke, 1);
  ASSERT_EQ(functions()->checkChange(context, inkObject(), change, &ok, nullptr, nullptr, 0), 1);
  EXPECT_EQ(ok, 0) << "the second removal finds the slot empty";
  functions()->freeChange(context, change);

  change = newSet();
  b = {change, nullptr, inkObject(), inkObject(), 0};
  stroke(ink::kActionMoveToOrigins, 0);
  EXPECT_EQ(functions()->checkChange(context, inkObject(), change, &ok, nullptr, nullptr, 0), 0) << "origin actions";
  functions()->freeChange(context, change);
}

}  // namespace
}  // namespace inktest
