#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "atk/core/settings.h"
#include "atk/core/transaction.h"
#include "ink_tables.h"
#include "velinor/engine/dom.h"

namespace {

using atk::core::Transaction;
using velinor::dom::DomNode;
using velinor::dom::DomTree;
using velinor::engine::HistoryManager;
using velinor::engine::IVersionable;

// A DOM tree with its history: every edit appends an element to the root.
class Transactions : public ::testing::Test {
 protected:
  void edit() { root.appendChild(tree.createElement("item")); }
  int items() const {
    int count = 0;
    for (DomNode child = root.getFirstChild(); !child.isNull(); child = child.getNextSibling()) ++count;
    return count;
  }
  uint16_t lastTag() const { return atk::core::getUndoInfo(history).back().tag; }

  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
  DomTree tree;
  DomNode root = tree.parse_("<page/>").get();
  HistoryManager history = tree.getHistoryManager_().get();
  IVersionable versionable{tree};
};

TEST_F(Transactions, NestedTagsReachTheTopLevelCommit) {
  {
    Transaction top(versionable);
    EXPECT_EQ(top.getParentTransaction(), nullptr);
    {
      Transaction nested(versionable, 7);
      EXPECT_EQ(nested.getParentTransaction(), &top);
      EXPECT_EQ(nested.getTopLevelTransaction(), &top);
      edit();
      nested.commit();
    }
    top.commit();
  }
  EXPECT_EQ(lastTag(), 7);

  struct Case {
    Transaction::TagMode mode;
    int topTag;  // -1: refused
  };
  for (const Case& c : {Case{Transaction::MERGE_NO_CONFLICT, -1}, Case{Transaction::MERGE, 15},
                        Case{Transaction::REPLACE, 9}}) {
    Transaction top(versionable);
    {
      Transaction first(versionable, 7);
      first.commit();
    }
    if (c.topTag < 0) {
      try {
        Transaction second(versionable, 9, c.mode);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "not allowed to replace an existing tag");
      }
      continue;
    }
    Transaction second(versionable, 9, c.mode);
    EXPECT_EQ(second.tag(), c.topTag == 15 ? 15 : 9);
    if (c.mode == Transaction::MERGE) {
      EXPECT_EQ(top.tag(), 15);
    } else {
      EXPECT_EQ(top.tag(), 9);
    }
    second.commit();
    top.commit();
  }
}

TEST_F(Transactions, UndoInfoTakesOneCallOnAnEmptyStackAndTwoOtherwise) {
  history.preventUndo_().get();  // the parse may have left an entry
  int before = ink_tables::counts().getUndoInfo.load();
  EXPECT_TRUE(atk::core::getUndoInfo(history).empty());
  EXPECT_EQ(ink_tables::counts().getUndoInfo.load() - before, 1);
  {
    Transaction t(versionable, 3);
    edit();
    t.commit();
  }
  before = ink_tables::counts().getUndoInfo.load();
  EXPECT_FALSE(atk::core::getUndoInfo(history).empty());
  EXPECT_EQ(ink_tables::counts().getUndoInfo.load() - before, 2);
}

TEST_F(Transactions, DestructionWithoutCommitUndoesTheEdit) {
  std::vector<std::string> events;
  {
    Transaction t(versionable);
    t.addOnRollbackCallback([&](Transaction*) { events.push_back("rollback"); });
    t.addOnDestroyCallback([&](Transaction*) { events.push_back("destroy"); });
    edit();
    EXPECT_EQ(items(), 1);
  }
  EXPECT_EQ(items(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"rollback", "destroy"}));
  EXPECT_FALSE(IVersionable(tree).isLocked_().get());
}

TEST_F(Transactions, CommitsAndGhosts) {
  {
    Transaction t(versionable);
    edit();
    t.commit();
    t.rollback();  // too late: nothing happens
  }
  EXPECT_EQ(items(), 1);
  Transaction* seen = nullptr;
  bool ghost = false;
  {
    Transaction t(versionable);
    t.addOnCommitCallback([&](Transaction* who, bool g) {
      seen = who;
      ghost = g;
    });
    edit();
    t.commitAsGhost();
    EXPECT_EQ(seen, &t);
  }
  EXPECT_TRUE(ghost);
  EXPECT_EQ(atk::core::getUndoInfo(history).back().flags, QE_HISTORY_FLAG_GHOST);
}

TEST_F(Transactions, ARefusedRollbackAtDestructionIsPrintedAndDestroyCallbacksRun) {
  bool destroyed = false;
  testing::internal::CaptureStdout();
  {
    Transaction t(versionable);
    t.addOnDestroyCallback([&](Transaction*) { destroyed = true; });
    history.rollback_().get();  // the engine transaction is gone behind the kit's back
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(printed.empty());
  EXPECT_EQ(printed.find('\n'), std::string::npos);
}

}  // namespace
