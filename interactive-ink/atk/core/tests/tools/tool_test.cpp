// The tool base on a real page: pen-down bookkeeping, batches, view mapping, style resolution and smoothing.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include "atk/core/ink_sampler.h"
#include "atk/core/process_monitor.h"
#include "atk/core/tool.h"
#include "model_engine.h"

namespace {

using atk::core::PointerInfo;
using atk::core::PointerType;
using atk::core::Tool;

// A tool that records the samples it is given.
class Recording : public Tool {
 public:
  using Tool::Tool;
  using Tool::penMove;
  Kind type() const override { return Custom; }
  bool penMove(const PointerInfo& sample) override {
    moves.push_back(sample);
    return true;
  }
  std::vector<PointerInfo> moves;
};

PointerInfo at(float x, float y, int64_t t = 0) {
  PointerInfo p;
  p.x = x;
  p.y = y;
  p.timestamp = t;
  p.pressure = 0.5f;
  p.pointerType = PointerType::Pen;
  return p;
}

class Tools : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    tool = std::make_unique<Recording>(page.layout(), nullptr, nullptr);
  }
  std::unique_ptr<Recording> tool;
};

TEST_F(Tools, ConstructionSettlesTheDefaults) {
  EXPECT_EQ(tool->restrictedLayer(), "SNT_LAYER");
  EXPECT_EQ(tool->styleSelector(), "");
  EXPECT_EQ(tool->overrideStyle(), "");
  EXPECT_FALSE(tool->isPenDown());
  EXPECT_EQ(tool->scheduler(), nullptr);
  EXPECT_EQ(Tool::ToolKindLabels.at(tool->type()), "Custom");
  EXPECT_EQ(Tool::ToolKindLabels.size(), 8u);
}

TEST_F(Tools, EmptyBatchesAreRefusedWithoutLocking) {
  const int before = model_engine::lockCalls();
  EXPECT_FALSE(tool->penMove(std::vector<PointerInfo>{}));
  EXPECT_FALSE(tool->penMove(0, nullptr, nullptr, nullptr, nullptr, PointerType::Pen, atk::core::ButtonType::Primary, 1));
  EXPECT_TRUE(tool->penMove(-3, nullptr, nullptr, nullptr, nullptr, PointerType::Pen, atk::core::ButtonType::Primary, 1));
  EXPECT_TRUE(tool->moves.empty());
  EXPECT_EQ(model_engine::lockCalls(), before);
}

TEST_F(Tools, ABatchSaysMoreFollowUntilItsLastSample) {
  const float x[] = {1, 2, 3}, y[] = {4, 5, 6}, f[] = {0.1f, 0.2f, 0.3f};
  const int64_t t[] = {10, 20, 30};
  EXPECT_TRUE(tool->penMove(3, x, y, f, t, PointerType::Touch, atk::core::ButtonType::Secondary, 7));
  ASSERT_EQ(tool->moves.size(), 3u);
  EXPECT_EQ(tool->moves[0].flags, 1u);
  EXPECT_EQ(tool->moves[1].flags, 1u);
  EXPECT_EQ(tool->moves[2].flags, 0u);
  EXPECT_EQ(tool->moves[2].timestamp, 30);
  EXPECT_FLOAT_EQ(tool->moves[1].pressure, 0.2f);
  EXPECT_EQ(tool->moves[0].pointerId, 7);
  EXPECT_EQ(tool->moves[0].buttonType, atk::core::ButtonType::Secondary);
  tool->moves.clear();
  EXPECT_TRUE(tool->penMove(1, x, y, f, t, PointerType::Pen, atk::core::ButtonType::Primary, 1));
  ASSERT_EQ(tool->moves.size(), 1u);
  EXPECT_EQ(tool->moves[0].flags, 0u);
  tool->moves.clear();
  EXPECT_TRUE(tool->penMove(std::vector<PointerInfo>{at(1, 1), at(2, 2)}));
  EXPECT_EQ(tool->moves.size(), 2u);
}

TEST_F(Tools, SamplesMapBetweenViewAndLayout) {
  const PointerInfo sample = at(123.5f, 45.25f, 99);
  EXPECT_EQ(tool->transform_input_point(sample).x, sample.x);  // no view transform
  EXPECT_EQ(tool->transform_output_point(sample).y, sample.y);
  auto view = std::make_shared<atk::core::ViewTransform>(254, 254);  // 10 pixels per millimetre
  view->offset = {20, -10};
  view->scale = 2;
  tool->setViewtransform(view);
  const PointerInfo in = tool->transform_input_point(sample);
  EXPECT_FLOAT_EQ(in.x, (123.5f + 20) / 10 * 2);
  EXPECT_FLOAT_EQ(in.y, (45.25f - 10) / 10 * 2);
  EXPECT_EQ(in.timestamp, 99);
  const PointerInfo back = tool->transform_output_point(in);
  EXPECT_NEAR(back.x, sample.x, 1e-4);
  EXPECT_NEAR(back.y, sample.y, 1e-4);
}

TEST_F(Tools, PenUpAndAbortLeaveThePointerUp) {
  // With and without a monitor (which keeps the pointer state to itself).
  for (const bool monitored : {false, true}) {
    SCOPED_TRACE(monitored);
    if (monitored) tool->setProcessMonitor(std::make_shared<atk::core::ProcessMonitor>());
    EXPECT_TRUE(tool->penDown(at(1, 1)));
    EXPECT_TRUE(tool->isPenDown());
    EXPECT_TRUE(tool->penUp(at(1, 1)));
    EXPECT_FALSE(tool->isPenDown());
    tool->penDown(at(1, 1));
    EXPECT_TRUE(tool->penAbort());
    EXPECT_FALSE(tool->isPenDown());
  }
  // The base has no scheduler: the monitor watches nothing of the tool's.
  EXPECT_EQ(tool->processorMonitor()->getAsyncProcessors<atk::core::Scheduler>().size(), 1u);  // its own worker
}

TEST_F(Tools, StylesResolveThroughTheLayout) {
  tool->setStyleSelector("", "color:#ff0000ff; -velinor-pen-width:0.5;");
  EXPECT_EQ(tool->style().color, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(tool->style().width, 0.5f);
  velinor::ink::InkStyle given{};
  given.color = 0x00FF00FF;
  tool->setStyleSelector("pen", "", given);  // taken as it is
  EXPECT_EQ(tool->style().color, 0x00FF00FFu);
  EXPECT_EQ(tool->styleSelector(), "pen");
  // A refused lock throws; the texts are kept all the same.
  model_engine::refuseLocks(1);
  EXPECT_THROW(tool->setStyleSelector("other", "color:#0000ffff;"), velinor::engine::EngineError);
  EXPECT_EQ(tool->styleSelector(), "other");
  model_engine::refuseLocks(0);
}

TEST_F(Tools, SmoothingGivesACopyWithItsOwnInk) {
  atk::core::InkSampler sampler(page.layout(), velinor::gesture::InkSamplerFittingMode::NO_FITTING);
  velinor::ink::InkStyle style{};
  style.color = 0x000000FF;
  style.width = 1;
  sampler.penDown(at(10, 10, 0), "", "", style);
  for (int i = 1; i < 10; ++i) sampler.penMove(at(10.0f + i, 10.0f, i * 10));
  const int index = sampler.penUp(at(20, 10, 100));
  const auto stroke = sampler.detachStrokeAt(index);
  ASSERT_TRUE(stroke);
  const auto smoothed = Tool::smooth(page.layout(), stroke);
  ASSERT_TRUE(smoothed);
  EXPECT_NE(smoothed, stroke);
  EXPECT_FALSE(velinor::engine::ManagedObject(smoothed->stroke).reference() == nullptr);
  EXPECT_EQ(smoothed->styleClasses, stroke->styleClasses);

  // A stroke without ink: the engine's refusal reaches the caller.
  auto empty = std::make_shared<atk::core::PendingStroke>(*stroke);
  empty->stroke = velinor::ink::InkStroke();
  EXPECT_THROW(Tool::smooth(page.layout(), empty), velinor::engine::EngineError);
}

}  // namespace

#include "atk/core/pen.h"
#include "atk/core/renderer.h"
#include "atk/core/model/selection.h"

namespace {

class Pens : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    renderer = std::make_shared<atk::core::Renderer>(page.layout(), nullptr,
                                                     atk::core::TileConfiguration::makeDefault());
    pen = std::make_unique<atk::core::Pen>(page.layout(), nullptr, renderer, nullptr);
    pen->setStyleSelector("", "color:#ff0000ff; -velinor-pen-width:0.5;");
  }
  int strokesInLayout() {
    atk::core::Selection all(page.layout());
    all.selectAll();
    return all.inkItemsCount();
  }
  void write() {
    pen->penDown(at(10, 10, 0));
    pen->penMove(std::vector<PointerInfo>{at(20, 10, 10), at(25, 10, 20)});
    pen->penUp(at(30, 10, 30));
  }
  std::shared_ptr<atk::core::Renderer> renderer;
  std::unique_ptr<atk::core::Pen> pen;
};

TEST_F(Pens, AStrokeReachesTheLayoutAtPenUp) {
  EXPECT_EQ(pen->type(), Tool::DrawPen);
  EXPECT_FALSE(pen->penMove(std::vector<PointerInfo>{}));
  write();  // no scheduler: written before penUp returns
  EXPECT_FALSE(pen->isPenDown());
  EXPECT_EQ(strokesInLayout(), 1);
  EXPECT_FALSE(renderer->hasCaptureStrokes(false));  // no view: the delayed removal happens at once
}

TEST_F(Pens, TheInkWidthFollowsTheScale) {
  pen->setScale(2);
  pen->penDown(at(10, 10, 0));
  pen->penMove(at(20, 10, 10));
  const auto strokes = pen->inkSampler()->getCopyOfStrokes();
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_FLOAT_EQ(strokes[0]->inkStyle.width, 1.0f);  // 0.5 mm at scale 2
  EXPECT_EQ(strokes[0]->layer, "SNT_LAYER");
  EXPECT_TRUE(pen->penAbort());  // writes nothing
  EXPECT_FALSE(pen->isPenDown());
  EXPECT_EQ(strokesInLayout(), 0);
}

TEST_F(Pens, AWriteThatCannotLockIsDropped) {
  model_engine::refuseLocks(1);
  EXPECT_NO_THROW(write());
  model_engine::refuseLocks(0);
  EXPECT_EQ(strokesInLayout(), 0);
}

TEST_F(Pens, WritesRunOnTheToolsScheduler) {
  auto scheduler = std::make_shared<atk::core::Scheduler>("PenWrites");
  pen = std::make_unique<atk::core::Pen>(page.layout(), nullptr, renderer, scheduler);
  pen->setStyleSelector("", "color:#ff0000ff;");
  write();
  std::promise<void> done;  // behind the write
  scheduler->add([&] { done.set_value(); }, atk::core::Scheduler::Clock::now());
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(strokesInLayout(), 1);
  pen->setImmediateMode();
  EXPECT_EQ(pen->scheduler(), nullptr);
  write();
  EXPECT_EQ(strokesInLayout(), 2);
}

TEST_F(Pens, ANewRendererTakesTheLiveInk) {
  auto other = std::make_shared<atk::core::Renderer>(page.layout(), nullptr,
                                                     atk::core::TileConfiguration::makeDefault());
  pen->setRenderer(other);
  pen->penDown(at(10, 10, 0));
  pen->penMove(at(20, 10, 10));
  EXPECT_TRUE(other->hasCaptureStrokes(true));
  pen->penAbort();
}

}  // namespace
