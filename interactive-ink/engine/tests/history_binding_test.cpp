#include <gtest/gtest.h>

#include <cstring>

#include "test_engine.h"
#include "velinor/engine/dom.h"
#include "velinor/engine/history.h"
#include "wrapped_tables.h"

namespace {

using velinor::dom::DomNode;
using velinor::dom::DomTree;
using namespace velinor::engine;

// A tree with its history; each committed transaction appends one element to the root.
struct Fixture {
  std::shared_ptr<Context> context = test_engine::context();
  DomTree tree;
  DomNode root = tree.parse_("<page/>").get();
  HistoryManager history = tree.getHistoryManager_().get();
  IHistoryManagerPriv priv{history};

  void commitOne(uint32_t flags, uint16_t tag) {
    history.startTransaction_().get();
    root.appendChild(tree.createElement("item"));
    priv.commitEx_(flags, tag).get();
  }
};

TEST(HistoryBinding, UndoInfoCountsWithoutWritingThenReadsTheStack) {
  Fixture f;
  f.history.preventUndo_().get();
  f.commitOne(0, 3);
  f.commitOne(1, 4);
  ASSERT_TRUE(f.history.commitAsGhost_().valid == false);  // no transaction open

  HistoryCommitInfo untouched{0xAAAAAAAAu, 0xBBBB, 0xCCCC, 0};
  const auto count = f.priv.getUndoInfo_(nullptr, 0);
  ASSERT_TRUE(count.valid);
  EXPECT_EQ(count.value, 2);
  EXPECT_EQ(f.priv.getUndoInfo_(&untouched, 0).get(), 2);
  EXPECT_EQ(untouched.commitId, 0xAAAAAAAAu);

  const auto infos = getCommitInfos(f.priv, HistoryDirection::UNDO);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].flags, 0);
  EXPECT_EQ(infos[0].tag, 3);
  EXPECT_EQ(infos[1].flags, static_cast<uint16_t>(HistoryFlag::GHOST));
  EXPECT_EQ(infos[1].tag, 4);
  EXPECT_LT(infos[0].commitId, infos[1].commitId);
}

TEST(HistoryBinding, EmptyStackTakesOneCall) {
  Fixture f;
  f.history.preventUndo_().get();
  const int before = wrapped_tables::calls().redoInfo;
  EXPECT_TRUE(getCommitInfos(f.priv, HistoryDirection::REDO).empty());
  EXPECT_EQ(wrapped_tables::calls().redoInfo - before, 1);
}

TEST(HistoryBinding, CommitIdAtGivesTheWrittenValueEvenZero) {
  Fixture f;
  f.commitOne(0, 0);
  const int32_t last = f.history.getUndoStackDepth_().get() - 1;
  EXPECT_NE(f.priv.getCommitIdAt_(last).get(), 0u);
  wrapped_tables::calls().commitIdZero = true;
  const auto zero = f.priv.getCommitIdAt_(last);
  wrapped_tables::calls().commitIdZero = false;
  ASSERT_TRUE(zero.valid);
  EXPECT_EQ(zero.value, 0u);
  const auto outside = f.priv.getCommitIdAt_(last + 1);
  EXPECT_FALSE(outside.valid);
  EXPECT_EQ(std::string(outside.engineError.what()).rfind("INDEX_OUT_OF_BOUNDS: getCommitIdAt_: ", 0), 0u);
}

TEST(HistoryBinding, TransactionsAsTheToolkitNestsThem) {
  Fixture f;
  int outer = 0, inner = 0;
  f.history.startTransaction_().get();
  f.priv.setTransactionUserData_(f.priv.getTransactionDepth_().get() - 1, &outer).get();
  f.history.startTransaction_().get();
  ASSERT_EQ(f.priv.getTransactionDepth_().get(), 2);
  f.priv.setTransactionUserData_(1, &inner).get();
  EXPECT_EQ(f.priv.getTransactionUserData_(0).get(), &outer);
  EXPECT_EQ(f.priv.getTransactionUserData_(1).get(), &inner);
  EXPECT_NE(f.priv.getTransactionCommitId_(0).get(), f.priv.getTransactionCommitId_(1).get());
  f.root.appendChild(f.tree.createElement("inner"));
  f.history.rollback_().get();
  EXPECT_TRUE(f.root.getFirstChild().isNull());
  f.priv.commitEx_(0, 1).get();
  EXPECT_EQ(f.priv.getTransactionDepth_().get(), 0);

  const auto failed = f.priv.commitEx_(0, 1);
  EXPECT_FALSE(failed.valid);
  EXPECT_EQ(std::string(failed.engineError.what()).rfind("INVALID_STATE: commitEx_: ", 0), 0u);
}

TEST(HistoryBinding, UndoAndRedoThroughTheBinding) {
  Fixture f;
  f.commitOne(0, 0);
  ASSERT_TRUE(f.history.canUndo_().get());
  f.history.undo_().get();
  EXPECT_TRUE(f.root.getFirstChild().isNull());
  ASSERT_TRUE(f.history.canRedo_().get());
  f.history.redo_().get();
  EXPECT_EQ(f.root.getFirstChild().getName(), "item");
  f.history.setMaximumUndoStackDepth_(7).get();
  EXPECT_EQ(f.history.getMaximumUndoStackDepth_().get(), 7);
  f.history.setAutoPurgeFactor_(0.25f).get();
  EXPECT_EQ(f.history.getAutoPurgeFactor_().get(), 0.25f);
  EXPECT_FALSE(f.history.setAutoPurgeFactor_(2.0f).valid);
}

TEST(HistoryBinding, VersionableLock) {
  Fixture f;
  IVersionable versionable(f.tree);
  EXPECT_FALSE(versionable.isLocked_().get());
  versionable.lock();
  EXPECT_TRUE(f.tree.isLocked_().get());
  EXPECT_TRUE(versionable.unlock_().valid);
  EXPECT_FALSE(versionable.isLocked_().get());
  EXPECT_FALSE(versionable.unlock_().valid);  // not locked by this thread
  EXPECT_TRUE(IVersionable(f.history).getHistoryManager_().get() == f.history);
}

TEST(HistoryBinding, EnumerationTexts) {
  EXPECT_EQ(to_string(HistoryFlag::NONE), "HistoryFlag::NONE");
  EXPECT_EQ(to_string(HistoryFlag::GHOST), "HistoryFlag::GHOST");
  EXPECT_EQ(to_string(static_cast<HistoryFlag>(2)), "Failure is not an option, yet here we are.");
  EXPECT_EQ(to_string(HistoryDirection::UNDO), "HistoryDirection::UNDO");
  EXPECT_EQ(to_string(HistoryDirection::REDO), "HistoryDirection::REDO");
  EXPECT_EQ(to_string(static_cast<HistoryDirection>(5)), "Failure is not an option, yet here we are.");
}

}  // namespace
