// Ink and layout listeners of a page's layout, told by real edits of the page's ink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/selection.h"

namespace {

using atk::core::Layout;

// Calls as "<name> <what>(<sample count>)".
struct Recorder : atk::core::InkListener {
  Recorder(std::string name, std::vector<std::string>* calls) : name(std::move(name)), calls(calls) {}
  // Every edit also reports its area without tags; only tag updates are recorded.
  void modified(const atk::core::Extent&, const std::vector<atk::core::InkUpdate>& updates) override {
    if (updates.empty()) return;
    std::string ids;
    for (const auto& update : updates) ids += " " + std::to_string(update.tagId);
    calls->push_back(name + " modified(" + std::to_string(updates.size()) + ":" + ids + ")");
  }
  void onStrokeAdded(const velinor::ink::InkStroke& stroke) override { record("added", stroke); }
  void onStrokeRemoved(const velinor::ink::InkStroke& stroke) override { record("removed", stroke); }
  void onGlyphAdded(const velinor::ink::Glyph&) override { calls->push_back(name + " glyph added"); }
  void onGlyphRemoved(const velinor::ink::Glyph&) override { calls->push_back(name + " glyph removed"); }
  void record(const char* what, const velinor::ink::InkStroke& stroke) {
    calls->push_back(name + " " + what + "(" + std::to_string(stroke.getSampleCount_().get()) + ")");
  }
  std::string name;
  std::vector<std::string>* calls;
};

class LayoutListenerTest : public model_engine::PageModelTest {
 protected:
  // A committed stroke of `samples` samples along x at height y.
  void addStroke(int samples, float y) {
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
    for (int i = 0; i < samples; ++i)
      builder.addSample("FFFJ", static_cast<double>(i), static_cast<double>(y), 0.5, static_cast<long long>(i * 10));
    page.ink().addStroke_(builder.createStroke_().get()).get();
    transaction.commit();
  }
  void erase(const velinor::ink::InkInterval& interval) {
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    const velinor::ink::Ink ink = page.ink();
    const velinor::ink::InkSelection selection(ink);
    selection.selectInterval_(&interval, velinor::ink::SelectionModifier::SET).get();
    ink.erase_(selection).get();
    transaction.commit();
  }
};

TEST_F(LayoutListenerTest, AnEraseIsToldAsRemovalsThenWhatSurvives) {
  addStroke(3, 0);
  addStroke(5, 10);
  std::vector<std::string> calls;
  auto a = std::make_shared<Recorder>("A", &calls);
  auto b = std::make_shared<Recorder>("B", &calls);
  Layout layout = page.layout();
  layout.addInkListener(a);
  layout.addInkListener(b);
  layout.addInkListener(a);
  layout.addInkListener(nullptr);
  ASSERT_EQ(Layout::user_data(&layout)->inkListeners.size(), 2u);
  erase(velinor::ink::InkInterval{0, 0.0f, 1, 1, 2.0f, 1});
  EXPECT_EQ(calls, (std::vector<std::string>{"A removed(3)", "B removed(3)", "A removed(5)", "B removed(5)",
                                             "A added(3)", "B added(3)"}));
  calls.clear();
  addStroke(4, 20);
  EXPECT_EQ(calls, (std::vector<std::string>{"A added(4)", "B added(4)"}));
}

TEST_F(LayoutListenerTest, TheLastRemovalUnregistersAndANewListenerRegistersAgain) {
  std::vector<std::string> calls;
  auto a = std::make_shared<Recorder>("A", &calls);
  Layout layout = page.layout();
  layout.addInkListener(a);
  EXPECT_FALSE(Layout::user_data(&layout)->inkListenerObject.isNull());
  layout.removeInkListener(a);
  EXPECT_TRUE(Layout::user_data(&layout)->inkListenerObject.isNull());
  addStroke(2, 0);
  EXPECT_TRUE(calls.empty());
  auto b = std::make_shared<Recorder>("B", &calls);
  layout.addInkListener(b);
  EXPECT_FALSE(Layout::user_data(&layout)->inkListenerObject.isNull());
  addStroke(2, 5);
  EXPECT_EQ(calls, (std::vector<std::string>{"B added(2)"}));
  // An expired listener is skipped, then dropped by the next walk.
  calls.clear();
  b.reset();
  addStroke(2, 7);
  EXPECT_TRUE(calls.empty());
  layout.addInkListener(a);
  EXPECT_EQ(Layout::user_data(&layout)->inkListeners.size(), 1u);
}

TEST_F(LayoutListenerTest, AListenerMayLeaveDuringItsOwnCall) {
  std::vector<std::string> calls;
  Layout layout = page.layout();
  struct Leaving : Recorder {
    Leaving(std::vector<std::string>* calls, Layout layout) : Recorder("L", calls), layout(std::move(layout)) {}
    void onStrokeAdded(const velinor::ink::InkStroke& stroke) override {
      record("added", stroke);
      layout.removeInkListener(self.lock());
    }
    Layout layout;
    std::weak_ptr<Leaving> self;
  };
  auto leaving = std::make_shared<Leaving>(&calls, layout);
  leaving->self = leaving;
  auto b = std::make_shared<Recorder>("B", &calls);
  layout.addInkListener(leaving);
  layout.addInkListener(b);
  addStroke(2, 0);
  addStroke(3, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"L added(2)", "B added(2)", "B added(3)"}));
}

// The ink reports tags one by one; a report of three records, as the ink's update notifier may send, is
// made through the registered table as the engine calls it.
TEST_F(LayoutListenerTest, ThreeTagRecordsMakeOneModifiedCall) {
  std::vector<std::string> calls;
  auto a = std::make_shared<Recorder>("A", &calls);
  Layout layout = page.layout();
  layout.addInkListener(a);
  const velinor::engine::UserObject& object = Layout::user_data(&layout)->inkListenerObject;
  const QeInkUpdateTagInfo tags[3] = {{7, 0, 1}, {8, 1, 0}, {9, 2, 2}};
  const _qeExtent area{0, 0, 1, 1};
  Layout::Data::inkUpdateListenerTable.onInkUpdate(nullptr, object.reference(), page.ink().reference(), &area, tags, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"A modified(3: 7 8 9)"}));
  // Tags added for real reach the listener too.
  calls.clear();
  addStroke(3, 0);
  {
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    const velinor::ink::Ink ink = page.ink();
    const velinor::ink::InkSelection all(ink);
    const velinor::ink::InkInterval interval{0, 0.0f, 1, 0, 2.0f, 1};
    all.selectInterval_(&interval, velinor::ink::SelectionModifier::SET).get();
    velinor::ink::ZOrePriv(ink).addTagWithCategory_("t", all, velinor::engine::EngineObject(),
                                                    velinor::ink::InkTagCategory(0)).get();
    transaction.commit();
  }
  ASSERT_EQ(calls.size(), 2u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[1].rfind("A modified(1:", 0), 0u) << calls[1];
}

struct LayoutRecorder : atk::core::LayoutListener {
  void modified(const Layout& layout, const atk::core::Extent&, int value) override {
    calls.push_back("layer " + std::to_string(value));
    sameRecord = sameRecord && Layout::user_data(&layout) == expected;
  }
  void modified(const Layout& layout, const atk::core::Extent&) override {
    calls.push_back("layout");
    sameRecord = sameRecord && Layout::user_data(&layout) == expected;
  }
  std::vector<std::string> calls;
  Layout::Data* expected = nullptr;
  bool sameRecord = true;
};

TEST_F(LayoutListenerTest, PageUpdatesReachLayoutListenersWithTheSameRecord) {
  Layout layout = page.layout();
  auto listener = std::make_shared<LayoutRecorder>();
  listener->expected = Layout::user_data(&layout);
  layout.addLayoutListener(listener);
  layout.addLayoutListener(listener);
  EXPECT_EQ(Layout::user_data(&layout)->layoutListeners.size(), 1u);
  addStroke(3, 0);
  EXPECT_FALSE(listener->calls.empty());
  EXPECT_TRUE(listener->sameRecord);
  layout.removeLayoutListener(listener);
  EXPECT_TRUE(Layout::user_data(&layout)->pageListenerObject.isNull());
  listener->calls.clear();
  addStroke(3, 5);
  EXPECT_TRUE(listener->calls.empty());
}

// A listener object whose record is gone (the engine layout destroyed) takes itself off at its next call.
TEST_F(LayoutListenerTest, AnOrphanedListenerObjectUnregistersItself) {
  const velinor::ink::Ink ink = page.ink();
  const velinor::engine::UserObject orphan(nullptr, nullptr);
  orphan.registerInterface(QE_ZOreChangeListener, &Layout::Data::inkChangeListenerTable);
  orphan.registerInterface(QE_ZOreUpdateListener, &Layout::Data::inkUpdateListenerTable);
  ink.addListener_(orphan).get();
  const _qeExtent area{0, 0, 1, 1};
  Layout::Data::inkUpdateListenerTable.onInkUpdate(nullptr, orphan.reference(), ink.reference(), &area, nullptr, 0);
  // Already off the ink: a second removal is refused.
  EXPECT_FALSE(ink.removeListener_(orphan).valid);
  addStroke(2, 0);

  const velinor::engine::UserObject pageOrphan(nullptr, nullptr);
  pageOrphan.registerInterface(QE_IPageUpdateListener, &Layout::Data::iPageUpdateListener);
  page._page().addListener_(pageOrphan).get();
  const QeExtent box{0, 0, 1, 1};
  Layout::Data::iPageUpdateListener.onLayoutUpdate(nullptr, pageOrphan.reference(), page._page().reference(), &box);
  EXPECT_FALSE(page._page().removeListener_(pageOrphan).valid);
}

// The pieces an erase listener reads: every failed allocation fails the read cleanly (LSan sees no leak).
TEST_F(LayoutListenerTest, SelectionPiecesSurviveFailedAllocations) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  addStroke(6, 0);
  const velinor::ink::Ink ink = page.ink();
  const velinor::ink::InkSelection selection(ink);
  const velinor::ink::InkInterval interval{0, 1.0f, 1, 0, 4.0f, 1};
  selection.selectInterval_(&interval, velinor::ink::SelectionModifier::SET).get();
  const qe::AllocWalk walk = qe::walkAllocations(
      [] {},
      [&] {
        const auto count = selection.getStrokeCount_();
        if (!count.valid || count.value != 1) return false;
        const auto piece = selection.getStrokeAt_(0);
        return piece.valid && !piece.value.isNull() && piece.value.getSampleCount_().get() == 4;
      },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
